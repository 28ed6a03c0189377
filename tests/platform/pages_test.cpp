/*
 * Checks how printed bands become pages and how those pages are numbered, repeated, spooled, noted
 * and chosen. A report writer fills pages from bands and hands each full one to a sink, and the
 * sinks here collect or refuse them so that positions and counts can be compared. Page totals are
 * unknown while printing, so the %Page and %Pages marks are filled in afterwards, either over a
 * kept document or when the spool sends its pages. The remaining tests cover page ranges and paper
 * bins, which need no sink.
 */
#include "platform/pages/output.h"
#include "platform/pages/page_choice.h"
#include "platform/pages/page_spool.h"
#include "platform/pages/paper_bins.h"
#include "platform/pages/report_writer.h"

#include <gtest/gtest.h>

namespace nr4::pages {
namespace {

// A sink that fails after a number of pages, as a printer that refuses the job.
class CountingSink : public PageSink {
public:
    // With the default of -1 no page is refused. With 1, the first page is kept, and the second
    // and any later one is refused and not stored.
    explicit CountingSink(int failAfter = -1)
        : m_failAfter(failAfter)
    {
    }
    bool accept(Page&& page) override
    {
        if (m_failAfter >= 0 && static_cast<int>(pages.size()) >= m_failAfter)
            return false;
        pages.push_back(std::move(page));
        return true;
    }
    std::vector<Page> pages;

private:
    int m_failAfter;
};

// The text sits 100 across and 50 down inside the band, so an expected position below is the
// band's corner plus these. Without a width the bands go one below the other.
Band detail(int height, int width = 0)
{
    Band b(height, width);
    b.addText("V", 100, 50).text = "v";
    return b;
}

TEST(ReportWriter, DetailBandsFlowDownThenOntoNewPagesUnderTheFormBand)
{
    CountingSink sink;
    // Three bands of 3531 take 10593 of the 10740 available and a fourth would need 14124, so it
    // opens page 2. The first text is at 260 + 50 = 310 on both pages.
    ReportWriter w(sink, {.detailTop = 260, .detailHeight = 10740});
    w.formBand().addImage("form", ":/forms/x.svg", 300, 260, 7910, 10490);
    auto band = detail(3531);
    for (int i = 1; i <= 4; ++i) {
        // The same band is changed and printed again, so print() has to put the text on the page
        // at once; otherwise all the slips would read alike.
        band.setText("V", "slip " + std::to_string(i));
        ASSERT_TRUE(w.print(band));
    }
    ASSERT_TRUE(w.finish());
    ASSERT_EQ(sink.pages.size(), 2u);
    const auto onFirst = sink.pages[0].texts("V");
    ASSERT_EQ(onFirst.size(), 3u);
    EXPECT_EQ(onFirst[0]->y, 310);
    EXPECT_EQ(onFirst[1]->y, 310 + 3531);
    EXPECT_EQ(onFirst[2]->text, "slip 3");
    EXPECT_EQ(onFirst[2]->y, 310 + 2 * 3531);
    EXPECT_EQ(sink.pages[1].text("V")->text, "slip 4");
    EXPECT_EQ(sink.pages[1].text("V")->y, 310);
    for (const auto& p : sink.pages) {
        ASSERT_EQ(p.images().size(), 1u);
        EXPECT_TRUE(std::holds_alternative<ImageItem>(p.items.front())) << "the form lies under the data";
    }
    EXPECT_EQ(sink.pages[1].number, 2);
}

TEST(ReportWriter, BandsAcrossThenDownAndTheFooterEndsTheArea)
{
    CountingSink sink;
    // Two bands of 2700 fit across 8000, a third would need 8100. The texts start at 200 + 100 =
    // 300 and 3000, and the second row's at 500 + 1000 + 50 = 1550. Seven bands make four on page
    // 1 and three on page 2.
    ReportWriter w(sink, {.detailLeft = 200, .detailTop = 500, .detailWidth = 8000, .detailHeight = 10000});
    w.footer().addText("F", 0, 0);
    w.footer().setText("F", "page %Page of %Pages");
    // The footer at 2500 ends the detail area that starts at 500, although detailHeight alone
    // would let it run to 10500.
    w.setFooterAt(300, 2500);  // room for two rows of 1000
    auto band = detail(1000, 2700);
    for (int i = 0; i < 7; ++i)
        w.print(band);
    w.finish();
    ASSERT_EQ(sink.pages.size(), 2u);
    const auto first = sink.pages[0].texts("V");
    ASSERT_EQ(first.size(), 4u) << "two across (2700 each in 8000), two rows";
    EXPECT_EQ(first[0]->x, 300);
    EXPECT_EQ(first[1]->x, 300 + 2700);
    EXPECT_EQ(first[2]->x, 300);
    EXPECT_EQ(first[2]->y, 1550);
    EXPECT_EQ(sink.pages[1].texts("V").size(), 3u);
    ASSERT_NE(sink.pages[0].text("F"), nullptr);
    EXPECT_EQ(sink.pages[0].text("F")->y, 2500);

    Document d{sink.pages};
    // The total is known only once the report is finished, so the marks are replaced on the
    // collected pages and not while printing.
    assignPageOfPages(d);
    EXPECT_EQ(d.pages[0].text("F")->text, "page 1 of 2");
    EXPECT_EQ(d.pages[1].text("F")->text, "page 2 of 2");
}

TEST(ReportWriter, ControlsHiddenMovedAndTheRunTimePositionAndFontSize)
{
    CountingSink sink;
    // The offsets are added to every position: B, moved to 500, 600, lands at 540, 580. The font
    // size here replaces the one of the control.
    ReportWriter w(sink, {.offsetX = 40, .offsetY = -20, .fontSize = 12});
    Band b(1000);
    b.addText("A", 10, 10);
    b.addText("B", 10, 200);
    b.setText("A", "a");
    b.setText("B", "b");
    b.hide("A");
    b.move("B", 500, 600);
    w.print(b);
    // Visibility and position stay with the band from one print to the next. B therefore appears
    // once, from the first print, and A in the third is shown but holds only blanks, which put no
    // item on the page.
    b.setAllVisible(false);
    w.print(b);
    b.show("A");
    b.setText("A", "   ");
    w.print(b);
    w.finish();
    ASSERT_EQ(sink.pages.size(), 1u);
    const auto& p = sink.pages[0];
    EXPECT_EQ(p.text("A"), nullptr) << "hidden, hidden, then blank";
    ASSERT_EQ(p.texts("B").size(), 1u);
    EXPECT_EQ(p.text("B")->x, 540);
    EXPECT_EQ(p.text("B")->y, 580);
    EXPECT_EQ(p.text("B")->font.pointSize, 12);
    // A control name the band does not have is a programming error and throws, so a mistyped name
    // cannot pass unnoticed.
    EXPECT_THROW(b.hide("nothing"), std::logic_error);
}

TEST(ReportWriter, PageBreaksNumberRestartsAndAFailingSinkStopsTheReport)
{
    CountingSink sink;
    ReportWriter w(sink, {});
    w.header().addText("H", 0, 0);
    w.header().setText("H", "%Page/%Pages");
    auto band = detail(100);
    w.print(band);
    w.pageBreak();
    w.print(band);
    // The restart also ends the current page: the third band begins a new run at 1, and %Pages
    // counts the pages of its own run, giving 2 for each and not 4.
    w.restartPageNumbers();
    w.print(band);
    w.pageBreak();
    w.pageBreak();  // no empty page
    w.print(band);
    w.finish();
    Document d{sink.pages};
    assignPageOfPages(d);
    std::vector<std::string> numbers;
    for (const auto& p : d.pages)
        numbers.push_back(p.text("H")->text);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1/2", "2/2", "1/2", "2/2"}));

    // The sink takes one page. The second print still succeeds because the refusal comes only when
    // the second page is handed over, at the break after it; from then on print() and finish()
    // return false.
    CountingSink refusing(1);
    ReportWriter f(refusing, {});
    EXPECT_TRUE(f.print(band));
    f.pageBreak();
    EXPECT_TRUE(f.print(band));
    f.pageBreak();
    EXPECT_FALSE(f.print(band));
    EXPECT_FALSE(f.finish());
    EXPECT_TRUE(f.failed());
}

TEST(ReportCopies, EveryCopyWholeAndInOrder)
{
    Document d;
    for (int i = 1; i <= 3; ++i) {
        Page p;
        p.number = i;
        d.pages.push_back(p);
    }
    // Copies are repeated as whole sets, 1 2 3 1 2 3, so that no sorting by hand is needed. A
    // count of one, below, leaves the six pages as they are.
    handleCopies(d, 2);
    std::vector<int> order;
    for (const auto& p : d.pages)
        order.push_back(p.number);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    handleCopies(d, 1);
    EXPECT_EQ(d.pages.size(), 6u);
    EXPECT_TRUE(printerHandlesCopies(true, true));
    EXPECT_FALSE(printerHandlesCopies(true, false));
}

// Pages of every kind of item in two numbering runs, made into the sink.
void makePages(PageSink& sink)
{
    ReportWriter w(sink, {.detailHeight = 1000});
    w.formBand().addImage("form", ":/forms/x.svg", 10, 20, 300, 400);
    w.header().addText("Title", 0, 0, 4000, Align::Center, {"Arial", 12, true}).text = "Liste – été";
    // The mark followed directly by x checks that %Pages is replaced inside a word, and that it is
    // not taken for %Page with an s behind it.
    w.footer().addText("Page", 0, 0, 8000, Align::Right).text = "Page %Page of %Pages, %Pagesx";
    w.setFooterAt(0, 1100);
    Band band(300);
    band.addText("Amount", 5, 6, 700, Align::Right, {"Arial", 8, false}).whole = true;
    band.addBox({1, 2, 3, 4, 0xE9E9E9});
    band.addLine({5, 6, 7, 8, 9});
    // Three bands of 300 fit in 1000. The seven up to i = 6 fill three pages and the four after
    // the restart fill two, five in all. Band 4 has no mark, so a plain amount is carried along
    // too.
    for (int i = 0; i < 11; ++i) {
        band.setText("Amount", std::to_string(i * 1000) + (i == 4 ? "" : "%Page"));
        w.print(band);
        if (i == 6)
            w.restartPageNumbers();
    }
    w.finish();
}

// The pages come back from the temporary file as they went in, numbered and
// repeated for each copy as the pages kept in memory are.
TEST(PageSpool, HandsThePagesBackNumberedForEveryCopy)
{
    DocumentSink kept;
    makePages(kept);
    auto expected = kept.take();
    // Numbers go in before the copies are made, so that each copy repeats the same numbers and
    // totals.
    assignPageOfPages(expected);
    handleCopies(expected, 2);

    PageSpool spool;
    makePages(spool);
    ASSERT_TRUE(spool.spooled());
    EXPECT_EQ(spool.pages(), 5);
    // Sending twice shows that the spool can be read again from its start and that numbering
    // leaves the stored pages unchanged.
    for (int round = 0; round < 2; ++round) {
        CountingSink out;
        ASSERT_TRUE(spool.send(out, 2));
        ASSERT_EQ(out.pages.size(), expected.pages.size());
        for (std::size_t i = 0; i < out.pages.size(); ++i) {
            EXPECT_EQ(out.pages[i].number, expected.pages[i].number);
            EXPECT_EQ(out.pages[i].run, expected.pages[i].run);
            EXPECT_EQ(out.pages[i].items, expected.pages[i].items) << "page " << i;
        }
    }
    CountingSink one;
    ASSERT_TRUE(spool.send(one, 1));
    ASSERT_EQ(one.pages.size(), 5u);
    // Index 3 is the first page of the second run and index 2 the last of the first run, so each
    // takes its total from its own run.
    EXPECT_EQ(one.pages[3].text("Page")->text, "Page 1 of 2, 2x");
    EXPECT_EQ(one.pages[2].text("Page")->text, "Page 3 of 3, 3x");

    CountingSink refusing(3);
    EXPECT_FALSE(spool.send(refusing, 2));
    EXPECT_EQ(refusing.pages.size(), 3u);
}

// Only pages that went out whole are noted: a job that failed, or was left
// before its end, delivered nothing.
TEST(NotingSink, NotesThePagesOfAFinishedJobOnly)
{
    class Inner : public PageSink {
    public:
        explicit Inner(int refuseFrom, bool finishes)
            : m_refuseFrom(refuseFrom)
            , m_finishes(finishes)
        {
        }
        // The count goes up before the comparison: with 2, page one passes as 1 < 2 and page two
        // is refused. With 99 the three pages of the test all pass.
        bool accept(Page&&) override { return ++m_pages < m_refuseFrom; }
        bool finish() override { return m_finishes; }

    private:
        int m_refuseFrom;
        bool m_finishes;
        int m_pages = 0;
    };
    struct Case {
        int refuseFrom;  // the page the inner sink refuses
        bool finishes;
        bool finished;  // finish() called
        int noted;  // -1: nothing noted
    };
    const Case cases[] = {
        {99, true, true, 3},
        {99, true, false, -1},  // left before its end
        {99, false, true, -1},  // the job failed at its end
        {2, true, true, -1},  // the second page refused
    };
    for (const auto& c : cases) {
        std::vector<Delivery> noted;
        {
            // The sink sits in a block of its own, so that it is already destroyed when the notes
            // are counted and a note made on destruction would be seen. The page count starts at 0
            // and must come back as the pages accepted.
            NotingSink sink(std::make_unique<Inner>(c.refuseFrom, c.finishes), {"Labels", "Front", {}, 0},
                            [&](Delivery d) { noted.push_back(std::move(d)); });
            for (int i = 0; i < 3; ++i)
                if (!sink.accept(Page{}))
                    break;
            if (c.finished)
                sink.finish();
        }
        ASSERT_EQ(noted.size(), c.noted < 0 ? 0u : 1u) << c.refuseFrom << c.finishes << c.finished;
        if (c.noted >= 0) {
            EXPECT_EQ(noted[0].pages, c.noted);
            EXPECT_EQ(noted[0].document, "Labels");
            EXPECT_EQ(noted[0].printer, "Front");
        }
    }
}

TEST(PageChoice, KindsAndRanges)
{
    using V = std::vector<int>;
    EXPECT_EQ(choosePages(PageChoice::All, "", 3), V({1, 2, 3}));
    // Choosing no pages is a valid, empty answer, while range text that cannot be used gives no
    // value at all.
    EXPECT_EQ(choosePages(PageChoice::None, "", 3), V{});
    EXPECT_EQ(choosePages(PageChoice::Even, "", 5), V({2, 4}));
    EXPECT_EQ(choosePages(PageChoice::Odd, "", 5), V({1, 3, 5}));
    EXPECT_EQ(choosePages(PageChoice::Ranges, "2", 5), V({2}));
    EXPECT_EQ(choosePages(PageChoice::Ranges, " 1-2, 4 ;5", 5), V({1, 2, 4, 5}));
    // With 5 pages, a range that runs past the end, such as 2-9, is refused as a whole and not cut
    // down to 2-5.
    for (const char* bad : {"", "0", "6", "3-2", "a", "1-", "1,,x", "2-9"})
        EXPECT_FALSE(choosePages(PageChoice::Ranges, bad, 5)) << bad;
}

}  // namespace
}  // namespace nr4::pages

namespace nr4::pages {
namespace {

TEST(PaperBins, NamedSourcesToBinNumbersAndBack)
{
    EXPECT_EQ(binForSourceName("Tray1"), 1);
    EXPECT_EQ(binForSourceName("Lower"), 2);
    EXPECT_EQ(binForSourceName("Manual Feed"), 4);
    EXPECT_EQ(binForSourceName("manual-feed"), 4);
    EXPECT_EQ(binForSourceName("Auto"), 265);
    EXPECT_EQ(binForSourceName("Large Capacity"), 11);
    EXPECT_FALSE(binForSourceName("Envelope Feeder 7"));
    // The round trip starts from the number because several spellings lead to one bin, as with the
    // two forms of manual feed above.
    for (int b : {1, 2, 3, 4, 7, 8, 11, 265})
        EXPECT_EQ(binForSourceName(sourceNameForBin(b)), b) << b;
    EXPECT_EQ(sourceNameForBin(99), "");
}

}  // namespace
}  // namespace nr4::pages
