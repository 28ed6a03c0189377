/*
 * Prepares the input of the filing reports without running the filing pass: a summary file built
 * record by record, a transmitter on file and a filled request. A test calls storeTransmitter and
 * writeSummaries as it needs them, then hands the request to the printing code. Both the reports
 * and these helpers work in the temporary directories of the base fixture.
 */
#pragma once

#include "filing/filing_reports.h"
#include "filing/work_record_layouts.h"
#include "filing_fixture.h"

#include <fstream>
#include <string>
#include <vector>

namespace nr4::filing::testing {

// A summary record of "RCSumsNR4" as the filing pass writes it.
struct Summary {
    const char* userId;
    const char* name;
    int slips;
    std::int64_t box16 = 0, box17 = 0, box26 = 0, box27 = 0;  // cents
};

// Builds one record through the layout's field names, so the bytes follow the layout when offsets
// change. Income code, currency and disk number are the same for every summary.
inline std::string summaryBytes(const Summary& s)
{
    WorkRecord r(summaryLayout());
    const auto& l = summaryLayout();
    r.setText(l.field("RCTTYPE"), "421");
    r.setText(l.field("SLIPNAME_01"), s.name);
    r.setDigits(l.field("NUMBERSLIPS"), s.slips);
    r.setCents(l.field("BOX16_GROSS"), text::Money::fromCents(s.box16));
    r.setCents(l.field("BOX17_WITHHELD"), text::Money::fromCents(s.box17));
    r.setCents(l.field("BOX26_GROSS"), text::Money::fromCents(s.box26));
    r.setCents(l.field("BOX27_WITHHELD"), text::Money::fromCents(s.box27));
    r.setText(l.field("INCCODE01"), "11");
    r.setText(l.field("CURRENCYCODE01"), "CAD");
    r.setText(l.field("KESTRINPAYERUSER_ID"), s.userId);
    r.setDigits(l.field("KESTRINRCTDISKNUMBER"), 1);
    return r.bytes();
}

// A run's summary file and transmitter, and the request of its reports.
class FilingReportsFixture : public FilingFixture {
protected:
    FilingReportsRequest request;

    FilingReportsFixture()
    {
        request.workDirectory = startup.path();
        request.values.reportDate = "21 Dec 2026";
        request.values.reportTime = "04:05:06";
        request.values.filingTaxYear = "2016";
        request.values.xmlFileNameShort = "NR4-2016-ORG-001-48213907.xml";
        // Joining an empty name leaves a final separator on the path.
        request.values.dataPath = (data.path() / "").string();
    }

    // Inserts a record at every call; a test that wants to alter the stored one must fetch and
    // change it.
    void storeTransmitter(const Values& values = {})
    {
        fill(transmitter, values);
        EXPECT_TRUE(files->open(store::FileId::Transmitter));
        auto& file = files->file(store::FileId::Transmitter);
        file.record() = transmitter;
        EXPECT_TRUE(file.insert());
        files->close(store::FileId::Transmitter);
    }

    // Replaces the file. The tail goes after the whole records as raw bytes, which lets a test add
    // a damaged one.
    void writeSummaries(const std::vector<Summary>& summaries, const std::string& tail = {})
    {
        std::ofstream out(sumsFile(), std::ios::binary | std::ios::trunc);
        for (const auto& s : summaries)
            out << summaryBytes(s);
        out << tail;
    }
};

}  // namespace nr4::filing::testing
