/*
 * Turns payer records into what the list shows, namely column texts and a side panel with address,
 * counts and memo, and settles the current payer when a form opened from the list closes. The
 * display functions only read the record they are given. payerFormClosed instead reads a payer
 * into the file's buffer and passes it to setCurrentPayer, or clears the current payer after a
 * delete.
 */
#include "maintenance/payer_list.h"

#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text original{"Original"};
constexpr Text amended{"Amended", "Modifié"};
constexpr Text cancelled{"Cancelled", "Annulé"};
constexpr Text nameHeading{"Payer name", "Nom - Sommaire"};
constexpr Text identifierHeading{"Identifier", "Code de tri"};
constexpr Text dataTypeHeading = shell::ourFrench("Data Type", "Type de données");
constexpr Text yearHeading = shell::ourFrench("Year", "Année");

constexpr std::size_t lineChars = 35;

bool blank(std::string_view s) { return text::trimRight(s).empty(); }

}  // namespace

// Trailing blanks are dropped before the comparison, so "2 " is amended data.
std::string dataTypeText(Language language, std::string_view code)
{
    const auto c = text::trimRight(code);
    if (c == "1")
        return original.in(language);
    if (c == "2")
        return amended.in(language);
    if (c == "3")
        return cancelled.in(language);
    return {};
}

std::vector<PayerColumn> payerColumns(Language language)
{
    const bool french = language == Language::French;
    std::vector<PayerColumn> columns;
    columns.push_back({nameHeading.in(language), french ? 144 : 154, false,
                       [](const records::Record& r) { return std::string(r.text(store::pyr("SLIPNAME_01"))); }});
    columns.push_back({identifierHeading.in(language), french ? 36 : 40, false,
                       [](const records::Record& r) { return std::string(r.text(store::pyr("USER_ID"))); }});
    if (french)
        return columns;
    // The language is captured by value because the column keeps this function after payerColumns
    // has returned.
    columns.push_back({dataTypeHeading.in(language), 40, false, [language](const records::Record& r) {
                           return dataTypeText(language, r.text(store::pyr("DATAORGAMCXL")));
                       }});
    columns.push_back({yearHeading.in(language), 32, true,
                       [](const records::Record& r) { return std::string(r.text(store::pyr("YEAR"))); }});
    return columns;
}

// Works in two passes: the first fills lines from the top, the second removes the blank ones and
// cuts the rest to length. A name, one street line, Town, ON and A9A 9A9 give three lines, the
// last being "Town  ON  A9A 9A9".
std::array<std::string, 5> payerAddressBlock(const records::Record& payer, records::RecordFile& lookup)
{
    std::array<std::string, 5> lines;
    std::size_t n = 0;
    // At most four lines are filled here, so n ends at 4 or less and the city still has a place in
    // the array.
    for (records::FieldRef field :
         {store::pyr("SLIPNAME_01"), store::pyr("SLIPNAME_02"), store::pyr("SLIPADDR_01"), store::pyr("SLIPADDR_02")}) {
        if (!blank(payer.text(field)))
            lines[n++] = std::string(text::trimRight(payer.text(field)));
    }
    const auto city = text::trimRight(payer.text(store::pyr("SLIPCITY")));
    // n is not advanced, because the province or the country is added relative to this line.
    if (!city.empty())
        lines[n] = std::string(city);
    const auto province = text::trimRight(payer.text(store::pyr("SLIPPROV")));
    if (text::compareFolded(province, store::outsideCode) != 0) {
        lines[n] = std::string(text::trimRight(lines[n])) + "  " + std::string(province) + "  "
            + std::string(text::trimRight(payer.text(store::pyr("SLIPPCODE"))));
    } else {
        std::string country;
        if (lookup.isOpen())
            if (const auto row = store::findById(lookup, payer.number(store::pyr("PDL_SLIPCOUNTRY"))))
                country = std::string(text::trimRight(row->description));
        // The country gets a line of its own while one is left. When both names and both address
        // lines are filled, n is 4 and the country joins the city on the last line.
        if (n < lines.size() - 1)
            lines[++n] = country;
        else
            lines[n] += "  " + country;
    }
    // Blank lines close up; every line fits its 35 characters.
    std::array<std::string, 5> block;
    std::size_t out = 0;
    for (const auto& line : lines) {
        const auto trimmed = text::trimRight(line);
        // Cut after the parts are joined, so a long city can push the postal code out of the 35
        // characters.
        if (!trimmed.empty())
            block[out++] = std::string(text::firstCharacters(trimmed, lineChars));
    }
    return block;
}

PayerPanel payerPanel(const records::Record& payer, records::RecordFile& lookup)
{
    PayerPanel panel;
    panel.address = payerAddressBlock(payer, lookup);
    panel.onFile = std::to_string(payer.number(store::pyr("NUMBERONFILE")));
    panel.withData = std::to_string(payer.number(store::pyr("NUMBERSLIPSNR")));
    panel.memo = std::string(payer.text(store::pyr("MEMO")));
    return panel;
}

// Only a saved insert and a change go on to the read below. A delete returns early, since its
// payer is no longer there to fetch.
void payerFormClosed(shell::Globals& globals, records::RecordFile& payers, PayerListAction action, bool saved,
                     std::int64_t id, Language language, const PayerStatusBar& status)
{
    switch (action) {
    case PayerListAction::Insert:
        if (!saved)
            return;
        break;
    // A change makes its payer current even when it was not saved, so saved is not tested.
    case PayerListAction::Change: break;
    case PayerListAction::Delete:
        if (saved)
            clearCurrentPayer(globals, language, status);
        return;
    }
    // A reference to the file's own buffer: the fetch below fills it, and setCurrentPayer then
    // reads the id, name and type from it.
    auto& r = payers.record();
    r.clear();
    // A payer deleted elsewhere meanwhile cannot become current.
    if (id > 0 && store::fetchPayer(payers, id))
        setCurrentPayer(globals, r, language, status);
}

}  // namespace nr4::maintenance
