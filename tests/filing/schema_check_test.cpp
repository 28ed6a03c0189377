/*
 * Checks XML returns against the schema edition of their tax year, first through
 * checkAgainstSchema and schemaEntryFile, then through the validate command, and last through the
 * file command, which checks the return it has just written. An edition is a folder under the
 * schema folder, such as 2016-11 for 2016, and is chosen by a year that the caller gives or that
 * the file or its name holds. Tests that need the authority's schemas skip themselves when these
 * are absent; the others write small schemas into temporary folders.
 */
#include "demo/demo_data.h"
#include "filing/file_command.h"
#include "filing/schema_check.h"
#include "filing/validate_command.h"
#include "platform/settings/ini_file.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

const fs::path golden = fs::path(NR4_FIXTURES_DIR) / "filing" / "two_payers.xml";

// The tax authority's own schemas, beside the project's root.
fs::path authoritySchemas()
{
    // Two levels up from the fixtures is the project's root, and the schemas lie beside it:
    // fixtures in /w/app/tests/fixtures give /w/app/../shared/cra-schemas.
    return fs::path(NR4_FIXTURES_DIR).parent_path().parent_path() / ".." / "shared" / "cra-schemas";
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on. The folder of the 2016 edition is taken as the sign
// that the others are there.
#define NEEDS_AUTHORITY_SCHEMAS()                                                                                      \
    if (!fs::is_directory(authoritySchemas() / "2016-11"))                                                             \
    GTEST_SKIP() << "the tax authority's schemas are not at " << authoritySchemas().lexically_normal()                 \
                 << " (a clone outside the workplace)"

// Binary here and in writeAll, so that the CR LF line ends of the golden file survive: one of the
// cases below searches for them.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Changes the first occurrence. A text that is not found fails the test, since an unchanged file
// would not hold the fault the case is about.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string listed(const SchemaCheck& check)
{
    std::string all;
    for (const auto& p : check.verdict.problems)
        all += schemaProblemLine(p, Language::English) + "\n";
    return all;
}

TEST(SchemaCheck, TheGoldenReturnMeetsTheEditionsOf2016And2017)
{
    NEEDS_AUTHORITY_SCHEMAS();
    // Year 0 leaves the choice to the file. The calls below give a year, and it wins over the 2016
    // in the file.
    const auto named = checkAgainstSchema(golden, 0, authoritySchemas());
    EXPECT_EQ(named.taxYear, 2016) << "the year is the file's tx_yr";
    EXPECT_EQ(named.edition, "2016-11");
    EXPECT_TRUE(named.valid()) << listed(named) << named.verdict.failure;
    EXPECT_EQ(named.verdict.problemCount, 0u);

    const auto next = checkAgainstSchema(golden, 2017, authoritySchemas());
    EXPECT_EQ(next.edition, "2017-10");
    EXPECT_EQ(next.schemaFile.filename(), "nr4-layout.xsd");
    EXPECT_TRUE(next.valid()) << listed(next) << next.verdict.failure;

    // The 1.26 edition compiles, and refuses the transmitter section of the old shape.
    const auto today = checkAgainstSchema(golden, 2025, authoritySchemas());
    EXPECT_EQ(today.schemaFile.filename(), "T619_NR4.xsd");
    ASSERT_TRUE(today.fails()) << today.verdict.failure;
    EXPECT_EQ(today.verdict.problems.front().line, 6);
    EXPECT_EQ(today.verdict.problems.front().element, "rpt_tcd");
}

TEST(SchemaCheck, AFaultIsNamedByItsLineAndElement)
{
    NEEDS_AUTHORITY_SCHEMAS();
    const std::string good = readAll(golden);
    struct Case {
        const char* what;
        std::string text;
        long line;
        const char* element;
        const char* message;
    };
    // Each case puts one fault into the golden text. The surname has 25 characters where 20 are
    // allowed. A missing element has no line of its own, so the fault is named for the parent T619
    // and the message tells that lang_cd was due. Mismatched tags are a fault of the XML itself,
    // reported by the parser, and carry no element name.
    const Case cases[] = {
        {"a surname longer than 20", replaced(good, "<snm>O&apos;Brien</snm>", "<snm>Obrien-Featherstonehaughs</snm>"),
         32, "snm", "maxLength"},
        {"an element the slip does not hold",
         replaced(good, "<rcpnt_tcd>3</rcpnt_tcd>", "<rcpnt_tcd>3</rcpnt_tcd><bogus>1</bogus>"), 72, "bogus",
         "not expected"},
        {"a required element left out", replaced(good, "      <lang_cd>F</lang_cd>\r\n", ""), 26, "T619",
         "Expected is ( lang_cd )"},
        {"tags that do not match", replaced(good, "<cty_nm>Paris</cty_nm>", "<cty_nm>Paris</city>"), 64, "",
         "tag mismatch: cty_nm line 64 and city"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "NR4-2016-ORG-001-48213907.xml";
        writeAll(file, c.text);
        const auto check = checkAgainstSchema(file, 0, authoritySchemas());
        ASSERT_TRUE(check.fails()) << check.verdict.failure;
        ASSERT_FALSE(check.verdict.problems.empty());
        const auto& first = check.verdict.problems.front();
        EXPECT_EQ(first.line, c.line) << listed(check);
        EXPECT_EQ(first.element, c.element) << listed(check);
        EXPECT_NE(first.message.find(c.message), std::string::npos) << listed(check);
        EXPECT_EQ(check.verdict.problemCount, check.verdict.problems.size());
    }
}

TEST(SchemaCheck, TheEntryIsFoundUnderItsEditionOrInThePackageItself)
{
    testing::TempDir dir;
    const auto* edition = store::schemaEditionOf(2017);
    ASSERT_NE(edition, nullptr);
    // A folder with neither the edition's own folder nor an entry file gives no path.
    EXPECT_FALSE(schemaEntryFile(dir.path(), *edition));

    // A package as the authority ships it names its entry layout-topologie.xsd.
    fs::create_directories(dir / "pkg");
    writeAll(dir / "pkg" / "layout-topologie.xsd", "<x/>");
    EXPECT_EQ(schemaEntryFile(dir / "pkg", *edition), dir / "pkg" / "layout-topologie.xsd");

    // With both names in the edition's folder, nr4-layout.xsd is taken before
    // layout-topologie.xsd.
    fs::create_directories(dir / "2017-10");
    writeAll(dir / "2017-10" / "nr4-layout.xsd", "<x/>");
    writeAll(dir / "2017-10" / "layout-topologie.xsd", "<x/>");
    EXPECT_EQ(schemaEntryFile(dir.path(), *edition), dir / "2017-10" / "nr4-layout.xsd");

    EXPECT_EQ(store::schemaEditionOf(2025)->folder, "1.26");
    EXPECT_EQ(store::schemaEditionOf(2025)->entries[0], "T619_NR4.xsd");
    // A year without an edition of its own gets null, not the nearest edition.
    EXPECT_EQ(store::schemaEditionOf(2018), nullptr);
}

TEST(SchemaCheck, AnEntityOfAnotherFileIsNeverRead)
{
    testing::TempDir dir;
    fs::create_directories(dir / "2016-11");
    writeAll(
        dir / "2016-11" / "nr4-layout.xsd",
        "<xsd:schema xmlns:xsd='http://www.w3.org/2001/XMLSchema'><xsd:element name='r' type='xsd:string'/></xsd:schema>");
    // Lies beside the XML file, so the relative name in the entity would find it if the parser
    // loaded it.
    writeAll(dir / "secret.xml", "<bogus>secret</bogus>");
    const auto file = dir / "NR4-2016-ORG-001-48213907.xml";
    // The root r is declared as a plain string, so a bogus element pulled in through the entity
    // would be a fault and its name would appear in the list. The text has no tx_yr, which leaves
    // the year to the file's name.
    writeAll(file, "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e SYSTEM \"secret.xml\">\n]>\n<r>&e;</r>\n");
    const auto check = checkAgainstSchema(file, 0, dir.path());
    EXPECT_EQ(check.edition, "2016-11") << "the year comes from the file's name";
    EXPECT_EQ(listed(check).find("bogus"), std::string::npos) << listed(check);
    EXPECT_EQ(listed(check).find("secret"), std::string::npos) << listed(check);
}

class ValidateCommand : public ::testing::Test {
protected:
    testing::TempDir startup;
    testing::TempDir settings;
    std::string out, err;

    // Goes through parsing as well as running: when parsing gives no options, the status stays
    // validateUsage and the parser's message goes to err. out and err hold the last run alone.
    int run(const std::vector<std::string>& args)
    {
        std::ostringstream o, e;
        std::string error;
        int status = validateUsage;
        if (const auto options = parseValidateCommand(args, error))
            status = runValidateCommand(*options, startup.path(), settings.path(), o, e);
        else
            e << error;
        out = o.str();
        err = e.str();
        return status;
    }
};

TEST_F(ValidateCommand, ExitStatusTellsTheVerdict)
{
    NEEDS_AUTHORITY_SCHEMAS();
    const std::string schemas = authoritySchemas().string();
    EXPECT_EQ(run({golden.string(), "--schemas", schemas}), validateValid) << err;
    EXPECT_NE(out.find("meets the tax authority's schema (edition 2016-11"), std::string::npos) << out;

    // Written to the start-up folder and named without a path below: a relative name is looked up
    // there.
    writeAll(startup / "broken.xml",
             replaced(readAll(golden), "<snm>O&apos;Brien</snm>", "<snm>Obrien-Featherstonehaughs</snm>"));
    EXPECT_EQ(run({"broken.xml", "--schemas", schemas}), validateInvalid);
    EXPECT_NE(out.find("broken.xml FAILS the tax authority's schema (edition 2016-11"), std::string::npos) << out;
    EXPECT_NE(out.find("broken.xml: line 32, element snm: [facet 'maxLength']"), std::string::npos) << out;

    // Without --schemas, the folder of the preferences; in the language of the settings.
    EXPECT_EQ(run({"broken.xml"}), validateUsage);
    EXPECT_NE(err.find("no schema folder"), std::string::npos) << err;
    settings::IniFile ini(settings / "Kestrin.ini");
    ini.write("Global", "SchemaFolderNR4", schemas);
    ini.write("Global", "Language", "1");
    // The report is now in French, and --year 2017 picks the edition although the file itself says
    // 2016.
    EXPECT_EQ(run({"broken.xml", "--year", "2017"}), validateInvalid);
    EXPECT_NE(out.find("N'EST PAS conforme au schéma de l'autorité fiscale (édition 2017-10"), std::string::npos)
        << out;
    EXPECT_NE(out.find("ligne 32, élément snm : "), std::string::npos) << out;
}

TEST_F(ValidateCommand, WhatCannotBeCheckedIsABadUsage)
{
    writeAll(startup / "plain.xml", "<Submission/>");
    writeAll(startup / "bad.xsd", "<not a schema");
    fs::create_directories(startup / "broken-package");
    writeAll(startup / "broken-package" / "nr4-layout.xsd",
             "<xsd:schema xmlns:xsd='http://www.w3.org/2001/XMLSchema'><xsd:element/></xsd:schema>");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // plain.xml has no tax year in its text or its name, so without --year no edition can be
    // chosen. With one, the folder "." fails for want of the edition, while broken-package has an
    // entry file whose element lacks a name, so the schema cannot be compiled.
    const Case cases[] = {
        {{}, "the XML file is needed"},
        {{"a.xml", "b.xml"}, "unknown argument b.xml"},
        {{"plain.xml", "--year", "2020", "--schemas", "."}, "(2016, 2017, 2025): 2020"},
        {{"plain.xml", "--year", "20x6", "--schemas", "."}, "--year takes a tax year"},
        {{"missing.xml", "--schemas", "."}, "missing.xml could not be read"},
        {{"plain.xml", "--schemas", "."}, "names no tax year"},
        {{"plain.xml", "--year", "2016", "--schemas", "."}, "holds no edition 2016-11"},
        {{"plain.xml", "--year", "2016", "--schemas", "broken-package"}, "could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(run(c.args), validateUsage);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

// The demonstration data filed with a schema folder in the preferences.
class FiledAndChecked : public ::testing::Test {
protected:
    testing::TempDir startup;
    testing::TempDir settings;
    std::string out, err;

    void SetUp() override
    {
        nr4::testing::copyLookupFiles(startup.path());
        demo::DemoDataOptions demo;
        demo.startupDir = startup.path();
        ASSERT_TRUE(demo::writeDemoData(demo).ok);
    }

    void setSchemaFolder(const fs::path& folder)
    {
        settings::IniFile(settings / "Kestrin.ini").write("Global", "SchemaFolderNR4", folder.string());
    }

    // Parses and runs the file command on the demonstration data. The path of the written return
    // arrives in out, the verdict on the schema in err.
    int file(const std::vector<std::string>& args)
    {
        std::string error;
        const auto options = parseFileCommand(args, error);
        EXPECT_TRUE(options) << error;
        std::ostringstream o, e;
        const int status = runFileCommand(*options, startup.path(), settings.path(), o, e);
        out = o.str();
        err = e.str();
        return status;
    }

    // Gives the payers another tax year in two passes: the ids are gathered first, because fetch
    // and change work on the same record and position as the walk by next. A failed ASSERT here
    // leaves this helper, not the calling test.
    void movePayersTo(const std::string& year)
    {
        store::FileNames names;
        names.programDir = startup.path();
        names.fileParent = store::payerFilePath(startup.path().string());
        names.fileChild = store::recipientFilePath(startup.path().string());
        store::FileSet files([names] { return names; });
        ASSERT_TRUE(files.open(store::FileId::Payer));
        auto& payers = files.file(store::FileId::Payer);
        std::vector<std::int64_t> ids;
        payers.set(payers.def().keyIndex("KeyAutoInc"));
        while (payers.next())
            ids.push_back(payers.record().number(store::pyr("AUTOINC")));
        for (auto id : ids) {
            // The id goes into the record as the key value, fetch loads the whole payer by it, and
            // then YEAR is set; a YEAR set before fetch would be overwritten.
            ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), id));
            ASSERT_TRUE(payers.fetch("KeyAutoInc"));
            ASSERT_TRUE(payers.record().setText(store::pyr("YEAR"), year));
            ASSERT_TRUE(payers.change());
        }
    }
};

TEST_F(FiledAndChecked, TheDemonstrationReturnsOfBothYearsMeetTheirEditions)
{
    NEEDS_AUTHORITY_SCHEMAS();
    setSchemaFolder(authoritySchemas());
    ASSERT_EQ(file({"--submission", "1", "--payers", "all", "--random", "48213907"}), 0) << err;
    const fs::path xml2016 = startup / "NR4-2016-ORG-001-48213907.xml";
    EXPECT_EQ(out, xml2016.string() + "\n");
    EXPECT_NE(err.find("NR4-2016-ORG-001-48213907.xml meets the tax authority's schema (edition 2016-11"),
              std::string::npos)
        << err;

    // The payers must carry 2017 as well as the command, since a run passes over payers of another
    // year.
    movePayersTo("2017");
    ASSERT_EQ(file({"--submission", "2", "--payers", "all", "--random", "48213907", "--year", "2017"}), 0) << err;
    EXPECT_NE(err.find("NR4-2017-ORG-002-48213907.xml meets the tax authority's schema (edition 2017-10"),
              std::string::npos)
        << err;
}

TEST_F(FiledAndChecked, AReturnThatFailsIsKeptAndTheRunSaysSo)
{
    // A package whose entry takes another document: every return fails it.
    testing::TempDir schemas;
    fs::create_directories(schemas / "2016-11");
    writeAll(schemas / "2016-11" / "nr4-layout.xsd",
             "<xsd:schema xmlns:xsd='http://www.w3.org/2001/XMLSchema'><xsd:element name='Other'/></xsd:schema>");
    setSchemaFolder(schemas.path());
    // Status 2 tells a return that was written but fails its schema from the 0 of a run without
    // complaint.
    EXPECT_EQ(file({"--submission", "1", "--payers", "all", "--random", "48213907"}), 2);
    const fs::path xml = startup / "NR4-2016-ORG-001-48213907.xml";
    EXPECT_EQ(out, xml.string() + "\n") << "the file is written and named";
    EXPECT_TRUE(fs::exists(xml));
    EXPECT_NE(err.find("NR4-2016-ORG-001-48213907.xml FAILS the tax authority's schema (edition 2016-11"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("NR4-2016-ORG-001-48213907.xml: line 3, element Submission: No matching global declaration"),
              std::string::npos)
        << err;

    // Without the folder the run is as before: no verdict.
    setSchemaFolder({});
    EXPECT_EQ(file({"--submission", "1", "--payers", "all", "--random", "48213907"}), 0) << err;
    EXPECT_EQ(err.find("schema"), std::string::npos) << err;
}

}  // namespace
}  // namespace nr4::filing
