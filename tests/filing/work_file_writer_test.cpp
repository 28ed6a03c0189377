/*
 * Runs the writer of the NR4 work files on payers, recipients and operators added to temporary
 * data files, and compares the fixed-width records it leaves. The work file holds one transmitter
 * record, then for each payer filed its slips and after them its summary, 452 bytes each without
 * separators; the sums file repeats each summary and adds 100 bytes. A test fills run, calls
 * make() and reads the files back as records or as bytes. The later tests stop a run by a fault or
 * a cancel, after which no work file may remain, earlier ones included.
 */
#include "filing/filing_fixture.h"

#include "store/tag_file_file.h"
#include "store/transmitter_file.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace nr4::filing {
namespace {

using testing::FilingFixture;
using testing::pad;
using testing::Values;
namespace fs = std::filesystem;

class WorkFileWriter : public FilingFixture {
protected:
    // What the start-up directory holds of the work files, temporary names included.
    std::vector<std::string> workFilesOnDisk() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(startup.path())) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("NR4RCTTAX") || name.starts_with("RCSums") || name.starts_with("RCSlip"))
                found.push_back(name);
        }
        return found;
    }
};

TEST_F(WorkFileWriter, RecordsMatchTheirLayoutsByteForByte)
{
    const auto payer = addPayer({{"SLIPNAME_01", "Maple & Birch Ltd"},
                                 {"SLIPADDR_01", "100 Rue Saint-Jérôme"},
                                 {"SLIPCITY", "Montréal"},
                                 {"SLIPPROV", "QC"},
                                 {"SLIPPCODE", "H2X 1Y4"},
                                 {"GROSSNR601_602", "100.00"},
                                 {"TAXNR601_602", "25"},
                                 {"USER_ID", "MAPLE"}});
    addRecipient(payer,
                 {{"SURNAME_1", "O'Brien"},
                  {"GIVEN_1", "Siobhán"},
                  {"INITIAL_1", "M"},
                  {"NAME_01", "O'Brien, Siobhán M"},
                  {"ADDR_01", "12 Main St"},
                  {"CITY", "New York"},
                  {"PROV", "NY"},
                  {"COUNTRY_CODE", "USA"},
                  {"PCODE", "10001"},
                  {"FOREIGNSIN", "123-45-6789"},
                  {"USER_ID", "000123"},
                  {"BOX16_GROSS", "1234.56"},
                  {"BOX17_WITHHELD", "0.05"}});
    run.payerIds = {payer};
    const auto result = make();
    ASSERT_TRUE(result.completed()) << shownTexts();
    EXPECT_EQ(result.summaries, 1);
    EXPECT_EQ(result.slips, 1);

    // The expected texts are in Latin-1, one byte for each accented letter: é is E9, so the widths
    // given to pad hold in bytes. The summary count 000001 stands at bytes 14 to 19, and the
    // filler of 177 brings the record to 452.
    const std::string transmitterRecord = "916O"
                                          "MM123456"
                                          "2"
                                          "000001"
        + pad("North Shore Bookkeeping Inc.", 30) + pad("", 30) + pad("45 Sparks St", 30) + pad("", 30)
        + pad("Ottawa", 28)
        + "ON"
          "CAN"
        + pad("K1P5B7", 10) + pad("Anne Dupr\xE9", 22)
        + "6135550123"
          "F"
        + pad("anne@example.ca", 60) + pad("", 177);
    // NAME_01 was given, yet the 60 bytes after the personal names are blank. 1234.56 is written
    // in cents over eleven digits, 00000123456, and 0.05 as 00000000005; the amounts of the second
    // line, left unset, are zeros and not blanks. The kind O stands at byte 348, before 104 bytes
    // of filler.
    const std::string slipRecord = "220" + pad("O'Brien", 20) + pad("Siobh\xE1n", 12) + "M" + pad("", 20 + 12 + 1)
        + pad("", 60) + pad("12 Main St", 30) + pad("", 30) + pad("New York", 28)
        + "NY"
          "USA"
        + pad("10001", 10) + "USA" + pad("123-45-6789", 20)
        + "NRX"
          "123456"
          "      "
          "1"
        + pad("000123", 20)
        + "11"
          "CAD"
          "00000123456"
        + "00000000005"
          " "
          "00"
          "CAD"
          "00000000000"
          "00000000000"
          " "
          "O"
        + pad("", 104);
    // Amounts take 13 digits here, against 11 on a slip. Montréal is split after E9 because a hex
    // escape takes in all hex digits that follow, and the letter a would be read as one of them.
    const std::string summaryRecord = "421"
                                      "NRX"
                                      "123456"
                                      "      "
        + pad("Maple & Birch Ltd", 30) + pad("", 60) + pad("100 Rue Saint-J\xE9r\xF4me", 30) + pad("", 30)
        + pad("Montr\xE9"
              "al",
              28)
        + "QC"
          "CAN"
        + pad("H2X1Y4", 10) + pad("Luc Roy", 22)
        + "5145550199"
          "2016"
          "0000001"
          "1"
          "0000000123456"
          "0000000000005"
          "0000000000000"
        + "0000000000000"
          "0000000010000"
          "0000000002500"
        + pad("", 119);
    // What the sums file adds to a summary: after 79 blanks the income codes begin at byte 532,
    // and 001 ends the record at byte 552.
    const std::string summaryExtra = pad("", 79)
        + "11"
          "00"
          "CAD"
          "CAD"
        + pad("MAPLE", 8) + "001";
    // Checks the expected texts themselves, so that a miscounted pad shows here and not as a
    // difference deep in the bytes.
    ASSERT_EQ(transmitterRecord.size(), 452u);
    ASSERT_EQ(slipRecord.size(), 452u);
    ASSERT_EQ(summaryRecord.size() + summaryExtra.size(), 552u);

    EXPECT_EQ(nr4::testing::readFile(workFile()), transmitterRecord + slipRecord + summaryRecord);
    EXPECT_EQ(nr4::testing::readFile(sumsFile()), summaryRecord + summaryExtra);
    EXPECT_FALSE(fs::exists(startup / "RCSlipNR4")) << "nothing reads the slip work file";
}

