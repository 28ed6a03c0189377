/*
 * Tests the choices made before a return is filed (year, kind, submission number, random number
 * and transmitter section) and the XML file name they lead to. The free functions and the random
 * source are tested directly; the form runs on a fixture with a temporary data directory and a
 * fixed number in place of a random draw. A form is opened, changed through its setters and ended
 * with complete, which yields a choice, or an empty value when an entry is refused. Where the
 * stored kind matters, the transmitter record must be added before the form opens.
 */
#include "filing/return_options.h"

#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/transmitter_file.h"

#include <gtest/gtest.h>

#include <set>

namespace nr4::filing {
namespace {

TEST(XmlFileName, FollowsTheNamingRule)
{
    struct Case {
        const char* year;
        const char* type;
        int submission;
        std::int64_t random;
        Language language;
        const char* name;
    };
    // The submission number is padded to three digits, so 5 becomes 005. Of the kind codes, "3"
    // changes with the language, CXL in English and ANN in French, while "2" is MOD in both. An
    // empty kind drops its part together with the hyphen, which leaves NR4-2016-001.
    const Case cases[] = {
        {"2016", "1", 1, 48213907, Language::English, "NR4-2016-ORG-001-48213907.xml"},
        {"2016", "2", 5, 10000000, Language::English, "NR4-2016-MOD-005-10000000.xml"},
        {"2017", "1", 120, 99999999, Language::English, "NR4-2017-ORG-120-99999999.xml"},
        {"2016", "3", 42, 12345678, Language::English, "NR4-2016-CXL-042-12345678.xml"},
        {"2016", "3", 255, 55554444, Language::French, "NR4-2016-ANN-255-55554444.xml"},
        {"2016", "2", 7, 55554444, Language::French, "NR4-2016-MOD-007-55554444.xml"},
        {"2016", "", 1, 55554444, Language::English, "NR4-2016-001-55554444.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlFileName(*store::TaxYear::parse(c.year), c.type, c.submission, c.random, c.language), c.name);
    EXPECT_EQ(std::string("NR4-2016-ORG-001-48213907.xml").size(), 29u);
    // The window's values are positions, not years: "0" stands for 2016 and "1" for 2017. Any
    // other value, such as "7" here, must fall back to the first year.
    EXPECT_EQ(filingTaxYear(store::TaxYear::current(), "0").text(), "2016");
    EXPECT_EQ(filingTaxYear(store::TaxYear::current(), "1").text(), "2017");
    EXPECT_EQ(filingTaxYear(store::TaxYear::current(), "7").text(), "2016") << "a value the window does not offer";
    EXPECT_EQ(randomNumberText(48213907), "4821 3907");
    EXPECT_EQ(randomNumberText(10000001), "1000 0001");
}

TEST(RandomNumberSource, DrawsEightDigitNumbersOverTheWholeRange)
{
    // A fixed seed gives the same draws on each run, so the checks on the spread below cannot fail
    // by chance now and then.
    RandomNumberSource source(20161231);
    // Low starts at the top of the range and high at the bottom, so the first draw replaces both.
    std::int64_t low = highestRandomNumber;
    std::int64_t high = lowestRandomNumber;
    std::set<std::int64_t> tenths;
    for (int i = 0; i < 200000; ++i) {
        const auto n = source.draw();
        ASSERT_GE(n, lowestRandomNumber);
        ASSERT_LE(n, highestRandomNumber);
        low = std::min(low, n);
        high = std::max(high, n);
        // Maps a draw to a tenth from 0 to 9. The + 1 counts both ends of the range; without it
        // the highest number would give 10, an eleventh value, and the size check would fail.
        tenths.insert((n - lowestRandomNumber) * 10 / (highestRandomNumber - lowestRandomNumber + 1));
    }
    // Both ends of the range are reached and every tenth of it is used.
    EXPECT_LT(low, lowestRandomNumber + 5000);
    // Of the 90,000,000 eight-digit numbers, 200,000 draws should put about eleven within 5,000 of
    // either end, so the margin is wide enough to be met.
    EXPECT_GT(high, highestRandomNumber - 5000);
    EXPECT_EQ(tenths.size(), 10u);
    // Two sources seeded by the system do not repeat each other.
    RandomNumberSource a;
    RandomNumberSource b;
    // Comparing pairs of draws makes a chance match far less likely than comparing single numbers.
    EXPECT_NE(std::make_pair(a.draw(), a.draw()), std::make_pair(b.draw(), b.draw()));
}

class ReturnOptionsTest : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;
    shell::Globals globals;
    // The number a draw gives in these tests. The form's callback reads it at the time of the
    // draw, so a test may change it after the form is made.
    std::int64_t next = 48213907;

    ReturnOptionsTest()
    {
        // The program directory and the data path both point into the temporary directory, so the
        // form and the helpers below work on the same files.
        globals.update([this](shell::GlobalValues& g) {
            g.programDir = dir.path();
            g.dataPath = store::withTrailingSeparator(dir.path().string());
        });
    }

    ReturnOptionsForm form(Language language = Language::English)
    {
        // The callback holds a pointer to the fixture, not to the form, so the form can be
        // returned by value but must not outlive the test.
        ReturnOptionsForm f(globals, language, [this] { return next; });
        EXPECT_TRUE(f.open());
        return f;
    }

    // Stores one transmitter with the given kind code. AUTOINC is not set here, yet storedDataType
    // looks the record up as number 1, so a test that uses both should add one transmitter only.
    void addTransmitter(const char* dataType)
    {
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        ASSERT_TRUE(t.prime());
        t.record().setText(store::tra("NAME01"), "North Shore Bookkeeping");
        t.record().setText(store::tra("FEDDATATYPE"), dataType);
        ASSERT_TRUE(t.insert());
    }

    // Reads the kind back through a file set of its own, so the result comes from the stored
    // record and not from what a form still holds in memory. EXPECT is used because googletest's
    // ASSERT macros need a function that returns void.
    std::string storedDataType()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        // The key field has to be filled before the fetch, which looks the record up by it.
        t.record().setNumber(store::tra("AUTOINC"), 1);
        EXPECT_TRUE(t.fetch("KeyAutoInc"));
        return std::string(t.record().text(store::tra("FEDDATATYPE")));
    }
};

TEST_F(ReturnOptionsTest, ContinueStraightAfterOpeningMakesNoReturn)
{
    addTransmitter("1");
    auto f = form();
    // Until a number is drawn, the name carries 12345678 as a marker. It has eight digits like a
    // real one, so complete has to refuse it by its value.
    EXPECT_EQ(f.fileName(), "NR4-2016-ORG-001-12345678.xml");
    EXPECT_EQ(f.taxYearCaption(0), "2016");
    EXPECT_EQ(f.taxYearCaption(1), "2017");
    // The result itself is good here but holds no choice: a refusal is told through the highlights
    // and refusals, not as an error.
    EXPECT_FALSE(f.complete().value());
    EXPECT_TRUE(f.randomHighlighted());
    EXPECT_FALSE(f.submissionHighlighted());
    EXPECT_EQ(f.refusals(),
              std::vector<std::string>{"The random number 12345678 marks a number not drawn yet: draw "
                                       "one, or give another of eight digits."});

    f.drawRandomNumber();
    EXPECT_FALSE(f.randomHighlighted());
    EXPECT_FALSE(f.setSubmissionNumber(0));
    EXPECT_TRUE(f.submissionHighlighted());
    // The refused 0 does not reach the file name, which keeps 001. The form still remembers it, as
    // the "(now 0)" in the refusal below shows, so complete refuses as well.
    EXPECT_EQ(f.fileName(), "NR4-2016-ORG-001-48213907.xml");
    EXPECT_FALSE(f.complete().value());
    EXPECT_TRUE(f.submissionHighlighted());
    // The list holds the refusals of the latest complete: the one about the random number is gone
    // now that a number is drawn.
    EXPECT_EQ(f.refusals(), std::vector<std::string>{"The submission number must be 1 to 255 (now 0)."});
    // Seven digits are one too few, so the number is refused and the highlight that the draw had
    // cleared comes back.
    EXPECT_FALSE(f.setRandomNumber(1234567));
    EXPECT_TRUE(f.randomHighlighted());
}

TEST_F(ReturnOptionsTest, TheChoiceNamesTheFileAndTheKindIsKeptForNextTime)
{
    addTransmitter("1");
    {
        // The block ends this form's life before the stored kind is read and a second form is
        // opened, so what they find must come from the file.
        auto f = form();
        f.setTaxYearValue("1");
        f.setDataType("3");
        f.drawRandomNumber();
        EXPECT_TRUE(f.setSubmissionNumber(5));
        const auto completed = f.complete();
        ASSERT_TRUE(completed.ok());
        const auto& choice = completed.value();
        // Two layers are checked before the choice is used: that complete did not fail, and that
        // it produced a choice at all.
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->filingTaxYear.text(), "2017");
        EXPECT_EQ(choice->xmlFileNameShort, "NR4-2017-CXL-005-48213907.xml");
        EXPECT_EQ(choice->xmlFileName,
                  store::withTrailingSeparator(dir.path().string()) + "NR4-2017-CXL-005-48213907.xml");
        EXPECT_EQ(choice->dataType, "3");
    }
    EXPECT_EQ(storedDataType(), "3");
    auto again = form(Language::French);
    EXPECT_EQ(again.dataType(), "3");
    // Of the earlier choices, the kind alone carries over. The year is 2016 again, the submission
    // number 001 and the random number the marker; ANN is kind "3" in French.
    EXPECT_EQ(again.fileName(), "NR4-2016-ANN-001-12345678.xml");
    EXPECT_TRUE(again.setSubmissionNumber(120));
    EXPECT_EQ(again.fileName(), "NR4-2016-ANN-120-12345678.xml");
}

TEST_F(ReturnOptionsTest, WithoutATransmitterTheKindStartsOriginalAndNothingIsWritten)
{
    auto f = form();
    EXPECT_FALSE(f.haveTransmitter());
    EXPECT_EQ(f.dataType(), "1");
    f.drawRandomNumber();
    // A missing transmitter does not stop the return. There is no record to keep the kind in, and
    // the count below shows that completing adds none.
    ASSERT_TRUE(f.complete().value());
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Transmitter));
    EXPECT_EQ(files.file(store::FileId::Transmitter).count(), 0);
}

}  // namespace
}  // namespace nr4::filing

