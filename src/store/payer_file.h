#pragma once

#include "platform/records/file_def.h"
#include "platform/records/record_file.h"
#include "store/tax_year_description.h"

#include <array>
#include <string_view>

namespace nr4::store {

// The payers (filers) of the return, "PYR:"; the second handle "PYR2:" (no
// defaults or checks of its own) and last year's payers "P150:" share the layout.
const records::FileDef& payerDef();
const records::FileDef& payer2Def();
const records::FileDef& payer2015Def();

// The handles a data directory's payer and recipient files are opened by:
// the file itself (PYR:, EMP:), the second handle (PYR2:, EMP2:) and the
// previous year's (P150:, C150:).
enum class Handle { First, Second, Previous };

// The payer layout of a year's files for a handle: the earliest one above
// unless the year's files add fields; the first handle's new payers are of
// that year.
const records::FileDef& payerLayout(Handle handle, const TaxYearDescription& year);

// The summary's amounts (box 82, NR601 and NR602): like the slips' amounts
// they have no sign, and a negative one is refused where it is typed.
inline constexpr std::string_view payerSummaryAmounts[] = {"TAXREMITTANCES", "GROSSNR601_602", "TAXNR601_602"};
// Of the record and file message table: "The amount of %Field cannot be negative".
inline constexpr int negativeAmountMessage = 110;

// The fields of the layout in storage order.
inline constexpr records::FieldDef payerFields[] = {
    records::longField("AUTOINC"),
    records::textField("USER_ID", 8),
    records::textField("DATAORGAMCXL", 1),
    records::textField("SLIPNAME_01", 30),
    records::textField("SLIPNAME_02", 30),
    records::textField("SLIPADDR_01", 30),
    records::textField("SLIPADDR_02", 30),
    records::textField("SLIPCITY", 26),
    records::textField("SLIPPCODE", 10),
    records::textField("SLIPPROV", 2),
    records::textField("SLIPCOUNTRY_CODE", 4),
    records::textField("YEAR", 4),
    records::dateField("PERIODENDDATE"),
    records::textField("INCCODE01", 2),
    records::textField("INCCODE02", 2),
    records::textField("CURRENCYCODE01", 4),
    records::textField("CURRENCYCODE02", 4),
    records::shortField("NUMBERONFILE"),
    records::shortField("NUMBERSLIPSNR"),
    records::textField("MEMO", 255),
    records::byteField("ISESTATEORTRUST"),
    records::textField("NR_ACCTNUMBER", 15),
    records::decimalField("TAXREMITTANCES", 11, 2),
    records::decimalField("GROSSNR601_602", 11, 2),
    records::decimalField("TAXNR601_602", 11, 2),
    records::byteField("LANGUAGEISFRENCH"),
    records::textField("FILINGMETHOD", 1),
    records::textField("SUMMARYTYPE", 1),
    records::textField("REMITTERTYPE", 1),
    records::textField("T1013_CONSENT", 1),
    records::textField("FILERNAME_03", 30),
    records::byteField("CONTACTDEFAULT"),
    records::textField("CONTACTNAME", 22),
    records::decimalField("CONTACTPHONE", 11, 0),
    records::byteField("CERTIFYDATE"),
    records::byteField("CERTIFYDEFAULT"),
    records::textField("CERTIFYTITLE", 22),
    records::longField("PDL_SLIPPROV"),
    records::longField("PDL_SLIPCOUNTRY"),
    records::longField("PDL_CURRENCY01"),
    records::longField("PDL_CURRENCY02"),
    records::longField("PDL_INCCODE01"),
    records::longField("PDL_INCCODE02"),
};

// A field of the layout by its declared name (PYR:NAME), checked while compiling.
consteval records::FieldRef pyr(std::string_view name) { return records::fieldOf(payerFields, name); }

// Reads the payer with this id into the handle's buffer (Status::NotFound when
// there is none), by the key every file of payers numbers them with.
records::Result fetchPayer(records::RecordFile& payers, std::int64_t id);

// What the payer files of a year whose summary may carry an amendment note
// add: the note of an amended return, as long as the edition's longest.
inline constexpr std::array<records::FieldDef, 1> amendmentNoteFields = {
    records::addedLater(records::textField("AMENDMENTNOTE", 2000)),
};
inline constexpr auto payerAmendmentNoteFields = records::followedBy(payerFields, amendmentNoteFields);

// The payer layouts of those years (see payerLayout) keep the index of each field of payerFields.

// A field only the later layout holds (PYR:AMENDMENTNOTE), checked while compiling.
consteval records::FieldRef pyrLater(std::string_view name) { return records::fieldOf(payerAmendmentNoteFields, name); }

}  // namespace nr4::store