// The cases share one run, with a payer each, so a value that spills from one payer into the next
// shows up in a neighbour's record.
TEST_F(WorkFileWriter, EachRuleOfTheRecords)
{
    const auto operatorId = addUser({{"USERNAME", "Marie"},
                                     {"CONTACTGIVENNAME", "Marie"},
                                     {"CONTACTSURNAME", "Tremblay"},
                                     {"CONTACTPHONE", "6135550100"}});
    run.user = operatorId;
    struct Case {
        const char* what;
        Values payer;
        std::vector<Values> recipients;
        char record;  // 'S' the payer's first slip, 'M' its summary
        // Counted from 1, as positions in a record layout are; the comparison takes one off for
        // substr.
        int start;
        int length;
        std::string expected;
    };
    // Enough to give a recipient a slip: a single NR4 amount.
    const Values amount{{"BOX16_GROSS", "10"}};
    // An account number is three letters and six digits: NRX alone has blank digits, which blank
    // the letters too, while NRX000000 keeps its zeros and loses the letters. In the totals case
    // 1234.56 + 0.05 = 1234.61 is written 0000000123461, and the 7 of box 27 becomes 700 cents in
    // the fourth total; the slip count 0000002 and the payer's type 1 come before them. Start 532
    // lies past byte 452, in the part that the sums file alone holds.
    const Case cases[] = {
        {"account number split", {{"NR_ACCTNUMBER", "NRX123456"}}, {amount}, 'S', 256, 15, "NRX123456      "},
        {"account number on the summary", {{"NR_ACCTNUMBER", "NRX123456"}}, {amount}, 'M', 4, 15, "NRX123456      "},
        {"blank digits blank the letters", {{"NR_ACCTNUMBER", "NRX"}}, {amount}, 'S', 256, 15, "               "},
        {"a blank account number stays blank", {{"NR_ACCTNUMBER", ""}}, {amount}, 'M', 4, 15, "               "},
        {"zero digits blank the letters", {{"NR_ACCTNUMBER", "NRX000000"}}, {amount}, 'M', 4, 15, "   000000      "},
        {"United States state",
         {},
         {{{"COUNTRY_CODE", "USA"}, {"PROV", "NY"}, {"BOX16_GROSS", "1"}}},
         'S',
         218,
         2,
         "NY"},
        {"address abroad", {}, {{{"COUNTRY_CODE", "FRA"}, {"PROV", "BC"}, {"BOX16_GROSS", "1"}}}, 'S', 218, 2, "ZZ"},
        {"Canadian province kept",
         {},
         {{{"COUNTRY_CODE", "CAN"}, {"PROV", "ON"}, {"BOX16_GROSS", "1"}}},
         'S',
         218,
         2,
         "ON"},
        {"Canadian postal code closed up",
         {},
         {{{"COUNTRY_CODE", "CAN"}, {"PCODE", "K1A 0B1"}, {"BOX16_GROSS", "1"}}},
         'S',
         223,
         10,
         "K1A0B1    "},
        {"foreign postal code as typed",
         {},
         {{{"COUNTRY_CODE", "USA"}, {"PCODE", "123 4567"}, {"BOX16_GROSS", "1"}}},
         'S',
         223,
         10,
         "123 4567  "},
        {"payer postal code closed up", {{"SLIPPCODE", "V6B 1A1"}}, {amount}, 'M', 202, 10, "V6B1A1    "},
        // As the check before filing reads them: blanks around the code aside.
        {"Canadian postal code with blanks around it",
         {},
         {{{"COUNTRY_CODE", "CAN"}, {"PCODE", " K1A 0B1"}, {"BOX16_GROSS", "1"}}},
         'S',
         223,
         10,
         "K1A0B1    "},
        {"payer postal code with a leading blank", {{"SLIPPCODE", "  V6B1A1"}}, {amount}, 'M', 202, 10, "V6B1A1    "},
        {"blank tax number", {}, {{{"FOREIGNSIN", ""}, {"BOX16_GROSS", "1"}}}, 'S', 236, 20, "00000000000000000000"},
        {"individual's name lines blanked",
         {},
         {{{"RCPTTYPE", "1"}, {"NAME_01", "Doe, John"}, {"NAME_02", "x"}, {"BOX16_GROSS", "1"}}},
         'S',
         70,
         60,
         pad("", 60)},
        {"joint account's name lines blanked",
         {},
         {{{"RCPTTYPE", "2"}, {"NAME_01", "Doe, John"}, {"BOX16_GROSS", "1"}}},
         'S',
         70,
         60,
         pad("", 60)},
        {"corporation keeps its name lines",
         {},
         {{{"RCPTTYPE", "3"}, {"NAME_01", "Acme Corp"}, {"NAME_02", "Division"}, {"BOX16_GROSS", "1"}}},
         'S',
         70,
         60,
         pad("Acme Corp", 30) + pad("Division", 30)},
        {"amounts in cents",
         {},
         {{{"BOX16_GROSS", "1234.56"}, {"BOX17_WITHHELD", "0.05"}}},
         'S',
         297,
         22,
         "00000123456"
         "00000000005"},
        {"payer's codes of line 1", {{"INCCODE01", "11"}, {"CURRENCYCODE01", "USD"}}, {amount}, 'S', 292, 5, "11USD"},
        {"payer's codes of line 2", {{"INCCODE02", "02"}, {"CURRENCYCODE02", "EUR"}}, {amount}, 'S', 320, 5, "02EUR"},
        {"summary totals its slips",
         {},
         {{{"BOX16_GROSS", "1234.56"}}, {{"BOX16_GROSS", "0.05"}, {"BOX27_WITHHELD", "7"}}},
         'M',
         248,
         60,
         "0000002"
         "1"
         "0000000123461"
         "0000000000000"
         "0000000000000"
         "0000000000700"},
        {"recipient without NR4 data left out",
         {},
         {{{"BOX16_GROSS", "10"}}, {{"BOX18_EXEMPTCODE", "G"}}},
         'M',
         248,
         21,
         "0000001"
         "1"
         "0000000001000"},
        {"payer's own contact",
         {{"CONTACTDEFAULT", "0"}, {"CONTACTNAME", "Luc Roy"}, {"CONTACTPHONE", "5145550199"}},
         {amount},
         'M',
         212,
         32,
         pad("Luc Roy", 22) + "5145550199"},
        {"operator's contact over the payer's own",
         {{"CONTACTDEFAULT", "1"}, {"CONTACTNAME", "Luc Roy"}},
         {amount},
         'M',
         212,
         32,
         pad("Marie Tremblay", 22) + "6135550100"},
        {"disbursing agent", {{"REMITTERTYPE", "2"}}, {amount}, 'M', 255, 1, "2"},
        {"codes and identifier after the filler",
         {{"INCCODE02", "02"}, {"CURRENCYCODE02", "EUR"}, {"USER_ID", "ID000001"}},
         {amount},
         'M',
         532,
         21,
         "11"
         "02"
         "CAD"
         "EUR"
         "ID000001"
         "001"},
    };

    // One payer per case, with two that must leave no trace in between.
    std::vector<std::int64_t> ids;
    for (const auto& c : cases) {
        const auto id = addPayer(c.payer);
        for (const auto& r : c.recipients)
            addRecipient(id, r);
        ids.push_back(id);
    }
    // Three payers that the run must pass over: one whose recipient has an exemption code but no
    // amount, one of another year, and one of another kind.
    const auto noSlips = addPayer({{"SLIPNAME_01", "No slips"}});
    addRecipient(noSlips, {{"BOX18_EXEMPTCODE", "G"}});
    const auto nextYear = addPayer({{"SLIPNAME_01", "Next year"}, {"YEAR", "2017"}});
    addRecipient(nextYear, {amount});
    const auto amended = addPayer({{"SLIPNAME_01", "Amended"}, {"DATAORGAMCXL", "2"}});
    addRecipient(amended, {amount});
    run.payerIds = ids;
    // Placed after the third case, so that a stray slip or summary would shift the records of the
    // cases that follow.
    run.payerIds.insert(run.payerIds.begin() + 3, {noSlips, nextYear, amended});

    const auto result = make();
    ASSERT_TRUE(result.completed()) << shownTexts();
    EXPECT_EQ(result.summaries, static_cast<int>(std::size(cases)));
    const auto records = workRecords();
    const auto sums = nr4::testing::readFile(sumsFile());
    ASSERT_EQ(sums.size(), 552 * std::size(cases));
    // Adding 1000000 and cutting off the first digit pads with zeros to six places: 26 payers give
    // 1000026, then 000026.
    EXPECT_EQ(records[0].substr(13, 6), std::to_string(1000000 + std::size(cases)).substr(1))
        << "the summary count is written back into the first record";

    // Starts behind the transmitter record and moves on payer by payer: past the 220 records to
    // the 421 record that closes the payer. The summary of case i also stands at offset 552 * i in
    // the sums file.
    std::size_t at = 1;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ASSERT_LT(at, records.size()) << c.what;
        const std::string firstSlip = records[at];
        while (at < records.size() && records[at].starts_with("220"))
            ++at;
        ASSERT_LT(at, records.size()) << c.what;
        const std::string summary = records[at++];
        ASSERT_TRUE(summary.starts_with("421")) << c.what;
        EXPECT_EQ(summary, sums.substr(552 * i, 452)) << c.what << ": the summary's first 452 bytes";
        // Summary fields are read from the sums file, because one case asks for bytes past 452.
        const std::string full = c.record == 'S' ? firstSlip : sums.substr(552 * i, 552);
        EXPECT_EQ(full.substr(static_cast<std::size_t>(c.start - 1), static_cast<std::size_t>(c.length)), c.expected)
            << c.what;
    }
    // No record may be left over after the last case.
    EXPECT_EQ(at, records.size());
}

