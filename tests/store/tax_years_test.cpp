/*
 * Checks how the text of a tax year's description becomes a TaxYearDescription, how several texts
 * become TaxYears, and what the built-in years hold. The first cases change one sound text and
 * expect either a description or faults with file, line, kind and subject. Cases with several
 * texts check that one year's fault does not close the others. The last ones read the shared
 * taxYears() and TaxYear, so they also fail when a built-in description changes.
 */
#include "store/file_names.h"
#include "store/schema_editions.h"
#include "store/tax_year.h"
#include "store/tax_years.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nr4::store {
namespace {

using Kind = DescriptionFaultKind;

// A whole description of a year no built-in file holds; every case below
// changes one line of it (a blank keeps the lines below where they were).
constexpr const char* sound = R"(# A year of the test.
year = 2030
[offered]
working year = yes
[files]
payers = NR4P300.TPS
recipients = NR4C300.TPS
[return]
transmittal = transmitter-account
upload takes = transmitter-account
due = 2031-03-31
[slips]
edition = 1.26
adds = amendment-note
amendment note length = 2000
[faces]
slip = NR4 (30)
summary = NR4 SUM (30)
[electronic filing]
required above = 5
[paper filing penalty]
6 = 125
51 = 250
)";

// Replaces only the first place where from occurs, so from must be long enough to hit the intended
// line: "NR4 (30)" finds the slip label, not "NR4 SUM (30)". The text is taken by value, which
// keeps the shared one whole for the next case.
std::string changed(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE lets the test go on, and replace would throw on npos.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string faultList(const std::vector<DescriptionFault>& faults)
{
    std::string all;
    for (const auto& f : faults)
        all += f.file + ":" + std::to_string(f.line) + " " + std::to_string(static_cast<int>(f.kind)) + " " + f.subject
            + "\n";
    return all;
}

TEST(TaxYearDescriptions, ASoundDescriptionReadsWhole)
{
    const auto parsed = parseTaxYearDescription(sound, "2030.year");
    // GoogleTest evaluates the streamed message only on failure, so this std::get runs just when
    // parsed holds faults; after a good parse it would throw.
    ASSERT_TRUE(std::holds_alternative<TaxYearDescription>(parsed))
        << faultList(std::get<std::vector<DescriptionFault>>(parsed));
    const auto& d = std::get<TaxYearDescription>(parsed);
    EXPECT_EQ(d.year, 2030);
    EXPECT_TRUE(d.workingYear);
    EXPECT_EQ(d.nextYear, 0);
    EXPECT_EQ(d.recipientFileName, "NR4C300.TPS");
    ASSERT_EQ(d.transmittals.size(), 1u);
    EXPECT_EQ(d.transmittals[0], TransmittalShape::TransmitterAccount);
    EXPECT_EQ(d.due, (Date{2031, 3, 31}));
    EXPECT_TRUE(d.has(EditionRule::AmendmentNote));
    EXPECT_FALSE(d.has(EditionRule::CanadianNumber));
    EXPECT_EQ(d.amendmentNoteLength, 2000);
    EXPECT_EQ(d.summaryLabel, "NR4 SUM (30)");
    // Each key of the penalty section is the lowest count of its band. So 5 costs nothing, 6 to 50
    // cost 125, and 51 or more cost 250, as the last band has no upper end.
    EXPECT_EQ(d.paperPenalty(5), 0);
    EXPECT_EQ(d.paperPenalty(6), 125);
    EXPECT_EQ(d.paperPenalty(50), 125);
    EXPECT_EQ(d.paperPenalty(51), 250);
    EXPECT_EQ(d.paperPenalty(100000), 250);

    // As an editor on another system may save it.
    std::string saved = "\xEF\xBB\xBF";
    // Behind the byte order mark each LF becomes CR LF. A carriage return left on a line would
    // show at the end of the summary label compared below.
    for (char c : std::string(sound))
        saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto again = parseTaxYearDescription(saved, "2030.year");
    ASSERT_TRUE(std::holds_alternative<TaxYearDescription>(again))
        << faultList(std::get<std::vector<DescriptionFault>>(again));
    EXPECT_EQ(std::get<TaxYearDescription>(again).summaryLabel, "NR4 SUM (30)");
}

// Only the first fault is compared, so the order in which the parser reports matters. Some cases
// set two lines against each other: with a threshold of 5 the first penalty band must start at 6,
// and a next year must be the year plus one and needs a working year.
TEST(TaxYearDescriptions, EachFaultIsRefusedNamingItsFileAndLine)
{
    struct Case {
        const char* what;
        std::string from, to;
        Kind kind;
        int line;
        std::string subject;
    };
    const Case cases[] = {
        {"an unknown key", "edition = 1.26", "colour = blue", Kind::UnknownKey, 13, "colour"},
        {"a key twice", "slip = NR4 (30)\n", "slip = NR4 (30)\nslip = NR4 (31)\n", Kind::DuplicateKey, 18, "slip"},
        {"a line that is no key", "summary = NR4 SUM (30)", "summary NR4 SUM", Kind::NotKeyValue, 18,
         "summary NR4 SUM"},
        {"an unknown section", "[faces]", "[colours]", Kind::UnknownSection, 16, "colours"},
        {"a required key missing", "due = 2031-03-31", "", Kind::MissingKey, 8, "due"},
        {"the year missing", "year = 2030", "", Kind::MissingKey, 1, "year"},
        {"a whole section missing", "[faces]\nslip = NR4 (30)\nsummary = NR4 SUM (30)\n", "\n\n\n", Kind::MissingKey,
         23, "slip"},
        {"a year of two digits", "year = 2030", "year = 30", Kind::BadValue, 2, "year"},
        {"a day the month has not", "due = 2031-03-31", "due = 2031-02-29", Kind::BadValue, 11, "due"},
        {"a due date within the year", "due = 2031-03-31", "due = 2030-03-31", Kind::BadValue, 11, "due"},
        {"a yes that is not yes or no", "working year = yes", "working year = true", Kind::BadValue, 4, "working year"},
        {"a next year that does not follow", "working year = yes", "working year = yes\nnext year = 2032",
         Kind::BadValue, 5, "next year"},
        {"a next year of a year not worked on", "working year = yes", "working year = no\nnext year = 2031",
         Kind::BadValue, 5, "next year"},
        {"a shape the code does not know", "transmittal = transmitter-account", "transmittal = transmitter-fax",
         Kind::UnknownShape, 9, "transmitter-fax"},
        {"a shape given twice", "transmittal = transmitter-account",
         "transmittal = transmitter-account, transmitter-account", Kind::BadValue, 9, "transmittal"},
        {"an uploaded shape the code does not know", "upload takes = transmitter-account", "upload takes = paper",
         Kind::UnknownShape, 10, "paper"},
        {"a rule the code does not know", "adds = amendment-note", "adds = amendment-note, coloured-slips",
         Kind::UnknownRule, 14, "coloured-slips"},
        {"a note length without the note", "adds = amendment-note", "", Kind::BadValue, 15, "amendment note length"},
        {"the note without its length", "amendment note length = 2000", "", Kind::MissingKey, 12,
         "amendment note length"},
        {"a Canadian number without its element", "adds = amendment-note", "adds = amendment-note, canadian-number",
         Kind::MissingKey, 23, "[canadian number]"},
        {"a record file in another folder", "payers = NR4P300.TPS", "payers = ../NR4P300.TPS", Kind::BadValue, 6,
         "payers"},
        {"one file for payers and recipients", "recipients = NR4C300.TPS", "recipients = NR4P300.TPS", Kind::BadValue,
         7, "recipients"},
        {"a face label left empty", "slip = NR4 (30)", "slip =", Kind::BadValue, 17, "slip"},
        {"a threshold that is no number", "required above = 5", "required above = five", Kind::BadValue, 20,
         "required above"},
        {"a first penalty band not over the threshold", "6 = 125", "7 = 125", Kind::BadValue, 22, "7"},
        {"a penalty that is no number", "51 = 250", "51 = $250", Kind::BadValue, 23, "51"},
        {"an income code of one digit", "51 = 250\n", "51 = 250\n[income codes]\n8 = Other | Autre\n", Kind::BadValue,
         25, "8"},
        {"an income code without French", "51 = 250\n", "51 = 250\n[income codes]\n86 = One-time payment\n",
         Kind::BadValue, 25, "86"},
        {"a schema entry with a path", "51 = 250\n", "51 = 250\n[schema]\nfolder = 1.26\nentries = ../T619_NR4.xsd\n",
         Kind::BadValue, 26, "entries"},
        {"a schema without its entries", "51 = 250\n", "51 = 250\n[schema]\nfolder = 1.26\n", Kind::MissingKey, 24,
         "entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parseTaxYearDescription(changed(sound, c.from, c.to), "2030.year");
        ASSERT_TRUE(std::holds_alternative<std::vector<DescriptionFault>>(parsed));
        const auto& faults = std::get<std::vector<DescriptionFault>>(parsed);
        ASSERT_FALSE(faults.empty());
        const auto& f = faults.front();
        EXPECT_EQ(f.file, "2030.year");
        EXPECT_EQ(f.kind, c.kind) << faultList(faults);
        EXPECT_EQ(f.line, c.line) << faultList(faults);
        EXPECT_EQ(f.subject, c.subject) << faultList(faults);
    }
}

// The texts come out of year order on purpose: 2034 is given first, yet 2030 keeps the record file
// names that both claim.
TEST(TaxYearDescriptions, ARefusedYearLeavesTheOthersOpen)
{
    // The due date moves with the year, since 2031-03-31 would fall within 2031 and be a fault of
    // its own. The record file names stay, which makes 2034 clash with 2030.
    auto ofYear = [](int year) {
        std::string text = changed(sound, "year = 2030", "year = " + std::to_string(year));
        return changed(text, "due = 2031", "due = " + std::to_string(year + 1));
    };
    const TaxYears years({
        {"2034.year", ofYear(2034)},
        {"2030.year", changed(sound, "working year = yes", "working year = yes\nnext year = 2031")},
        {"2031.year", changed(ofYear(2031), "edition = 1.26", "edition = 1.26\ncolour = blue")},
        {"2032.year", sound},
        {"2033.year", {}, true},
    });
    ASSERT_NE(years.find(2030), nullptr);
    // Losing its next year costs 2030 only that link; the year itself stays open.
    EXPECT_EQ(years.find(2030)->nextYear, 0) << "its next year was refused";
    EXPECT_EQ(years.find(2031), nullptr) << "a fault in its text";
    EXPECT_EQ(years.find(2034), nullptr) << "it names the record files of 2030";
    EXPECT_EQ(years.years().size(), 1u) << "2032.year holds 2030";
    // The order counts too: faults of single files come first, then shared names, then next years,
    // which can be judged only once the remaining years are known. 2034 appears twice because both
    // its file names are taken.
    std::vector<std::pair<std::string, Kind>> seen;
    for (const auto& f : years.faults())
        seen.emplace_back(f.file, f.kind);
    const std::vector<std::pair<std::string, Kind>> expected{
        {"2031.year", Kind::UnknownKey},     {"2032.year", Kind::OtherYearsFile}, {"2033.year", Kind::Unreadable},
        {"2034.year", Kind::SharedFileName}, {"2034.year", Kind::SharedFileName}, {"2030.year", Kind::NextNotDescribed},
    };
    EXPECT_EQ(seen, expected) << faultList(years.faults());
}

// Both texts hold 2030 under its own file name, which makes this DuplicateYear and not
// OtherYearsFile. The slip label tells which text was kept.
TEST(TaxYearDescriptions, AYearDescribedTwiceKeepsTheFirst)
{
    const TaxYears years({{"2030.year", sound}, {"2030.year", changed(sound, "NR4 (30)", "NR4 (31)")}});
    ASSERT_EQ(years.faults().size(), 1u);
    EXPECT_EQ(years.faults()[0].kind, Kind::DuplicateYear);
    EXPECT_EQ(years.find(2030)->slipLabel, "NR4 (30)");
}

TEST(BuiltInTaxYears, EveryYearFrom2016To2026IsDescribedWithoutFault)
{
    const auto& years = taxYears();
    EXPECT_TRUE(years.faults().empty()) << faultList(years.faults());
    for (int y = 2016; y <= 2026; ++y)
        EXPECT_NE(years.find(y), nullptr) << y;
    // Walks all described years, so one added later meets the same rules; the loop above catches
    // an absent year, which this walk would not notice.
    for (const auto& described : years.years()) {
        const int y = described.year;
        SCOPED_TRACE(y);
        const auto* d = &described;
        // 2016 gives "16" and so NR4P160.TPS. Nothing is padded, which is enough while the last
        // two digits are 10 or more.
        const std::string yy = std::to_string(y % 100);
        EXPECT_EQ(d->payerFileName, "NR4P" + yy + "0.TPS");
        EXPECT_EQ(d->recipientFileName, "NR4C" + yy + "0.TPS");
        EXPECT_EQ(d->due, (Date{y + 1, 3, 31}));
        EXPECT_EQ(d->uploadTakes, TransmittalShape::TransmitterAccount);
        // More than 50 slips until the return due in 2024, more than 5 from then on.
        EXPECT_EQ(d->electronicFilingAbove, y < 2023 ? 50 : 5);
        // A count equal to the threshold costs nothing: 50 for 2022, 5 for 2023.
        EXPECT_EQ(d->paperPenalty(d->electronicFilingAbove), 0);
        EXPECT_EQ(d->paperPenalty(2501), 2500);
        // Gives nullptr for a code the year lacks. The return type is spelled out because &t and
        // nullptr have different types, and t is a reference so that the pointer leads into the
        // description itself.
        auto code = [&](const char* c) -> const IncomeCodeText* {
            for (const auto& t : d->incomeCodes)
                if (t.code == c)
                    return &t;
            return nullptr;
        };
        EXPECT_EQ(code("86") != nullptr, y >= 2021 && y <= 2023);
        ASSERT_EQ(code("46") != nullptr, y >= 2018);
        if (y >= 2018) {
            EXPECT_EQ(code("46")->english, "CPP benefits");
        }
    }
    // 2017 is not a working year of its own; it is reached as the next year of 2016.
    EXPECT_EQ(years.workingYears(), (std::vector<int>{2016, 2025, 2026}));
    EXPECT_EQ(years.find(2016)->nextYear, 2017);
    EXPECT_EQ(years.find(2016)->paperPenalty(51), 250);
    EXPECT_EQ(years.find(2025)->paperPenalty(6), 125);

    // The years the program has always filed keep their names, shape and forms.
    EXPECT_EQ(years.find(2016)->payerFileName, payerFileName);
    // The constants and the 2016 description state the same names in two places; this keeps them
    // from drifting apart.
    EXPECT_EQ(years.find(2016)->recipientFileName, recipientFileName);
    for (int y : {2016, 2017}) {
        EXPECT_EQ(years.find(y)->transmittals.front(), TransmittalShape::TransmitterNumber);
        EXPECT_EQ(years.find(y)->slipLabel, "NR4 (15)");
    }
    EXPECT_EQ(years.find(2025)->transmittals, std::vector{TransmittalShape::TransmitterAccount});
    EXPECT_EQ(years.find(2026)->slipLabel, "NR4 (26)");
    EXPECT_EQ(years.find(2026)->summaryLabel, "NR4 SUM (26)");
    EXPECT_TRUE(years.find(2026)->has(EditionRule::CanadianNumber));
    EXPECT_FALSE(years.find(2025)->has(EditionRule::CanadianNumber));
    EXPECT_EQ(years.find(2026)->canadianNumber.noNumber, "000000000");
    EXPECT_EQ(years.find(2017)->amendmentNoteLength, 1309);
    EXPECT_EQ(years.find(2025)->amendmentNoteLength, 2000);
    EXPECT_FALSE(years.find(2016)->has(EditionRule::AmendmentNote));

    std::vector<std::pair<int, std::string>> editions;
    // The whole list is compared, so a new schema edition must be entered here as well. A year can
    // be described without one, as 2026 is.
    for (const auto& e : schemaEditions())
        editions.emplace_back(e.taxYear, std::string(e.folder));
    EXPECT_EQ(editions,
              (std::vector<std::pair<int, std::string>>{{2016, "2016-11"}, {2017, "2017-10"}, {2025, "1.26"}}));
    ASSERT_NE(schemaEditionOf(2016), nullptr);
    EXPECT_EQ(schemaEditionOf(2016)->entries,
              (std::vector<std::string_view>{"nr4-layout.xsd", "layout-topologie.xsd"}));
}

// Three built-in years are marked as working years, yet current() is 2016 and only that year and
// its next are offered.
TEST(BuiltInTaxYears, TheWorkingYearIs2016WithItsNext)
{
    EXPECT_EQ(TaxYear::current().number(), 2016);
    EXPECT_EQ(TaxYear::next().number(), 2017);
    EXPECT_EQ(TaxYear::next().offset(), 1);
    EXPECT_EQ(TaxYear::next().description().edition, "1.17");
    EXPECT_TRUE(TaxYear::parse("2017  "));
    EXPECT_FALSE(TaxYear::of(2025)) << "described, but not the working year nor its next";
    EXPECT_FALSE(TaxYear::of(2015));
    EXPECT_FALSE(TaxYear::parse("16"));
    const auto offered = TaxYear::offered();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].number(), 2017);

    // The record files carry the working year's names, or those of the year asked for.
    EXPECT_EQ(payerFilePath("/d"), "/d/NR4P160.TPS");
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(recipientFilePath("/d/"), "/d/NR4C160.TPS");
    EXPECT_EQ(payerFilePath("/d", TaxYear::next()), "/d/NR4P170.TPS");
}

}  // namespace
}  // namespace nr4::store
