/*
 * Lays out slips with the longest country names of the lookup source and checks that the caption's
 * box overlaps no other text's box. The names fill every recipient and payer line, for both
 * layouts and four captions, so both address blocks are full. The boxes use the renderer's own
 * text placement and font measures, so the result depends on the fonts Qt finds.
 */
#include "forms/slip_layout.h"
#include "platform/qt/page_renderer.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <fstream>
#include <sstream>

namespace nr4::forms {
namespace {

// The longest country name of the lookup source, in each language.
std::vector<std::string> longestCountryNames()
{
    std::ifstream in(NR4_LOOKUP_SOURCE);
    std::string line, english, french;
    // Compares characters, not bytes: size() of a UTF-8 std::string would count é twice. Only a
    // strictly longer name wins, so the first of equals stays.
    const auto longer = [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).size() > QString::fromStdString(b).size();
    };
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        // The size test comes first, since it guards cells[1] here and cells[3] and cells[4]
        // below.
        if (cells.size() < 5 || cells[1] != "1")
            continue;
        if (longer(cells[3], english))
            english = cells[3];
        if (longer(cells[4], french))
            french = cells[4];
    }
    return {english, french};
}

// Where a text's letters are drawn, in thousandths of an inch.
QRectF inked(const pages::TextItem& item)
{
    const auto placed = qt::placeText(item);
    return {placed.x, static_cast<double>(item.y), qt::textAdvance(item.font, placed.text) * placed.scale,
            qt::fontPixelSize(item.font)};
}

// The amended or cancelled caption stays clear of the recipient's address,
// however long its country line, and of the payer's.
TEST(SlipCaption, TheCaptionNeverTouchesTheAddressBlocks)
{
    const auto countries = longestCountryNames();
    ASSERT_EQ(countries.size(), 2u);
    // A source that could not be opened yields two empty names; this stops the test there.
    ASSERT_GE(countries[1].size(), std::string("Congo, République démocratique").size());
    for (const auto layout : {SlipLayout::ThreePerPage, SlipLayout::RecipientCopy})
        for (const auto& country : countries)
            for (const char* caption : {"AMENDED", "MODIFIÉ", "CANCELLED", "ANNULÉ"}) {
                SCOPED_TRACE(country + " / " + caption);
                SlipValues s;
                s.caption = caption;
                s.countryCode = "COD";
                for (auto& line : s.recipient)
                    line = country;
                for (auto& line : s.payer)
                    line = country;
                auto band = slipBand(layout);
                fillSlip(band, layout, s);
                pages::Page page;
                band.placeOn(page, 0, 0, 0);
                const auto* captionItem = page.text("Caption");
                ASSERT_NE(captionItem, nullptr);
                const auto box = inked(*captionItem);
                int held = 0;
                for (const auto& item : page.items) {
                    const auto* t = std::get_if<pages::TextItem>(&item);
                    // The caption would always intersect itself.
                    if (!t || t->name == "Caption")
                        continue;
                    ++held;
                    EXPECT_FALSE(box.intersects(inked(*t))) << t->name << " \"" << t->text << "\"";
                }
                // Shows that at least twelve other texts were compared, so an empty band cannot
                // pass.
                EXPECT_GE(held, 12);
            }
}

}  // namespace
}  // namespace nr4::forms
