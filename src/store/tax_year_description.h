#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A tax year as the program reads it from its description ("2016.year"): the
// facts of the year, each choosing among the kinds of rule the code holds.
namespace nr4::store {

// The shapes of transmittal record the XML writer knows.
enum class TransmittalShape {
    TransmitterNumber,  // "transmitter-number": trnmtr_nbr, TRNMTR_NM, TRNMTR_ADDR and a schema location
    TransmitterAccount,  // "transmitter-account": TransmitterAccountNumber, TransmitterRepID, no schema location
};

// What an edition of the slip and summary adds to the rules it writes by.
enum class EditionRule {
    AmendmentNote,  // "amendment-note": the summary may carry fileramendmentnote
    OneLetterInitials,  // "one-letter-initials"
    LettersOnlyCurrency,  // "letters-only-currency": crcy_1_cd letters only
    NoEmptyElements,  // "no-empty-elements": an element without a value is left out
    SlipAccountAsSummary,  // "slip-account-as-summary": each slip's nr_acct_nbr equals its summary's
    PostalCodeCharacters,  // "postal-code-characters": letters, digits, blank and hyphen
    CanadianNumber,  // "canadian-number": each slip carries the recipient's Canadian number
};

// What a year's record files hold beyond the earliest layout.
enum class RecordAddition {
    AmendmentNote,  // "amendment-note": the payer's note of an amended return
    SlipIncomeCodes,  // "slip-income-codes": the recipient's own income code and currency per line
    CanadianNumber,  // "canadian-number": the recipient's Canadian number (with slip-income-codes)
};

struct Date {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// A band of the penalty for filing on paper: from this many slips on.
struct PaperPenalty {
    int fromSlips = 0;
    int dollars = 0;
};

// An income code the year holds that the lookup file's list does not, or
// holds with other texts.
struct IncomeCodeText {
    std::string code;  // "86"
    std::string english;
    std::string french;
};

// The element that carries the recipient's Canadian number on a slip.
struct CanadianNumberShape {
    std::string element;  // "CIN"
    std::string after;  // the element it follows
    std::string before;  // the element it precedes
    std::string sinElement;  // SIN, ITN or TTN
    std::string businessNumberElement;
    std::string trustElement;
    std::string noNumber;  // written in sinElement when the recipient has none
    // Each kind's shape: 9 a digit, A a letter ("999999999AA9999").
    std::string sinShape;
    std::string businessNumberShape;
    std::string trustShape;
};


struct TaxYearDescription {
    int year = 0;
    std::string source;  // the description's file name, "2016.year"

    bool workingYear = false;  // offered as the year the program works on
    int nextYear = 0;  // the year a working year's return options also file; 0: none

    std::string payerFileName;  // "NR4P160.TPS"
    std::string recipientFileName;
    std::vector<RecordAddition> fieldsAdded;  // of its payer and recipient files

    std::vector<TransmittalShape> transmittals;  // the shapes it may be written in, the first by default
    TransmittalShape uploadTakes = TransmittalShape::TransmitterAccount;  // the shape the upload takes now
    Date due;
    Date acceptedFrom;  // the first day the upload takes the year's returns; zero when not told

    std::string edition;  // of the slip and summary, "1.16"
    std::vector<EditionRule> rules;
    int amendmentNoteLength = 0;  // with EditionRule::AmendmentNote
    CanadianNumberShape canadianNumber;  // with EditionRule::CanadianNumber

    std::string schemaFolder;  // the authority's package; empty: none obtained
    std::vector<std::string> schemaEntries;

    std::string slipLabel;  // "NR4 (15)"
    std::string summaryLabel;

    int electronicFilingAbove = 0;  // a payer with more slips must file electronically
    std::vector<PaperPenalty> paperPenalties;  // ascending

    std::vector<IncomeCodeText> incomeCodes;

    bool has(EditionRule rule) const;
    bool holds(RecordAddition addition) const;
    // The penalty for filing this many slips on paper; 0 within the threshold.
    int paperPenalty(int slips) const;
};

enum class DescriptionFaultKind {
    Unreadable,  // the file could not be read
    NotKeyValue,  // a line that is neither a comment, a section nor key = value
    UnknownSection,  // not known, or not in place (a Canadian number without its rule)
    UnknownKey,
    DuplicateKey,
    MissingKey,  // subject: the key
    BadValue,  // subject: the key, value: what it holds
    UnknownShape,  // a transmittal shape the code does not know
    UnknownRule,  // an edition rule the code does not know
    OtherYearsFile,  // the file name is not the year it holds
    DuplicateYear,  // subject: the file that described the year first
    SharedFileName,  // subject: the file name, value: the other description
    NextNotDescribed,  // subject: the next year
};

struct DescriptionFault {
    std::string file;
    int line = 0;
    DescriptionFaultKind kind = DescriptionFaultKind::BadValue;
    std::string subject;
    std::string value;
};

// The description read from text, or the faults that refuse it.
using ParsedDescription = std::variant<TaxYearDescription, std::vector<DescriptionFault>>;
ParsedDescription parseTaxYearDescription(std::string_view text, const std::string& fileName);

std::string_view shapeName(TransmittalShape shape);

}  // namespace nr4::store