namespace nr4::filing {
namespace {

// 2016 and 2017 offer their own transmitter section, by default, and the one
// the upload takes today; a later year only today's. The choice goes with
// the return.
TEST_F(ReturnOptionsTest, TheYearsOfTheOriginalSectionOfferItAndTheSectionOfToday)
{
    const std::vector<Transmittal> both{Transmittal::Original, Transmittal::LoginAccount};
    // Goes from a year to its description and from there to the offer, the same route for the past
    // and the later years.
    const auto of = [](int year) { return transmittalOffer(store::TaxYear::described(year)->description()); };
    EXPECT_EQ(of(2016).offered, both);
    EXPECT_EQ(of(2017).byDefault, Transmittal::Original);
    EXPECT_EQ(of(2017).uploadTakes, Transmittal::LoginAccount);
    for (const int year : {2025, 2026}) {
        const auto later = of(year);
        EXPECT_EQ(later.offered, std::vector<Transmittal>{Transmittal::LoginAccount}) << year;
        EXPECT_EQ(later.byDefault, Transmittal::LoginAccount) << year;
    }
    // The description decides, not the year's number: its first shape is the default.
    auto described = store::TaxYear::described(2016)->description();
    // Described is a copy, so these edits stay within the test. With the shapes swapped, the
    // account section leads and becomes the default, while uploadTakes follows its own field and
    // not the order.
    described.transmittals = {store::TransmittalShape::TransmitterAccount, store::TransmittalShape::TransmitterNumber};
    described.uploadTakes = store::TransmittalShape::TransmitterNumber;
    const auto reordered = transmittalOffer(described);
    EXPECT_EQ(reordered.offered, (std::vector<Transmittal>{Transmittal::LoginAccount, Transmittal::Original}));
    EXPECT_EQ(reordered.byDefault, Transmittal::LoginAccount);
    EXPECT_EQ(reordered.uploadTakes, Transmittal::Original);
    // Even a later year offers the original section alone when its description lists just that
    // shape.
    described.year = 2030;
    described.transmittals = {store::TransmittalShape::TransmitterNumber};
    EXPECT_EQ(transmittalOffer(described).offered, std::vector<Transmittal>{Transmittal::Original});
    // The names must survive the way there and back, while an unknown name gives no value instead
    // of falling back to a default.
    EXPECT_EQ(transmittalNamed(transmittalName(Transmittal::LoginAccount)), Transmittal::LoginAccount);
    EXPECT_EQ(transmittalNamed(transmittalName(Transmittal::Original)), Transmittal::Original);
    EXPECT_FALSE(transmittalNamed("t619-2030"));

    addTransmitter("1");
    auto f = form();
    EXPECT_EQ(f.transmittalOffer().offered, both);
    EXPECT_EQ(f.transmittal(), Transmittal::Original);
    // A setting that differs from the default, so the next steps can tell a kept choice from a
    // reset one.
    EXPECT_TRUE(f.setTransmittal(Transmittal::LoginAccount));
    f.setDataType("2");
    EXPECT_EQ(f.transmittal(), Transmittal::LoginAccount) << "only another year goes back to its default";
    // Moving to 2017 drops the account section chosen for 2016 and takes the default of the new
    // year, so the section has to be set again after the year.
    f.setTaxYearValue("1");
    EXPECT_EQ(f.transmittal(), Transmittal::Original);
    EXPECT_TRUE(f.setTransmittal(Transmittal::LoginAccount));
    // Without a draw the marker number would be refused and complete would hold no choice to
    // check.
    f.drawRandomNumber();
    const auto completed = f.complete();
    ASSERT_TRUE(completed.ok());
    ASSERT_TRUE(completed.value());
    EXPECT_EQ(completed.value()->transmittal, Transmittal::LoginAccount);

    EXPECT_EQ(transmittalCaption(Transmittal::LoginAccount, Language::English),
              "Transmitter section as the upload takes it today (filing account, RepID)");
    EXPECT_EQ(transmittalCaption(Transmittal::Original, Language::French),
              "Section du transmetteur d'origine de l'année (numéro de transmetteur MM, adresse)");
    EXPECT_NE(uploadTakesNowText(Language::French).find("n'accepte que la section du transmetteur d'aujourd'hui"),
              std::string::npos);
}

}  // namespace
}  // namespace nr4::filing