TEST_F(WorkFileWriter, KindOfReturnOnTheSlipsAndTheTransmitterRecord)
{
    // Kind 3 differs between the records: A on the transmitter record, as for kind 2, but C on the
    // slip.
    const struct {
        const char* dataType;
        char transmitterCode;
        char slipCode;
    } kinds[] = {{"1", 'O', 'O'}, {"2", 'A', 'A'}, {"3", 'A', 'C'}};
    for (const auto& k : kinds) {
        // Transmitter and payer get the same kind, because a payer of another kind is left out and
        // the run would write no slip.
        transmitter.setText(store::tra("FEDDATATYPE"), k.dataType);
        const auto id = addPayer({{"DATAORGAMCXL", k.dataType}});
        addRecipient(id, {{"BOX16_GROSS", "1"}});
        run.payerIds = {id};
        ASSERT_TRUE(make().completed()) << shownTexts();
        const auto records = workRecords();
        ASSERT_EQ(records.size(), 3u) << k.dataType;
        // Index 3 is byte 4 of the transmitter record; index 347 below is byte 348 of the slip.
        EXPECT_EQ(records[0][3], k.transmitterCode) << k.dataType;
        EXPECT_EQ(records[1][347], k.slipCode) << k.dataType;
    }
}

TEST_F(WorkFileWriter, TransmitterRecordRules)
{
    // Goes from no lookup file, to a file with the wanted row, to a row number that is not there;
    // CAN is the answer at both ends.
    std::filesystem::remove(startup / "English.TPS");
    // PDL_COUNTRY holds the AUTOINC of a lookup row, not a country code.
    transmitter.setNumber(store::tra("PDL_COUNTRY"), 1);
    ASSERT_TRUE(make().completed()) << shownTexts();
    EXPECT_EQ(workRecords().at(0).substr(169, 3), "CAN") << "no lookup file";

    auto& lookup = files->file(store::FileId::Lookup);
    ASSERT_TRUE(files->open(store::FileId::Lookup, records::OpenMode::CreateIfMissing, records::KeyRepair::Rebuild));
    lookup.record().clear();
    testing::fill(lookup.record(),
                  {{"AUTOINC", "1"}, {"TOPIC", "1"}, {"ABBREVIATION", "USA"}, {"DESC", "United States"}});
    ASSERT_TRUE(lookup.insert());
    files->close(store::FileId::Lookup);

    transmitter.setText(store::tra("FEDTRANSMITTERTYPE"), "");
    transmitter.setText(store::tra("LANGUAGEISFRENCH"), "0");
    ASSERT_TRUE(make().completed()) << shownTexts();
    auto header = workRecords().at(0);
    EXPECT_EQ(header.substr(169, 3), "USA") << "the country of the transmitter's lookup row";
    EXPECT_EQ(header.substr(12, 1), "0") << "a blank transmitter type";
    EXPECT_EQ(header.substr(214, 1), "E");

    transmitter.setNumber(store::tra("PDL_COUNTRY"), 77);
    ASSERT_TRUE(make().completed()) << shownTexts();
    EXPECT_EQ(workRecords().at(0).substr(169, 3), "CAN") << "no such lookup row";
}

