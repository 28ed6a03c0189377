#pragma once

#include "filing/transmittal.h"
#include "filing/work_file_writer.h"
#include "platform/text/language.h"
#include "platform/ui/ui.h"
#include "store/tax_year_description.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// RevCanMakeXML: the XML Submission of the electronic return, written from
// the work file "NR4RCTTAX.001" alone.
namespace nr4::filing {

// The account a transmittal of the login-account shape names the sender by:
// TRA:LOGINKIND, TRA:LOGINACCOUNT and TRA:REPID.
struct TransmitterLogin {
    std::string kind;  // "nr4", "trust", "bn15" or "bn9"
    std::string account;
    std::string repId;  // blank: none
};

struct XmlRun {
    std::filesystem::path workFile;  // "NR4RCTTAX.001" as the filing pass left it
    std::filesystem::path xmlFile;  // G:XMLFileName: data directory and short name
    std::string xmlFileNameShort;  // G:XMLFileNameShort, e.g. "NR4-2016-ORG-001-48213907.xml"
    Language language = Language::English;
    // The year whose edition rules the elements follow; nullptr: the 2016
    // edition's, which adds none.
    const store::TaxYearDescription* rules = nullptr;
    Transmittal transmittal = Transmittal::Original;
    TransmitterLogin login;  // for Transmittal::LoginAccount
};

struct XmlResult {
    // Failed: a value or a file refused, and the user was told why.
    ui::RunEnd end = ui::RunEnd::Failed;
    bool nothingToFile = false;  // failed for finding no slip: no XML file
    int returns = 0;  // Return elements written
    std::int64_t slips = 0;  // NR4Slip elements written
    bool completed() const { return end == ui::RunEnd::Completed; }
};

// Characters 18 to 25 of the short file name: the eight digits of the random number.
std::string submissionReference(std::string_view xmlFileNameShort);

// Replaces the XML file with the Submission made from the work file: lines
// ending CR LF, Windows-1252 bytes. The file is written under a temporary
// name and takes its own at the end, so a run that stops or is cancelled
// leaves none; nor does a work file without slips (a Submission without a
// Return cannot be filed), which the user is told.
XmlResult writeXmlReturn(const XmlRun& run, ui::Ui& ui);

// Escapes the five characters XML reserves (& < " > ').
std::string escapeXml(std::string_view value);
// 1234.56, 0.05, 12.00: two decimals, no separators, no leading zeros.
std::string formatAmount(std::int64_t cents);

}  // namespace nr4::filing
