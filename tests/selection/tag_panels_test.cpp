/*
 * Checks how payer and recipient records become the address lines and box texts of the tagging
 * panels. Both tests build a record in memory from the file definition, without opening a file,
 * and pass in a small function that turns a country id into a name.
 */
#include "selection/tag_panels.h"

#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

namespace nr4::selection {
namespace {

using Values = std::vector<std::pair<const char*, const char*>>;

// A field that cannot be set is named in the failure message, and the remaining fields are still
// tried.
records::Record payer(const Values& values)
{
    records::Record r(store::payerDef());
    for (const auto& [f, v] : values)
        EXPECT_TRUE(r.setText(f, v)) << f;
    return r;
}

TEST(PayerBlock, CompactsLinesAsTheSlipsDo)
{
    // Knows just id 77, so the cases that leave the country at 0 get an empty description.
    const auto describe = [](std::int64_t id) { return id == 77 ? std::string("France") : std::string(); };
    struct Case {
        const char* name;
        Values values;
        AddressBlock block;
        std::int64_t country = 0;
    };
    // The block has six lines. Seven fields fill it, as city and province share a line; with four
    // or three lines of text the block starts on its second line and the blanks go around it.
    // Abroad the province ZZ is dropped, the postal code joins the city and the country takes a
    // line of its own.
    const Case cases[] = {
        {"full Canadian",
         {{"SLIPNAME_01", "Acme"},
          {"SLIPNAME_02", "Division"},
          {"SLIPADDR_01", "1 Main"},
          {"SLIPADDR_02", "Suite 2"},
          {"SLIPCITY", "Toronto"},
          {"SLIPPROV", "ON"},
          {"SLIPPCODE", "M5H 2N2"}},
         {"Acme", "Division", "1 Main", "Suite 2", "Toronto,  ON", "M5H 2N2"}},
        {"gaps close up",
         {{"SLIPNAME_01", "Acme"},
          {"SLIPADDR_01", "1 Main"},
          {"SLIPCITY", "Toronto"},
          {"SLIPPROV", "ON"},
          {"SLIPPCODE", "M5H 2N2"}},
         {"", "Acme", "1 Main", "Toronto,  ON", "M5H 2N2", ""}},
        {"outside Canada and the United States",
         {{"SLIPNAME_01", "Lefèvre SA"}, {"SLIPCITY", "Paris"}, {"SLIPPROV", "ZZ"}, {"SLIPPCODE", "75008"}},
         {"", "Lefèvre SA", "Paris,  75008", "France", "", ""},
         77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = payer(c.values);
        p.setNumber(store::pyr("PDL_SLIPCOUNTRY"), c.country);
        EXPECT_EQ(payerBlock(p, describe), c.block);
    }
}

TEST(RecipientPanel, NameAddressAndBoxesInTheWindowLanguage)
{
    // The amounts are in hundredths: 123456 becomes 1 234,56 in French, with a no-break space and
    // a comma. Unlike the payer block, this address puts a foreign postal code before the city.
    // Boxes left unset show as empty text, and the box texts share their index with the labels, so
    // index 2 is box 18 and index 4 is box 27.
    records::Record r(store::recipientDef());
    r.setText(store::emp("NAME_01"), "Müller, Hans");
    r.setText(store::emp("ADDR_01"), "Maximilianstraße 4");
    r.setText(store::emp("CITY"), "München");
    r.setText(store::emp("PROV"), "ZZ");
    r.setText(store::emp("PCODE"), "80331");
    r.setNumber(store::emp("PDL_COUNTRY"), 61);
    r.setNumber(store::emp("BOX16_GROSS"), 123456);
    r.setNumber(store::emp("BOX17_WITHHELD"), 30864);
    r.setText(store::emp("BOX28_EXEMPTCODE"), "I");
    const auto panel = recipientPanel(r, Language::French, [](std::int64_t id) { return id == 61 ? "Allemagne" : ""; });
    EXPECT_EQ(panel.address,
              (std::vector<std::string>{"Müller, Hans", "Maximilianstraße 4", "80331  München", "Allemagne"}));
    EXPECT_EQ(panel.boxes[0], "1\u00a0234,56");
    EXPECT_EQ(panel.boxes[1], "308,64");
    EXPECT_EQ(panel.boxes[2], "");
    EXPECT_EQ(panel.boxes[3], "");
    EXPECT_EQ(panel.boxes[5], "I");
    EXPECT_EQ(boxLabels(Language::English)[4], "27 Tax withheld");
    EXPECT_EQ(boxLabels(Language::French)[2], "18 Code d'exemption");
}

}  // namespace
}  // namespace nr4::selection
