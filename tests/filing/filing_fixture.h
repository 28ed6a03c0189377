/*
 * Gives the filing tests a working store in temporary directories, with a complete transmitter and
 * a scripted user, and helpers that add payers, recipients and users to it. A test adds a payer
 * first, then recipients under the id returned, puts the payer ids in run and calls make() to
 * write the work files, which the remaining helpers read back or hand on to the XML step. Each add
 * helper opens its file, inserts one record and closes the file again, so no file stays open
 * through them between calls.
 */
#pragma once

#include "store/recipient_rules.h"
#include "filing/work_file_writer.h"
#include "filing/xml_writer.h"
#include "platform/ui/scripted_ui.h"
#include "store/file_set.h"
#include "store/transmitter_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"
#include "store/users_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nr4::filing::testing {

using Values = std::vector<std::pair<const char*, const char*>>;

// Sets fields as a user would type them ("1234.56" for an amount).
inline void fill(records::Record& record, const Values& values)
{
    for (const auto& [field, value] : values) {
        const int index = record.field(field);
        // An ASSERT leaves this function, not the test that called it. The test is marked as
        // failed but goes on with a record filled in part.
        ASSERT_GE(index, 0) << field;
        ASSERT_TRUE(record.setFromInput(index, value)) << field << " = " << value;
    }
}

// Pads to a width: the hand-written pieces of an expected work record.
inline std::string pad(std::string_view value, std::size_t width)
{
    std::string s(value);
    // Resizing cuts as well as pads: "ABCD" at width 3 gives "ABC". The width counts bytes, so an
    // accented letter in UTF-8 takes two places.
    s.resize(width, ' ');
    return s;
}