// A payer of another year and the id 999, which was not added here, are passed over without a
// message. The run still completes, and the sums file is created although it stays empty.
TEST_F(WorkFileWriter, NoQualifyingPayerLeavesOnlyTheTransmitterRecord)
{
    const auto id = addPayer({{"YEAR", "2017"}});
    addRecipient(id, {{"BOX16_GROSS", "1"}});
    run.payerIds = {id, 999};
    const auto result = make();
    ASSERT_TRUE(result.completed()) << shownTexts();
    EXPECT_EQ(result.slips, 0);
    const auto records = workRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].substr(0, 3), "916");
    EXPECT_EQ(records[0].substr(13, 6), "000000");
    EXPECT_TRUE(fs::exists(sumsFile()));
    EXPECT_EQ(fs::file_size(sumsFile()), 0u);
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(WorkFileWriter, OperatorContactWithoutGivenNameOrOperator)
{
    const auto noGiven
        = addUser({{"USERNAME", "Desk"}, {"CONTACTSURNAME", "Tremblay"}, {"CONTACTPHONE", "6135550100"}});
    const auto id = addPayer({{"CONTACTDEFAULT", "1"}});
    addRecipient(id, {{"BOX16_GROSS", "1"}});
    run.payerIds = {id};

    run.user = noGiven;
    ASSERT_TRUE(make().completed()) << shownTexts();
    // Index 211 is byte 212: the 22 bytes of the contact's name, then the ten of the telephone.
    // Without a given name the surname starts the field, with no blank before it.
    EXPECT_EQ(workRecords().at(2).substr(211, 32), pad("Tremblay", 22) + "6135550100");

    run.user = 4242;  // no such operator
    ASSERT_TRUE(make().completed()) << shownTexts();
    // An unknown operator does not stop the run: the name is blank, while the telephone, a field
    // of digits, is filled with zeros.
    EXPECT_EQ(workRecords().at(2).substr(211, 32), pad("", 22) + "0000000000");
}

