/*
 * Writes two comma-separated exports: one row per recipient for a given list of payers, and one
 * row per payer with sums over its recipients. Both open the payer and recipient files, write a
 * heading row, then look up payers by id and walk each one's recipients through the payer key.
 * Rows gather in a CsvFile, which puts the file in place only when finish is called, so a return
 * on failure or cancellation leaves no new export. The outcome carries the row count along with a
 * record failure, an error text or the way the run ended.
 */
#include "interchange/csv_export.h"

#include "platform/files/safe_file.h"

#include "interchange/recipient_columns.h"
#include "platform/records/record_file.h"
#include "platform/text/decimal.h"
#include "platform/ui/ui.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <fstream>
#include <system_error>

namespace nr4::interchange {
namespace {

using records::Result;
using store::FileId;

constexpr shell::Text cannotWriteText{"The file %Value cannot be written.", "Le fichier %Value ne peut être écrit."};
// Same order as the fields in payerRow; nothing else ties a heading to its column.
constexpr shell::Text payerHeadings[] = {{"Identifier", "Code de tri"},
                                         {"Payer name", "Nom du payeur"},
                                         {"NR account number", "Numéro de compte NR"},
                                         {"Data type", "Type de données"},
                                         {"Year", "Année"},
                                         {"Recipients on file", "Bénéficiaires au dossier"},
                                         {"Recipients with NR4 data", "Bénéficiaires avec données NR4"},
                                         {"16 Gross income", "16 Revenu brut"},
                                         {"17 Tax withheld", "17 Impôt retenu"},
                                         {"26 Gross income", "26 Revenu brut"},
                                         {"27 Tax withheld", "27 Impôt retenu"},
                                         {"Total gross income", "Revenu brut total"},
                                         {"Total tax withheld", "Impôt retenu total"}};
// Of the years whose payers hold it.
constexpr shell::Text amendmentNoteHeading{"Amendment note", "Note de modification"};
// Indexed by the payer's type code less one, so the order is fixed by the codes "1" to "3".
constexpr shell::Text dataTypes[] = {{"Original", "Original"}, {"Amended", "Modifié"}, {"Cancelled", "Annulé"}};

// Written through the one safe-save writer: the file appears whole at the end or not at all.
class CsvFile {
public:
    explicit CsvFile(std::filesystem::path file)
        : m_file(std::move(file))
    {
        // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding of accented names. Callers check good() after construction, before building
        // any rows.
        if (m_file.open())
            m_file.write("\xEF\xBB\xBF");
    }
    bool good() const { return m_file.good(); }
    // Joins the fields as they are, so a caller must already have passed any text through
    // csvField.
    void row(const std::vector<std::string>& fields)
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i)
                m_line.push_back(',');
            m_line += fields[i];
        }
        m_line += "\r\n";
        // Despite its name the buffer holds many rows. It is written out once it passes 65536
        // bytes, which keeps memory small without a write for each row.
        if (m_line.size() > (1 << 16)) {
            m_file.write(m_line);
            m_line.clear();
        }
    }
    bool finish(std::string& error, Language language)
    {
        // The rows still in the buffer go out first, then the commit puts the file in place. This
        // must be the last call; on failure the error text names the target file.
        if (!m_file.write(m_line) || !m_file.commit()) {
            error = text::replacePlaceholders(cannotWriteText.in(language), {{"Value", m_file.target().string()}});
            return false;
        }
        return true;
    }

private:
    files::SafeFile m_file;
    std::string m_line;
};

// Goes into a row without csvField, so a negative amount gets no apostrophe in front and stays a
// number for a spreadsheet.
std::string amount(std::int64_t cents) { return text::formatDecimal(cents, 2, false); }

// A payer's recipients on file and slips, and the slips' boxes 16, 17, 26 and 27.
struct PayerSums {
    // Boxes 16, 17, 26 and 27 in that order, matching RecipientSums::boxes, so that indexes 0 and
    // 2 are gross and 1 and 3 are tax.
    std::int64_t boxes[4] = {0, 0, 0, 0};
    std::int64_t onFile = 0;
    std::int64_t slips = 0;
};

// Looks the field positions up once, so that the loop over recipients reads by index rather than
// by name. The same positions serve as the list of fields to read in exportPayers.
struct RecipientSums {
    explicit RecipientSums(const records::FileDef& rdef)
        : printNr(rdef.requiredFieldIndex(store::emp("PRINT_NR")))
        , boxes{
              rdef.requiredFieldIndex(store::emp("BOX16_GROSS")), rdef.requiredFieldIndex(store::emp("BOX17_WITHHELD")),
              rdef.requiredFieldIndex(store::emp("BOX26_GROSS")), rdef.requiredFieldIndex(store::emp("BOX27_WITHHELD"))}
    {
    }

