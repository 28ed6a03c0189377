/*
 * Picks the transmitter record to open, supplies the form's choice lists and keeps the country in
 * step with the province. The lists come from the lookup file where it yields items, else from
 * built-in texts, and each pairs its items with codes by position. A new record's defaults and a
 * province choice both write the province first and then pass through applyProvinceRule, which
 * reads it back from the record, sets the country it implies and reports whether the country is
 * locked.
 */
#include "maintenance/transmitter_form.h"

#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/transmitter_file.h"

#include <array>
#include <string_view>

namespace nr4::maintenance {
namespace {

// Where one choice list comes from. builtIn is used when the lookup file gives no items; firstCode
// is the code of the first item, and the rest count up from it.
struct ListSource {
    records::FieldRef field;
    std::int64_t topic;
    std::string_view builtIn;
    int firstCode;
};

// In the order of TransmitterList.
constexpr std::array<ListSource, 6> listSources{{
    {store::tra("LANGUAGEISFRENCH"), store::topic::language, "English|French", 0},
    {store::tra("FEDDATATYPE"), store::topic::dataType, "Original|Amended|Cancelled", 1},
    {store::tra("FEDTRANSMITTERTYPE"), store::topic::fedTransmitterType, "Self|Others|Software|Vendor", 1},
    {store::tra("QUEDATATYPE"), store::topic::dataType, "Original|Replacement|Test", 1},
    {store::tra("QUETRANSMITTERTYPE"), store::topic::queTransmitterType, "You|Others|Both", 1},
    {store::tra("QUERELEVESOURCE"), store::topic::queSlipSource, "RevQue|Third party|Kestrin|Combo", 1},
}};

// An empty list gives no items rather than one blank item, which lets transmitterList see that it
// must fall back. A blank between two bars is kept as an item, so later items hold their positions
// and thus their codes.
std::vector<std::string> split(std::string_view list)
{
    std::vector<std::string> items;
    if (list.empty())
        return items;
    for (std::size_t from = 0;;) {
        const auto bar = list.find('|', from);
        items.emplace_back(text::trimRight(list.substr(from, bar == std::string_view::npos ? bar : bar - from)));
        if (bar == std::string_view::npos)
            return items;
        from = bar + 1;
    }
}

// True for a blank province or the outside code, neither of which implies a country.
bool leavesCountryToUser(std::string_view province)
{
    const auto code = text::trimRight(province);
    return code.find_first_not_of(' ') == std::string_view::npos || text::compareFolded(code, store::outsideCode) == 0;
}

}  // namespace

// An empty file is not a failure: result stays good and id keeps its initial value. Other read
// errors are passed on in result.
TransmitterToOpen transmitterToOpen(records::RecordFile& transmitter)
{
    TransmitterToOpen out;
    // File order is the order of the record ids.
    out.result = transmitter.set(transmitter.def().keyIndex("KeyAutoInc"));
    if (out.result) {
        const auto read = transmitter.next();
        if (read)
            out.id = transmitter.record().number(store::tra("AUTOINC"));
        else if (read.status() != records::Status::EndOfFile)
            out.result = read;
    }
    transmitter.pause();
    return out;
}

namespace {

// Each kind's shape in words, in the order of store::accountKinds.
constexpr shell::Text kindShapes[] = {
    {"3 letters, 6 digits", "3 lettres, 6 chiffres"},
    {"1 letter, 8 digits", "1 lettre, 8 chiffres"},
    {"9 digits, 2 letters, 4 digits", "9 chiffres, 2 lettres, 4 chiffres"},
    {"9 digits", "9 chiffres"},
};
// Catches a kind added on one side only; the order of the two tables still has to be matched by
// hand.
static_assert(std::size(kindShapes) == std::size(store::accountKinds));

}  // namespace

ChoiceList loginKindList(Language language)
{
    ChoiceList out;
    out.field = store::tra("LOGINKIND");
    // A blank first item with a blank code stands for no kind, so accountKinds[i] is item i + 1.
    out.items.emplace_back();
    out.codes.emplace_back();
    for (const auto& kind : store::accountKinds) {
        out.items.emplace_back(language == Language::French ? kind.french : kind.english);
        out.codes.emplace_back(kind.code);
    }
    return out;
}

std::string loginAccountPattern(std::string_view kindCode, Language language)
{
    const auto* kind = store::accountKindOf(kindCode);
    if (!kind)
        return {};
    // kind points into accountKinds, so its distance from the start is also the index of its
    // shape.
    const auto i = static_cast<std::size_t>(kind - store::accountKinds);
    return std::string(kind->pattern) + ": " + kindShapes[i].in(language);
}

ChoiceList transmitterList(TransmitterList list, records::RecordFile& lookup)
{
    const auto& source = listSources[static_cast<std::size_t>(list)];
    ChoiceList out;
    out.field = source.field;
    if (lookup.isOpen())
        out.items = split(store::loadTopicList(lookup, source.topic));
    if (out.items.empty())
        out.items = split(source.builtIn);
    // Codes follow position: with firstCode 1 the third item gets "3", with 0 the second gets "1".
    // Reordering a list therefore changes what stored codes mean.
    for (std::size_t i = 0; i < out.items.size(); ++i)
        out.codes.push_back(std::to_string(static_cast<int>(i) + source.firstCode));
    return out;
}

TransmitterForm::TransmitterForm(records::RecordFile& transmitter, records::RecordFile& lookup)
    : m_transmitter(transmitter)
    , m_lookup(lookup)
{
}

CountryState TransmitterForm::setNewRecordDefaults(const shell::GlobalValues& globals)
{
    auto& rec = record();
    rec.setText(store::tra("PROV"), globals.defaultProv);
    rec.setNumber(store::tra("PDL_PROV"), globals.defaultProvPDL);
    // Without the lookup file the preferences' country, derived from the same
    // province, is the best guess.
    return applyProvinceRule(globals.defaultCountryPDL);
}

CountryState TransmitterForm::setProvince(const std::string& code, std::int64_t rowId)
{
    auto& rec = record();
    rec.setText(store::tra("PROV"), code);
    rec.setNumber(store::tra("PDL_PROV"), rowId);
    // With 0 there is no fallback: while the lookup file is closed, the country stays as it was.
    return applyProvinceRule(0);
}

void TransmitterForm::setCountry(std::int64_t rowId) { record().setNumber(store::tra("PDL_COUNTRY"), rowId); }

bool TransmitterForm::countryLocked() { return !leavesCountryToUser(record().text(store::tra("PROV"))); }

// Locking depends on the province alone, even when no country could be found for it.
// fallbackCountry counts only while the lookup file is closed; an open one without a matching row
// leaves the country unchanged.
CountryState TransmitterForm::applyProvinceRule(std::int64_t fallbackCountry)
{
    auto& rec = record();
    const std::string province(rec.text(store::tra("PROV")));
    CountryState state;
    state.locked = !leavesCountryToUser(province);
    if (state.locked) {
        if (m_lookup.isOpen()) {
            if (const auto country = store::impliedCountryRow(m_lookup, province))
                rec.setNumber(store::tra("PDL_COUNTRY"), country->id);
        } else if (fallbackCountry > 0) {
            rec.setNumber(store::tra("PDL_COUNTRY"), fallbackCountry);
        }
    }
    // Read back from the record, so the caller gets the country in force whether or not it was
    // just set.
    state.rowId = rec.number(store::tra("PDL_COUNTRY"));
    return state;
}

}  // namespace nr4::maintenance
