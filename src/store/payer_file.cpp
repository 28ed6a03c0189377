/*
 * Builds the record layouts of the payer files and hands out references to them. One builder,
 * payerDeclaration, turns a label, a prefix, a field list and a choice of rules into a
 * declaration. The three plain definitions are made on first use; payerLayout returns one of them
 * or a layout of its own for a year and handle, which it caches behind a mutex. Definitions, and
 * the year texts their defaults view, stay in place until the program ends.
 */
#include "store/payer_file.h"

#include "store/field_checks.h"
#include "store/lookup_file.h"
#include "store/tax_year.h"

#include <map>
#include <memory>
#include <mutex>

namespace nr4::store {
namespace {

using namespace records;

// The year of new payers of the earliest layout: the working year when it is
// first opened. The defaults keep a view of it.
const std::string& earliestLayoutYear()
{
    // Set once, so a later change of the working year does not alter it; payerLayout compares
    // years with this text to see whether payerDef will do.
    static const std::string year = TaxYear::current().text();
    return year;
}

// The field list must be payerFields itself or an array that begins with the same fields, because
// the size loop counts only what follows them.
FileDeclaration payerDeclaration(std::string_view label, std::string_view prefix, bool withRules,
                                 std::span<const FieldDef> fields = payerFields, std::string_view defaultYear = {})
{
    FileDeclaration declaration;
    declaration.label = label;
    declaration.prefix = prefix;
    declaration.fields = fields;
    if (fields.data() != payerFields)
        declaration.extends = payerFields;
    // 600 bytes are the fields of payerFields alone. The amendment note adds its 2000, which makes
    // 2600.
    declaration.recordSize = 600;
    for (std::size_t i = std::size(payerFields); i < fields.size(); ++i)
        declaration.recordSize += fields[i].size;
    declaration.groups = {
        {"SLIP_NAME", "SLIPNAME_01", "SLIPCOUNTRY_CODE"},    {"SLIP_MISC", "YEAR", "MEMO"},
        {"FED_SUMMARY", "ISESTATEORTRUST", "REMITTERTYPE"},  {"SUMMARY_CERTIFICATION", "T1013_CONSENT", "CERTIFYTITLE"},
        {"PDLOOKUPVALUES", "PDL_SLIPPROV", "PDL_INCCODE02"},
    };
    declaration.keys = {
        {"KeyAutoInc", {"AUTOINC"}, true, true, true},
        {"KeySumName", {"SLIPNAME_01", "AUTOINC"}, false},
        {"KeyUser", {"USER_ID", "AUTOINC"}, false},
    };
    if (withRules) {
        // The defaults keep views of their texts.
        if (defaultYear.empty())
            defaultYear = earliestLayoutYear();
        // A defaultYear passed in must outlive the layout. Each PDL_ default is the lookup row of
        // a code set as text above it, so change the two together: SLIPPROV "BC" goes with
        // provinceBC.
        declaration.defaults = {
            {"DATAORGAMCXL", "1"},
            {"SLIPPROV", "BC"},
            {"SLIPCOUNTRY_CODE", "CAN"},
            {"YEAR", defaultYear},
            {"INCCODE01", "00"},
            {"INCCODE02", "00"},
            {"CURRENCYCODE01", "CAD"},
            {"CURRENCYCODE02", "CAD"},
            {"FILINGMETHOD", "1"},
            {"SUMMARYTYPE", "0"},
            {"REMITTERTYPE", "1"},
            {"T1013_CONSENT", "2"},
            {"CONTACTDEFAULT", {}, 1},
            {"CERTIFYDATE", {}, 1},
            {"CERTIFYDEFAULT", {}, 1},
            {"PDL_SLIPPROV", {}, lookupRow::provinceBC},
            {"PDL_SLIPCOUNTRY", {}, lookupRow::countryCAN},
            {"PDL_CURRENCY01", {}, lookupRow::currencyCAD},
            {"PDL_CURRENCY02", {}, lookupRow::currencyCAD},
            {"PDL_INCCODE01", {}, lookupRow::incomeCode00},
            {"PDL_INCCODE02", {}, lookupRow::incomeCode00},
        };
        declaration.checks
            = {required(pyr("SLIPNAME_01")),
               oneOf(pyr("REMITTERTYPE"), "]1[]2[", "1=Payer, 2=Disbursing agent", "'Payer','Disbursing agent'")};
    }
    return declaration;
}

}  // namespace

const FileDef& payerDef()
{
    static const FileDef def(payerDeclaration("Payer", "PYR", true));
    return def;
}

const FileDef& payer2Def()
{
    static const FileDef def(payerDeclaration("Payer2", "PYR2", false));
    return def;
}

const FileDef& payer2015Def()
{
    static const FileDef def(payerDeclaration("Payer2015", "P150", true));
    return def;
}

// Without a note, only the first handle depends on the year, through the default of YEAR. If the
// earliest year is 2016, the first handle gets payerDef for 2016 and a layout of its own for 2017,
// while the second handle gets payer2Def for both.
const FileDef& payerLayout(Handle handle, const TaxYearDescription& year)
{
    const bool note = year.holds(RecordAddition::AmendmentNote);
    if (!note && (handle != Handle::First || std::to_string(year.year) == earliestLayoutYear()))
        return handle == Handle::First ? payerDef() : handle == Handle::Second ? payer2Def() : payer2015Def();
    // One layout a year and handle, made once and kept: records point at it.
    static std::mutex made;
    static std::map<std::pair<int, Handle>, std::unique_ptr<FileDef>> layouts;
    static std::map<int, std::string> years;
    // The lock covers lookup and building, so two threads cannot make the same layout twice. The
    // returned reference outlasts the lock because a map entry never moves when others are added.
    const std::lock_guard lock(made);
    auto& layout = layouts[{year.year, handle}];
    if (!layout) {
        // If another handle of the year came first, emplace keeps the text already there, and the
        // views of it stay valid.
        const auto& yearText = years.emplace(year.year, std::to_string(year.year)).first->second;
        // This passes payerFields itself, not a copy, since payerDeclaration recognises an
        // extended list by its address.
        const std::span<const FieldDef> fields
            = note ? std::span<const FieldDef>(payerAmendmentNoteFields) : std::span<const FieldDef>(payerFields);
        switch (handle) {
        case Handle::First:
            layout = std::make_unique<FileDef>(payerDeclaration("Payer", "PYR", true, fields, yearText));
            break;
        case Handle::Second:
            layout = std::make_unique<FileDef>(payerDeclaration("Payer2", "PYR2", false, fields));
            break;
        case Handle::Previous:
            layout = std::make_unique<FileDef>(payerDeclaration("Payer2015", "P150", true, fields, yearText));
            break;
        }
    }
    return *layout;
}

// The key is looked up in the handle's own definition, so this works with any of the payer
// layouts. The id goes into the buffer before the read, so whatever AUTOINC the buffer held is
// lost even when no payer is found.
records::Result fetchPayer(records::RecordFile& payers, std::int64_t id)
{
    payers.record().setNumber(pyr("AUTOINC"), id);
    return payers.fetch(payers.def().keyIndex("KeyAutoInc"));
}

}  // namespace nr4::store
