#pragma once

#include "platform/text/language.h"
#include "platform/text/windows1252.h"

#include "store/address_block.h"
#include "store/file_names.h"
#include "platform/pages/band.h"
#include "platform/pages/report_writer.h"
#include "resources/forms/form_art.h"

#include <string>

namespace nr4::records {
class Record;
}
namespace nr4::store {
struct FileNames;
struct TaxYearDescription;
}  // namespace nr4::store

// The NR4 slip faces: the detail band of each layout, and one recipient's
// slip put into it.
namespace nr4::forms {

using store::AddressBlock;
// The first n characters of a UTF-8 text: a field's picture on paper.
inline std::string firstChars(std::string_view utf8, std::size_t n)
{
    return std::string(text::firstCharacters(utf8, n));
}
using store::LookupDescription;

using store::yearOfFiles;

// What the slips of a year are printed on: the year's form images, and with
// the Canadian number on its slips, that number in box 13 and the foreign
// one in box 30.
struct SlipFaces {
    const art::FormArt* art = &art::revision2015Art();
    bool canadianNumber = false;
};
SlipFaces slipFacesOf(const store::TaxYearDescription& year);

enum class SlipLayout {
    ThreePerPage,  // government, payer, office and extra copies: one recipient per face
    RecipientCopy,  // two faces of the same recipient over the notes in their language
};

// What one face shows, built from the recipient, its payer and the lookup.
struct SlipValues {
    std::string year, rcptType, taxCountry, userId, foreignSin;
    std::string canadianNumber;  // blank where the year's records hold none
    std::string incCode1, currency1, gross1, withheld1, exempt1;
    std::string incCode2, currency2, gross2, withheld2, exempt2;
    bool showLine1 = true;
    bool showLine2 = true;
    std::string name1, name2;
    bool showName2 = true;
    AddressBlock recipient;
    AddressBlock payer;
    std::string caption;
    std::string countryCode, account;
    Language recipientLanguage = Language::English;
};

// A zero amount prints blank; others with two decimals and thousands commas.
std::string slipAmount(std::int64_t cents);
// "AMENDED", "MODIFIÉ", "CANCELLED", "ANNULÉ" or blank for a data type and language.
std::string reportCodeCaption(std::string_view dataType, Language language);

// The income codes and currencies are the slip's: the recipient's own where set, else the payer's.
SlipValues buildSlip(const records::Record& recipient, const records::Record& payer, const LookupDescription& describe);

// The report's layout and its bands.
pages::ReportLayout slipReportLayout(SlipLayout layout);
pages::Band slipBand(SlipLayout layout, const SlipFaces& faces = {});
void setUpSlipReport(pages::ReportWriter& writer, SlipLayout layout, const SlipFaces& faces = {});

// Puts the values into the band: texts, the amount lines shown, hidden and
// moved, the second name line or the recipient block moved down.
void fillSlip(pages::Band& band, SlipLayout layout, const SlipValues& slip, const SlipFaces& faces = {});
// A face with every data field hidden, that ends a payer's page.
void blankSlip(pages::Band& band);
// The recipient copy's notes in the recipient's language.
void showNotes(pages::ReportWriter& writer, Language language);

}  // namespace nr4::forms