// The store of a run in two fresh directories, a transmitter and a scripted user.
class FilingFixture : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the directories, declared first, outlive the file
    // set that works in them.
    nr4::testing::TempDir startup;
    nr4::testing::TempDir data;
    store::FileNames names;
    std::unique_ptr<store::FileSet> files;
    records::Record transmitter{store::transmitterDef()};
    ui::ScriptedUi ui;
    FilingRun run;

    FilingFixture()
    {
        nr4::testing::copyLookupFiles(startup.path(), false);
        names.programDir = startup.path();
        names.fileParent = store::payerFilePath(data.path().string());
        names.fileChild = store::recipientFilePath(data.path().string());
        // The file set is given a function, not a copy of the names. It captures this and returns
        // the names as they stand when it is called.
        files = std::make_unique<store::FileSet>([this] { return names; });
        // Defaults come first so that the values below replace them and not the other way round.
        transmitter.applyDefaults();
        fill(transmitter,
             {{"AUTOINC", "1"},
              {"NAME01", "North Shore Bookkeeping Inc."},
              {"ADDR01", "45 Sparks St"},
              {"CITY", "Ottawa"},
              {"PROV", "ON"},
              {"POSTCODE", "K1P 5B7"},
              {"TECHNAME", "Anne Dupré"},
              {"TECHPHONE", "6135550123"},
              {"TECHEMAIL", "anne@example.ca"},
              {"LANGUAGEISFRENCH", "1"},
              {"FEDMMNUMBER", "123456"},
              {"FEDDATATYPE", "1"},
              {"FEDTRANSMITTERTYPE", "2"},
              {"PDL_COUNTRY", "0"}});
        run.filingTaxYear = store::TaxYear::current();
        // The work files go to the directory that also holds the lookup files, while payers and
        // recipients are kept in the data directory.
        run.workDirectory = startup.path();
    }

    std::int64_t addPayer(const Values& values)
    {
        auto& payers = files->file(store::FileId::Payer);
        EXPECT_TRUE(files->open(store::FileId::Payer));
        EXPECT_TRUE(payers.prime());
        fill(payers.record(),
             {{"NR_ACCTNUMBER", "NRX123456"},
              {"CONTACTDEFAULT", "0"},
              {"CONTACTNAME", "Luc Roy"},
              {"CONTACTPHONE", "5145550199"},
              {"INCCODE01", "11"},
              {"CURRENCYCODE01", "CAD"},
              {"FILINGMETHOD", "3"}});
        // The caller's values are set last and so replace the ones above: giving FILINGMETHOD as 1
        // turns the electronic payer into one that files on paper.
        fill(payers.record(), values);
        EXPECT_TRUE(payers.insert());
        // The id is read from the record after the insert and before the file is closed.
        const auto id = payers.record().number(store::pyr("AUTOINC"));
        files->close(store::FileId::Payer);
        return id;
    }

    // The slip flag is set from the amounts, as saving a recipient does,
    // unless the values give it; the payer's counts follow.
    std::int64_t addRecipient(std::int64_t payer, const Values& values)
    {
        auto& recipients = files->file(store::FileId::Recipient);
        EXPECT_TRUE(files->open(store::FileId::Recipient));
        EXPECT_TRUE(recipients.prime());
        auto& r = recipients.record();
        r.setNumber(store::emp("PAYERAUTOINC"), payer);
        fill(r, {{"SURNAME_1", "Doe"}, {"FOREIGNSIN", "123456789"}});
        fill(r, values);
        // A test can give PRINT_NR to store a flag that disagrees with the amounts, such as a slip
        // whose boxes are all zero; setSlipFlag would undo that. The names are compared as
        // string_view because comparing the pointers would not compare the text.
        bool flagGiven = false;
        for (const auto& v : values)
            flagGiven = flagGiven || std::string_view(v.first) == "PRINT_NR";
        if (!flagGiven)
            store::setSlipFlag(r);
        EXPECT_TRUE(recipients.insert());
        const auto id = r.number(store::emp("AUTOINC"));
        const bool slip = r.number(store::emp("PRINT_NR")) != 0;
        files->close(store::FileId::Recipient);
        countRecipient(payer, slip);
        return id;
    }

    void countRecipient(std::int64_t payer, bool slip)
    {
        auto& payers = files->file(store::FileId::Payer);
        EXPECT_TRUE(files->open(store::FileId::Payer));
        // The record is cleared and given the id as the key value that fetch looks up. If no payer
        // has that id, the counts are left alone and nothing is reported.
        payers.record().clear();
        payers.record().setNumber(store::pyr("AUTOINC"), payer);
        if (payers.fetch("KeyAutoInc")) {
            auto& p = payers.record();
            p.setNumber(store::pyr("NUMBERONFILE"), p.number(store::pyr("NUMBERONFILE")) + 1);
            // The recipient count goes up by one in any case, the slip count just for a slip: with
            // both at 1, a recipient without a slip makes them 2 and 1.
            p.setNumber(store::pyr("NUMBERSLIPSNR"), p.number(store::pyr("NUMBERSLIPSNR")) + (slip ? 1 : 0));
            EXPECT_TRUE(payers.change());
        }
        files->close(store::FileId::Payer);
    }

    std::int64_t addUser(const Values& values)
    {
        auto& users = files->file(store::FileId::Users);
        EXPECT_TRUE(files->open(store::FileId::Users));
        EXPECT_TRUE(users.prime());
        fill(users.record(), values);
        EXPECT_TRUE(users.insert());
        const auto id = users.record().number(store::usr("AUTOINC"));
        files->close(store::FileId::Users);
        return id;
    }

    MakeFileResult make() { return makeWorkFiles(run, transmitter, *files, ui); }

    std::filesystem::path workFile() const { return returnWorkFilePath(startup.path()); }
    std::filesystem::path sumsFile() const { return summaryWorkFilePath(startup.path()); }

    // The 452-byte records of "NR4RCTTAX.001".
    std::vector<std::string> workRecords() const
    {
        const auto bytes = nr4::testing::readFile(workFile());
        // An EXPECT is used because an ASSERT cannot leave a function that returns a value. The
        // loop below takes whole records and drops a shorter rest, so a damaged file fails the
        // test without a read past its end.
        EXPECT_EQ(bytes.size() % 452, 0u);
        std::vector<std::string> records;
        for (std::size_t at = 0; at + 452 <= bytes.size(); at += 452)
            records.push_back(bytes.substr(at, 452));
        return records;
    }

    XmlRun xmlRun(const std::string& shortName = "NR4-2016-ORG-001-48213907.xml") const
    {
        // The short name serves twice, as the file's name under the data directory and as the name
        // passed by itself, so the two agree.
        return {workFile(), data / shortName, shortName, Language::English};
    }

    // The messages shown so far, English texts joined.
    std::string shownTexts() const
    {
        std::string all;
        for (const auto& s : ui.shown())
            all += s.message.text + "\n";
        return all;
    }
};

// xmllint's verdict on a file: true when it is well-formed.
inline bool wellFormed(const std::filesystem::path& xml)
{
    // The quotes keep a path with spaces in one piece. A missing xmllint also gives a nonzero
    // status and so reads as not well-formed.
    const std::string command = "xmllint --noout '" + xml.string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace nr4::filing::testing