// Each round first completes a run, then fails one that has the good payer ahead of the faulty
// one, so there are old files as well as new output to clear away.
TEST_F(WorkFileWriter, ValuesThatCannotBeFiledStopTheRunAndNameWhereTheyAre)
{
    // Three of the faults are in the payer's fields and one is in the recipient's. NRXABC123 has
    // letters where the six digits belong, and 16135550123 has eleven digits for a field of ten.
    const struct {
        const char* what;
        Values payer;
        Values recipient;
        const char* expected;  // in the message
    } cases[] = {
        {"negative amount", {}, {{"BOX16_GROSS", "10"}, {"BOX17_WITHHELD", "-2.50"}}, "box 17 (tax withheld, line 1)"},
        {"negative NR601 amount", {{"GROSSNR601_602", "-1"}}, {{"BOX16_GROSS", "10"}}, "NR601"},
        {"account number not digits", {{"NR_ACCTNUMBER", "NRXABC123"}}, {{"BOX16_GROSS", "10"}}, "NR account number"},
        {"telephone of eleven digits", {{"CONTACTPHONE", "16135550123"}}, {{"BOX16_GROSS", "10"}}, "telephone"},
    };
    // An earlier complete run must not survive a stopped one.
    const auto good = addPayer({{"SLIPNAME_01", "Earlier"}});
    addRecipient(good, {{"BOX16_GROSS", "1"}});
    for (const auto& c : cases) {
        run.payerIds = {good};
        ASSERT_TRUE(make().completed());
        ASSERT_TRUE(fs::exists(workFile()));

        // Forgets earlier messages, so that the single one counted below belongs to the failing
        // run.
        ui.clear();
        auto payerValues = c.payer;
        payerValues.push_back({"SLIPNAME_01", "Faulty Payer"});
        const auto id = addPayer(payerValues);
        auto recipientValues = c.recipient;
        recipientValues.push_back({"NAME_01", "Faulty Recipient"});
        addRecipient(id, recipientValues);
        run.payerIds = {good, id};
        EXPECT_EQ(make().end, ui::RunEnd::Failed) << c.what;
        ASSERT_EQ(ui.shown().size(), 1u) << c.what;
        const auto& text = ui.lastMessage().text;
        EXPECT_NE(text.find("Faulty Payer"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
        // The other faults lie in the payer's own fields, so no recipient is looked for in their
        // messages.
        if (std::string_view(c.what) == "negative amount") {
            EXPECT_NE(text.find("Faulty Recipient"), std::string::npos) << text;
        }
        EXPECT_TRUE(workFilesOnDisk().empty()) << c.what;
    }
}

TEST_F(WorkFileWriter, ATextThatCannotBeFiledIsNamedByTheCaptionOfItsField)
{
    const auto id = addPayer({{"SLIPNAME_01", "Faulty Payer"}});
    addRecipient(id, {{"NAME_01", "Faulty Recipient"}, {"BOX16_GROSS", "10"}});
    // Another program wrote a character the return cannot carry.
    sqlite3* db = nullptr;
    // Writes straight into the SQLite file, past the store's own code. The three escaped bytes are
    // one UTF-8 character outside Latin-1. The UPDATE has no WHERE because the one recipient added
    // here is the row meant, and the connection is closed before the run reads the file.
    ASSERT_EQ(sqlite3_open(names.fileChild.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE data SET ADDR_01 = 'Rue \xE6\x97\xA5'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    run.payerIds = {id};
    EXPECT_EQ(make().end, ui::RunEnd::Failed);
    ASSERT_EQ(ui.shown().size(), 1u);
    // The message names the field by its caption, Address, and not by the column ADDR_01.
    EXPECT_NE(ui.lastMessage().text.find("The text of Address for recipient Faulty Recipient"), std::string::npos)
        << ui.lastMessage().text;
}

TEST_F(WorkFileWriter, TotalTooLargeForTheSummaryStopsTheRun)
{
    // The largest amount is 99999999999 cents. A hundred of them make 9999999999900, still 13
    // digits; the 101st brings the total to 10099999999899, which has 14.
    const auto id = addPayer({{"SLIPNAME_01", "Big Payer"}});
    // 101 slips of the largest amount a recipient holds pass the 13 digits of a total.
    for (int i = 0; i < 101; ++i)
        addRecipient(id, {{"BOX26_GROSS", "999999999.99"}});
    run.payerIds = {id};
    // The message is expected in the language of the run, down to the name of the box.
    run.language = Language::French;
    EXPECT_EQ(make().end, ui::RunEnd::Failed);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_NE(ui.lastMessage().text.find("le total de la case 26"), std::string::npos) << ui.lastMessage().text;
    EXPECT_NE(ui.lastMessage().text.find("Big Payer"), std::string::npos);
    EXPECT_TRUE(workFilesOnDisk().empty());
}

TEST_F(WorkFileWriter, CancelledRunLeavesNoWorkFile)
{
    const auto a = addPayer({{"SLIPNAME_01", "A"}});
    addRecipient(a, {{"BOX16_GROSS", "1"}});
    const auto b = addPayer({{"SLIPNAME_01", "B"}});
    addRecipient(b, {{"BOX16_GROSS", "1"}});
    run.payerIds = {a, b};
    // A complete run comes first, so that the cancelled one has earlier files to remove as well as
    // its own.
    ASSERT_TRUE(make().completed());

    ui.cancelProgressAfter(1);  // after the first payer
    EXPECT_EQ(make().end, ui::RunEnd::Cancelled);
    EXPECT_TRUE(workFilesOnDisk().empty());
}

TEST_F(WorkFileWriter, RunningTwiceGivesTheSameBytes)
{
    // The second run must replace the files and not add to them, and nothing that changes between
    // runs, such as a time, may enter the bytes.
    const auto id = addPayer({{"SLIPNAME_01", "Same"}});
    addRecipient(id, {{"BOX16_GROSS", "12.34"}, {"NAME_01", "Été"}});
    run.payerIds = {id};
    ASSERT_TRUE(make().completed());
    const auto first = nr4::testing::readFile(workFile());
    const auto firstSums = nr4::testing::readFile(sumsFile());
    ASSERT_TRUE(make().completed());
    EXPECT_EQ(nr4::testing::readFile(workFile()), first);
    EXPECT_EQ(nr4::testing::readFile(sumsFile()), firstSums);
}

}  // namespace
}  // namespace nr4::filing