    // Adds up the recipients of the payer.
    Result add(records::RecordFile& recipients, std::int64_t payer, PayerSums& sum) const
    {
        recipients.record().clear();
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), payer);
        Result e = recipients.set(recipients.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
        // The loop ends when a read gives no record. End of file is the normal way out and counts
        // as success below, also for a payer without recipients; any other status goes back to the
        // caller.
        while (e && (e = recipients.next())) {
            ++sum.onFile;
            // A recipient without the slip flag counts as on file but adds neither a slip nor
            // amounts.
            if (recipients.record().number(printNr) == 0)
                continue;
            ++sum.slips;
            for (int i = 0; i < 4; ++i)
                sum.boxes[i] += recipients.record().number(boxes[i]);
        }
        recipients.pause();
        return e.status() == records::Status::EndOfFile ? Result::success() : e;
    }

    int printNr;
    int boxes[4];
};

// The payer's row of the payer export; note is the amendment note's field, or -1.
std::vector<std::string> payerRow(const records::Record& p, int note, const PayerSums& sum, Language language)
{
    const auto& s = sum.boxes;
    const std::string kind(p.text(store::pyr("DATAORGAMCXL")));
    // A type code from "1" to "3" becomes its word: "2" gives index 1, Amended. Any other code, an
    // empty one included, is written as it stands. The last two fields add both income lines,
    // gross and then tax.
    std::vector<std::string> fields
        = {csvField(p.text(store::pyr("USER_ID"))),
           csvField(p.text(store::pyr("SLIPNAME_01"))),
           csvField(p.text(store::pyr("NR_ACCTNUMBER"))),
           kind >= "1" && kind <= "3" ? dataTypes[kind[0] - '1'].in(language) : csvField(kind),
           csvField(p.text(store::pyr("YEAR"))),
           std::to_string(sum.onFile),
           std::to_string(sum.slips),
           amount(s[0]),
           amount(s[1]),
           amount(s[2]),
           amount(s[3]),
           amount(s[0] + s[2]),
           amount(s[1] + s[3])};
    if (note >= 0)
        fields.push_back(csvField(p.text(note)));
    return fields;
}

}  // namespace

// Makes one value fit for a row. With isText, a value starting with a character that a spreadsheet
// could take for a formula gets an apostrophe in front: =A1 becomes '=A1.
std::string csvField(std::string_view value, bool isText)
{
    std::string v(value);
    if (isText && !v.empty() && std::string_view("=+-@\t\r").find(v.front()) != std::string_view::npos)
        v.insert(v.begin(), '\'');
    // Quotes are added only where needed. The semicolon is among the reasons because some regional
    // settings use it as the separator. The apostrophe is already in place, so it ends up inside
    // the quotes.
    if (v.find_first_of(",\"\r\n;") == std::string::npos)
        return v;
    std::string quoted = "\"";
    for (char c : v) {
        // A quote inside the value is doubled, as CSV requires: a "b", c becomes "a ""b"", c".
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// Takes the payers in the order of the list given, and each one's recipients in the order of the
// payer key. Failures in the records go into failure, trouble with the output file into error.
ExportOutcome exportRecipients(store::FileSet& files, const std::vector<std::int64_t>& payerIds,
                               const std::filesystem::path& file, Language language, ui::Progress* progress)
{
    ExportOutcome outcome;
    for (auto id : {FileId::Payer, FileId::Recipient})
        if (auto r = files.open(id); !r) {
            outcome.failure = r;
            return outcome;
        }
    CsvFile out(file);
    if (!out.good()) {
        outcome.error = text::replacePlaceholders(cannotWriteText.in(language), {{"Value", file.string()}});
        return outcome;
    }
    const auto& columns = recipientColumns();
    std::vector<std::string> fields;
    // The payer's columns first, then the recipient's in the table's order.
    fields.push_back(csvField(heading(Column::PayerName, language)));
    fields.push_back(csvField(heading(Column::PayerAccount, language)));
    std::vector<std::pair<Column, int>> recipientFields;
    const auto& def = files.file(FileId::Recipient).def();
    // The fields of the year's records: a later year's add their columns.
    for (const auto& c : columns) {
        // Columns without a recipient field and those the opened file's layout lacks are left out.
        // Heading and field position are added together, so each later row lines up with the
        // heading row.
        if (c.field.empty() || notInLayout(c, def))
            continue;
        fields.push_back(csvField(heading(c.column, language)));
        recipientFields.emplace_back(c.column, def.requiredFieldIndex(c.field));
    }
    out.row(fields);
    auto& payers = files.file(FileId::Payer);
    auto& recipients = files.file(FileId::Recipient);
    for (std::size_t n = 0; n < payerIds.size(); ++n) {
        payers.record().clear();
        if (auto r = store::fetchPayer(payers, payerIds[n]); !r) {
            // A payer no longer on file is passed over and the export goes on; any other failure
            // ends it.
            if (r.status() == records::Status::NotFound)
                continue;
            outcome.failure = r;
            return outcome;
        }
        // Kept as strings of their own, since they are repeated in front of each of this payer's
        // recipients.
        const std::string payerName(payers.record().text(store::pyr("SLIPNAME_01")));
        const std::string account(payers.record().text(store::pyr("NR_ACCTNUMBER")));
        recipients.record().clear();
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), payerIds[n]);
        Result r = recipients.set(def.keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
        while (r && (r = recipients.next())) {
            const auto& e = recipients.record();
            fields.clear();
            fields.push_back(csvField(payerName));
            fields.push_back(csvField(account));
            for (const auto& [column, field] : recipientFields) {
                // Amounts are written as decimals and the language flag as F or E; the remaining
                // columns are text and go through csvField.
                switch (column) {
                case Column::Gross16:
                case Column::Withheld17:
                case Column::Gross26:
                case Column::Withheld27: fields.push_back(amount(e.number(field))); break;
                case Column::Language: fields.push_back(e.number(field) ? "F" : "E"); break;
                default: fields.push_back(csvField(e.text(field))); break;
                }
            }
            out.row(fields);
            ++outcome.rows;
            // Progress and cancellation are looked at once in 256 rows, counted across all payers.
            // The bar moves by payers done, not by rows.
            if (progress && outcome.rows % 256 == 0) {
                progress->setProgress(static_cast<long long>(n), static_cast<long long>(payerIds.size()));
                if (progress->cancelled()) {
                    recipients.pause();
                    outcome.end = ui::RunEnd::Cancelled;
                    return outcome;
                }
            }
        }
        recipients.pause();
        // The loop above stops only on a status that is not success, so end of file is what tells
        // a finished payer from a failed read.
        if (r.status() != records::Status::EndOfFile) {
            outcome.failure = r;
            return outcome;
        }
    }
    outcome.end = out.finish(outcome.error, language) ? ui::RunEnd::Completed : ui::RunEnd::Failed;
    return outcome;
}

// Works in two passes: it gathers the payer ids in KeySumName order, then fetches each payer by id
// and sums its recipients.
ExportOutcome exportPayers(store::FileSet& files, const std::filesystem::path& file, Language language,
                           ui::Progress* progress)
{
    ExportOutcome outcome;
    for (auto id : {FileId::Payer, FileId::Recipient})
        if (auto r = files.open(id); !r) {
            outcome.failure = r;
            return outcome;
        }
    CsvFile out(file);
    if (!out.good()) {
        outcome.error = text::replacePlaceholders(cannotWriteText.in(language), {{"Value", file.string()}});
        return outcome;
    }
    std::vector<std::string> fields;
    for (const auto& h : payerHeadings)
        fields.push_back(csvField(h.in(language)));
    auto& payers = files.file(FileId::Payer);
    // Below zero when this year's layout has no such field. The heading here and the value in
    // payerRow hang on the same index, so both appear or neither does.
    const int note = payers.def().fieldIndex(store::pyrLater("AMENDMENTNOTE"));
    if (note >= 0)
        fields.push_back(csvField(amendmentNoteHeading.in(language)));
    out.row(fields);
    auto& recipients = files.file(FileId::Recipient);
    const RecipientSums sums(recipients.def());
    // Just the slip flag and the four amounts are read, which is all that RecipientSums::add looks
    // at.
    recipients.setReadFields({sums.printNr, sums.boxes[0], sums.boxes[1], sums.boxes[2], sums.boxes[3]});
    Result r = payers.set(payers.def().keyIndex("KeySumName"));
    // Gathering the ids first ends the walk before the same file object is used for fetching by
    // id, and gives the total for the progress bar.
    std::vector<std::int64_t> ids;
    while (r && (r = payers.next()))
        ids.push_back(payers.record().number(store::pyr("AUTOINC")));
    payers.pause();
    if (r.status() != records::Status::EndOfFile) {
        outcome.failure = r;
        return outcome;
    }
    for (std::size_t n = 0; n < ids.size(); ++n) {
        payers.record().clear();
        if (!(r = store::fetchPayer(payers, ids[n])))
            continue;
        PayerSums sum;
        if (Result e = sums.add(recipients, ids[n], sum); !e) {
            outcome.failure = e;
            return outcome;
        }
        out.row(payerRow(payers.record(), note, sum, language));
        ++outcome.rows;
        // Checked after each payer, unlike the recipient export, since one row here can stand for
        // a long walk over recipients.
        if (progress) {
            progress->setProgress(static_cast<long long>(n + 1), static_cast<long long>(ids.size()));
            if (progress->cancelled()) {
                outcome.end = ui::RunEnd::Cancelled;
                return outcome;
            }
        }
    }
    recipients.setReadFields({});
    outcome.end = out.finish(outcome.error, language) ? ui::RunEnd::Completed : ui::RunEnd::Failed;
    return outcome;
}

}  // namespace nr4::interchange
