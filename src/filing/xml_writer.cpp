/*
 * Converts a work file of fixed-length records into one XML Submission, a record at a time.
 * writeXmlReturn checks the file's size, then passes each record to Writer, which recognizes it by
 * its first three bytes and writes its elements through XmlFile, whose buffer goes on to a
 * SafeFile. The order of records carries the structure: the transmitter comes first, the first
 * slip opens a Return, and the summary closes it. Tags and state such as the account, the notes
 * and the open Return therefore span several calls. A false result from Writer::record ends the
 * run before commit, so a half-written element never reaches the finished file.
 */
#include "filing/xml_writer.h"

#include "platform/text/windows1252.h"
#include "platform/files/safe_file.h"
#include "filing/filing_texts.h"
#include "filing/work_record_layouts.h"
#include "store/transmitter_file.h"
#include "store/year_records.h"

#include "store/field_checks.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;
using shell::Text;

// These four are consteval, so a field name is looked up during compilation: it must be a
// constant, and no search by name is left to do for each record.
consteval WorkField rct(std::string_view name) { return workField(layouts::transmitterFields, name); }
consteval WorkField slip(std::string_view name) { return workField(layouts::slipFields, name); }
consteval WorkField sums(std::string_view name) { return workField(layouts::summaryFields, name); }
consteval WorkField note(std::string_view name) { return workField(layouts::noteFields, name); }

constexpr Text nothingToFileText{
    "No selected payer has a slip to file, so no XML file was written.|A return without slips cannot be filed.",
    "Aucun payeur choisi n'a de feuillet à produire; aucun fichier XML n'a été écrit.|Une déclaration sans feuillet ne peut être produite."};
// The words after the percent signs are the keys that writeXmlReturn passes to stop, here File and
// ErrorText. Both languages and the calls have to keep the same names.
constexpr Text unreadableText{
    "The work file %File could not be read (%ErrorText).|No XML file was written.",
    "Le fichier de travail %File n'a pu être lu (%ErrorText).|Aucun fichier XML n'a été écrit."};
constexpr Text damagedText{
    "The work file %File is damaged at record %Number.|No XML file was written; make the return again.",
    "Le fichier de travail %File est endommagé à l'enregistrement %Number.|Aucun fichier XML n'a été écrit; refaites la déclaration."};
constexpr Text unwritableText{"The XML file %File could not be written (%ErrorText).|No XML file was written.",
                              "Le fichier XML %File n'a pu être écrit (%ErrorText).|Aucun fichier XML n'a été écrit."};

constexpr std::string_view loginAccountHeaderLines[] = {
    R"(<?xml version="1.0" encoding="Windows-1252"?>)",
    R"(<Submission xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)",
};

// The Submission start tag runs over the last two lines and is closed only by the third, so both
// must be written, in this order.
constexpr std::string_view headerLines[] = {
    R"(<?xml version="1.0" encoding="Windows-1252"?>)",
    R"(<Submission xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
    R"(xsi:noNamespaceSchemaLocation="layout-topologie.xsd">)",
};

// A letter of Windows-1252, the work file's bytes: what the schema's \p{L} takes.
bool letter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // In Windows-1252 everything from 0xC0 up is a letter except the multiplication sign at 0xD7
    // and the division sign at 0xF7.
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA: return true;
    default: return false;
    }
}
bool lettersOnly(std::string_view s, std::size_t count)
{
    // The length must match exactly, so a blank or shorter value fails as well as a longer one.
    // The cast matters where char is signed: an accented letter would otherwise reach letter() by
    // way of a negative number.
    return s.size() == count
        && std::all_of(s.begin(), s.end(), [](char c) { return letter(static_cast<unsigned char>(c)); });
}
bool oneLetter(std::string_view s) { return lettersOnly(s, 1); }
bool threeLetters(std::string_view s) { return lettersOnly(s, 3); }

// The test for empty is needed because find_first_not_of also gives npos for an empty string.
bool allZeros(std::string_view s) { return !s.empty() && s.find_first_not_of('0') == std::string_view::npos; }

// A stream can fail without setting errno; the general wording then takes the place of a message
// for error 0, which would read like success.
std::string errnoText() { return errno ? std::generic_category().message(errno) : std::string("input/output error"); }

// The Submission's lines, written to a temporary file that replaces the
// XML file (an earlier run's included) only when it is finished.
class XmlFile {
public:
    explicit XmlFile(fs::path target)
        : m_file(std::move(target))
    {
    }
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    bool open()
    {
        // The buffer is flushed only after a line has taken it to 1 MiB or beyond. The extra 4096
        // bytes let that last line fit without a reallocation; a longer one merely makes the
        // string grow.
        m_buffer.reserve((1u << 20) + 4096);
        return m_file.open();
    }
    bool good() const { return m_file.good(); }
    const std::string& error() const { return m_file.error(); }

    // A line without indentation or escaping, left out when blank.
    void raw(std::string_view text)
    {
        if (!text::trimRight(text).empty())
            line(0, text);
    }
    // Takes finished markup: unlike element, it escapes nothing, so no text from a record may be
    // passed here unescaped.
    void line(int level, std::string_view text);
    void open(int level, std::string_view name) { tag(level, "<", name, ">"); }
    void close(int level, std::string_view name) { tag(level, "</", name, ">"); }

    // An optional element goes when its value is blank or all zeros; a
    // required one is written even empty, unless the edition takes no
    // element without a value (the check before filing refuses such a return).
    void element(int level, std::string_view name, std::string_view value, bool required)
    {
        // Trimming comes first so that a field of blanks counts as empty in both tests below. With
        // required false, "000" is dropped like a blank, while "0.00" would stay because of its
        // point.
        value = text::trimRight(value);
        if (!required && (value.empty() || allZeros(value)))
            return;
        if (value.empty() && m_noEmptyElements)
            return;
        // This is the first element with something to write inside a container that openFilled
        // held back, so the container's start tag has to go out before it. The tests above have
        // already returned for elements that are left out, so those never open it.
        if (!m_pending.empty()) {
            open(m_pendingLevel, m_pending);
            m_pending = {};
        }
        m_buffer.append(static_cast<std::size_t>(level), ' ');
        m_buffer += '<';
        m_buffer += name;
        m_buffer += '>';
        // The value has no trailing blank, so neither has its escaped form.
        appendEscaped(value);
        m_buffer += "</";
        m_buffer += name;
        m_buffer += ">\r\n";
        flushIfFull();
    }
    void amount(int level, std::string_view name, std::int64_t cents, bool required)
    {
        if (cents == 0 && !required)
            return;
        // Zero has been dealt with above, so the element is passed on as required. A required zero
        // is written as 0.00.
        element(level, name, formatAmount(cents), true);
    }

    void leaveOutEmptyElements() { m_noEmptyElements = true; }
    // A container opened only with its first element, and closed only when
    // opened, where the edition takes no element without a value.
    void openFilled(int level, std::string_view name)
    {
        // Without the rule the start tag is written at once, and m_pending stays empty, which
        // closeFilled relies on.
        if (!m_noEmptyElements)
            return open(level, name);
        // There is room for one held-back container only, so containers opened this way must not
        // be nested. The name is kept as a view and has to live until closeFilled; the callers
        // pass literals.
        m_pendingLevel = level;
        m_pending = name;
    }
    void closeFilled(int level, std::string_view name)
    {
        // An empty m_pending means the start tag was written, either at once or by the first
        // element, so an end tag is due. Otherwise nothing was written inside and the container
        // vanishes without trace.
        if (m_pending.empty())
            close(level, name);
        m_pending = {};
    }

    bool commit()
    {
        // The buffer usually still holds the end of the document, so it must be written before the
        // temporary file takes the final name.
        flush();
        return m_file.commit();
    }

private:
    // What escapeXml gives, appended without a string of its own.
    void appendEscaped(std::string_view value)
    {
        // start marks the first byte not yet copied, so plain stretches are appended whole. For
        // "A&B" the loop stops at index 1, appends "A" and the entity, sets start to 2, and the
        // append after the loop adds "B". The replacements must stay the same as those in
        // escapeXml.
        std::size_t start = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            std::string_view entity;
            switch (value[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '"': entity = "&quot;"; break;
            case '>': entity = "&gt;"; break;
            case '\'': entity = "&apos;"; break;
            // This continues the for loop, not the switch: an ordinary byte stays in the stretch
            // to be copied later. Bytes above 0x7F pass unchanged, which fits the Windows-1252
            // encoding declared in the header.
            default: continue;
            }
            m_buffer.append(value.data() + start, i - start);
            m_buffer += entity;
            start = i + 1;
        }
        m_buffer.append(value.data() + start, value.size() - start);
    }
    void tag(int level, std::string_view open, std::string_view name, std::string_view end)
    {
        m_buffer.append(static_cast<std::size_t>(level), ' ');
        m_buffer += open;
        m_buffer += name;
        m_buffer += end;
        m_buffer += "\r\n";
        flushIfFull();
    }
    // The document goes out in large writes, not a line at a time.
    void flushIfFull()
    {
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        // A failed write is not reported here. writeXmlReturn asks good() after each record, so
        // the failure shows at the record whose lines filled the buffer, or else at commit.
        m_file.write(m_buffer);
        m_buffer.clear();
    }

    files::SafeFile m_file;
    std::string m_buffer;
    bool m_noEmptyElements = false;
    std::string_view m_pending;  // the container openFilled holds back
    int m_pendingLevel = 0;
};

// Indented by level blanks; nothing is cut, since a cut line or value would
// leave the document ill-formed.
void XmlFile::line(int level, std::string_view text)
{
    m_buffer.append(static_cast<std::size_t>(level), ' ');
    m_buffer += text::trimRight(text);
    m_buffer += "\r\n";
    flushIfFull();
}

// Gives the digit of a one-character field and 0 for anything else. slipRecord treats 0 like 1, so
// an unreadable type is written with a single personal name.
int recipientType(std::string_view field)
{
    return field.size() == 1 && field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : 0;
}

// Gives the local part only, as the area code has its own element: "6135550123" becomes
// "555-0123". The field must be at least six characters wide, since substr throws when it starts
// beyond the end.
std::string phoneNumber(std::string_view phone)
{
    return std::string(phone.substr(3, 3)) + "-" + std::string(phone.substr(6, 4));
}

// Keeps the place in the document between records: before the transmitter, between returns, or
// inside a return. It holds references to the output and, for the Canadian number, to the year's
// rules, so both must outlive it.
class Writer {
public:
    Writer(XmlFile& out, std::string reference, const store::TaxYearDescription* rules, Transmittal shape,
           TransmitterLogin login)
        : m_out(out)
        , m_reference(std::move(reference))
        , m_accountAsSummary(rules && rules->has(store::EditionRule::SlipAccountAsSummary))
        , m_oneLetterInitials(rules && rules->has(store::EditionRule::OneLetterInitials))
        , m_lettersOnlyCurrency(rules && rules->has(store::EditionRule::LettersOnlyCurrency))
        , m_postalCharacters(rules && rules->has(store::EditionRule::PostalCodeCharacters))
        , m_amendmentNote(rules && rules->has(store::EditionRule::AmendmentNote))
        , m_canadianNumber(rules && rules->has(store::EditionRule::CanadianNumber) ? &rules->canadianNumber : nullptr)
        , m_shape(shape)
        , m_login(std::move(login))
    {
        // Has to be set before the first element is written, because openFilled and element
        // consult it on each call.
        if (rules && rules->has(store::EditionRule::NoEmptyElements))
            m_out.leaveOutEmptyElements();
    }

    // False when the record does not belong where it stands in the file.
    bool record(std::string_view bytes);
    // A file that ends after a slip or note but before the summary is not finished: its Return and
    // NR4 tags are still open.
    bool finished() const { return m_seenTransmitter && !m_returnOpen; }
    int returns() const { return m_returns; }
    std::int64_t slips() const { return m_slips; }

private:
    void transmitter(const WorkRecord& r);
    void loginAccountTransmitter(const WorkRecord& r);
    void contact(const WorkRecord& r);
    bool slipRecord(const WorkRecord& r);
    bool summaryRecord(const WorkRecord& r);
    void canadianNumberAt(const WorkRecord& r, std::string_view next);

    // An optional value the edition refuses is left out: the check before
    // filing has told it, and one such value would refuse the whole return.
    static std::string_view taken(bool rule, std::string_view value, bool (*fits)(std::string_view))
    {
        // Returns a view into the record, or an empty one that makes element drop the optional
        // item. With the one-letter rule on, "J" is kept but "J." has two characters and is left
        // out; with the rule off both pass. A blank value skips the check.
        value = text::trimRight(value);
        return !rule || value.empty() || fits(value) ? value : std::string_view();
    }

    XmlFile& m_out;
    std::string m_reference;
    const bool m_accountAsSummary;
    const bool m_oneLetterInitials;
    const bool m_lettersOnlyCurrency;
    const bool m_postalCharacters;
    const bool m_amendmentNote;
    // Where the slips carry the recipient's Canadian number: its element and place.
    const store::CanadianNumberShape* m_canadianNumber;
    bool m_canadianNumberDue = false;  // of the slip being written
    // A view of the literal names slipRecord passes, never of record bytes, so it stays valid from
    // one item to the next.
    std::string_view m_lastSlipItem;  // the slip's item before the next one
    std::string m_note;  // the note records of the return so far
    std::string m_account;  // of the return's slips: the summary's must be the same
    Transmittal m_shape;
    TransmitterLogin m_login;
    std::string m_reportType;
    bool m_seenTransmitter = false;
    bool m_returnOpen = false;
    int m_returns = 0;
    std::int64_t m_slips = 0;
    // Zero means that the next slip is the first of its return and sets the account for the
    // others.
    std::int64_t m_slipsOfReturn = 0;
};

bool Writer::record(std::string_view bytes)
{
    const auto type = bytes.substr(0, 3);
    if (type == transmitterRecordType) {
        // A second transmitter record would write the XML declaration and the Submission start tag
        // again in mid-document.
        if (m_seenTransmitter)
            return false;
        transmitter(WorkRecord(transmitterLayout(), bytes));
        return true;
    }
    if (type == slipRecordType)
        return m_seenTransmitter && slipRecord(WorkRecord(slipLayout(), bytes));
    // Only a slip opens a return, so a summary that follows no slip, or a second summary in a row,
    // is refused as damage.
    if (type == summaryRecordType)
        return m_seenTransmitter && m_returnOpen && summaryRecord(WorkRecord(summaryLayout(), bytes));
    if (type == noteRecordType) {
        if (!m_seenTransmitter || !m_returnOpen)
            return false;
        // A long note is spread over several records, and the pieces are joined without trimming
        // here: a space at the end of one piece may separate two words. Only the end of the whole
        // note is trimmed, in summaryRecord.
        m_note += WorkRecord(noteLayout(), bytes).raw(note("NOTE"));
        return true;
    }
    return true;  // a record of another kind has no part in the return
}

void Writer::transmitter(const WorkRecord& r)
{
    m_seenTransmitter = true;
    // Copied, because writeXmlReturn reads the next record into the same buffer, and each summary
    // needs this value for its rpt_tcd.
    m_reportType = std::string(text::trimRight(r.raw(rct("FEDDATATYPE"))));
    if (m_shape == Transmittal::LoginAccount) {
        loginAccountTransmitter(r);
        return;
    }
    // The Submission opened by these lines stays open over all the returns; writeXmlReturn closes
    // it after the last record.
    for (auto line : headerLines)
        m_out.raw(line);
    auto& o = m_out;
    o.open(3, "T619");
    o.element(6, "sbmt_ref_id", m_reference, true);
    o.element(6, "rpt_tcd", r.raw(rct("FEDDATATYPE")), true);
    o.element(6, "trnmtr_nbr", r.raw(transmitterLayout().group("TRANSMITTERID")), true);
    o.element(6, "trnmtr_tcd", r.raw(rct("FEDTRANSMITTERTYPE")), true);
    o.element(6, "summ_cnt", r.raw(rct("SUMMARYCOUNT")), true);
    o.element(6, "lang_cd", r.raw(rct("LANGCODE")), true);
    o.open(6, "TRNMTR_NM");
    o.element(9, "l1_nm", r.raw(rct("NAME01")), true);
    o.element(9, "l2_nm", r.raw(rct("NAME02")), false);
    o.close(6, "TRNMTR_NM");
    o.open(6, "TRNMTR_ADDR");
    o.element(9, "addr_l1_txt", r.raw(rct("ADDR01")), false);
    o.element(9, "addr_l2_txt", r.raw(rct("ADDR02")), false);
    o.element(9, "cty_nm", r.raw(rct("CITY")), false);
    o.element(9, "prov_cd", r.raw(rct("PROV")), false);
    o.element(9, "cntry_cd", r.raw(rct("COUNTRY_CODE")), false);
    o.element(9, "pstl_cd", r.raw(rct("POSTCODE")), false);
    o.close(6, "TRNMTR_ADDR");
    contact(r);
    o.close(3, "T619");
}

void Writer::contact(const WorkRecord& r)
{
    auto& o = m_out;
    o.open(6, "CNTC");
    o.element(9, "cntc_nm", r.raw(rct("TECHNAME")), true);
    const auto phone = r.raw(rct("TECHPHONE"));
    o.element(9, "cntc_area_cd", phone.substr(0, 3), true);
    o.element(9, "cntc_phn_nbr", phoneNumber(phone), true);
    o.element(9, "cntc_extn_nbr", "", false);
    o.element(9, "cntc_email_area", r.raw(rct("TECHEMAIL")), true);
    o.close(6, "CNTC");
}

// No report type, transmitter number or address: the upload refuses them.
// The account is named by its kind's element; an empty container is never
// written.
void Writer::loginAccountTransmitter(const WorkRecord& r)
{
    for (auto line : loginAccountHeaderLines)
        m_out.raw(line);
    auto& o = m_out;
    o.open(3, "T619");
    o.open(6, "TransmitterAccountNumber");
    // A kind of no name would make the document ill-formed; the check before
    // filing names what is missing.
    if (const auto* kind = store::accountKindOf(m_login.kind))
        o.element(9, kind->code, m_login.account, true);
    o.close(6, "TransmitterAccountNumber");
    if (!text::trimRight(m_login.repId).empty()) {
        o.open(6, "TransmitterRepID");
        o.element(9, "RepID", m_login.repId, true);
        o.close(6, "TransmitterRepID");
    }
    // In this shape the reference and the summary count are optional, so a blank or all-zero value
    // drops the element, where the other shape asks for both.
    o.element(6, "sbmt_ref_id", m_reference, false);
    o.element(6, "summ_cnt", r.raw(rct("SUMMARYCOUNT")), false);
    o.element(6, "lang_cd", r.raw(rct("LANGCODE")), true);
    o.open(6, "TransmitterName");
    o.element(9, "l1_nm", r.raw(rct("NAME01")), true);
    o.close(6, "TransmitterName");
    o.element(6, "TransmitterCountryCode", r.raw(rct("COUNTRY_CODE")), true);
    contact(r);
    o.close(3, "T619");
}

bool Writer::slipRecord(const WorkRecord& r)
{
    // The amounts are read before anything is written, so a slip with an unreadable amount opens
    // no Return and is not counted.
    const auto box16 = r.number(slip("BOX16_GROSS"));
    const auto box17 = r.number(slip("BOX17_WITHHELD"));
    const auto box26 = r.number(slip("BOX26_GROSS"));
    const auto box27 = r.number(slip("BOX27_WITHHELD"));
    if (!box16 || !box17 || !box26 || !box27)
        return false;
    auto& o = m_out;
    // The return is opened by its first slip rather than by a record of its own, and summaryRecord
    // writes the two matching end tags.
    if (!m_returnOpen) {
        o.open(3, "Return");
        o.open(6, "NR4");
        m_returnOpen = true;
        ++m_returns;
    }
    ++m_slips;
    o.open(9, "NR4Slip");
    m_canadianNumberDue = m_canadianNumber != nullptr;
    m_lastSlipItem = {};
    // Must be called just before each item directly under NR4Slip, and before openFilled: once a
    // container has been started, the Canadian number could land inside it.
    const auto at = [&](std::string_view next) { canadianNumberAt(r, next); };
    const int type = recipientType(r.raw(slip("RCPTTYPE")));
    // Types 0 to 2 get a personal name, type 2 a second person as well, and types from 3 up a
    // company name, so each slip has either RCPNT_NM or ENTPRS_NM.
    if (type < 3) {
        at("RCPNT_NM");
        o.openFilled(12, "RCPNT_NM");
        o.element(15, "snm", r.raw(slip("SURNAME_1")), true);
        o.element(15, "gvn_nm", r.raw(slip("GIVEN_1")), false);
        o.element(15, "init", taken(m_oneLetterInitials, r.raw(slip("INITIAL_1")), oneLetter), false);
        o.closeFilled(12, "RCPNT_NM");
    }
    if (type == 2) {
        at("SEC_RCPNT_NM");
        o.openFilled(12, "SEC_RCPNT_NM");
        o.element(15, "sec_snm", r.raw(slip("SURNAME_2")), false);
        o.element(15, "sec_gvn_nm", r.raw(slip("GIVEN_2")), false);
        o.element(15, "sec_init", taken(m_oneLetterInitials, r.raw(slip("INITIAL_2")), oneLetter), false);
        o.closeFilled(12, "SEC_RCPNT_NM");
    }
    if (type > 2) {
        at("ENTPRS_NM");
        o.openFilled(12, "ENTPRS_NM");
        o.element(15, "l1_nm", r.raw(slip("NAME_01")), true);
        o.element(15, "l2_nm", r.raw(slip("NAME_02")), false);
        o.closeFilled(12, "ENTPRS_NM");
    }
    at("RCPNT_ADDR");
    o.openFilled(12, "RCPNT_ADDR");
    o.element(15, "addr_l1_txt", r.raw(slip("ADDR_01")), false);
    o.element(15, "addr_l2_txt", r.raw(slip("ADDR_02")), false);
    o.element(15, "cty_nm", r.raw(slip("CITY")), false);
    o.element(15, "ste_cd", r.raw(slip("STATE")), false);
    o.element(15, "cntry_cd", r.raw(slip("COUNTRY_CODE")), false);
    o.element(15, "fgn_pstl_cd", taken(m_postalCharacters, r.raw(slip("PCODE")), store::postalCodeCharacters), false);
    o.closeFilled(12, "RCPNT_ADDR");
    at("tx_cntry_cd");
    o.element(12, "tx_cntry_cd", r.raw(slip("TAXCOUNTRYCODE")), true);
    at("fssn_nbr");
    o.element(12, "fssn_nbr", r.raw(slip("FOREIGNSIN")), true);
    const std::string account
        = std::string(r.raw(slip("PAYERNR_ACCTNUMBERALPHA"))) + std::string(r.raw(slip("PAYERNR_ACCTNUMBERNUM")));
    if (m_accountAsSummary) {
        // The upload refuses a return whose slips name another account than its summary.
        if (m_slipsOfReturn == 0)
            m_account = account;
        else if (account != m_account)
            return false;
    }
    ++m_slipsOfReturn;
    at("nr_acct_nbr");
    o.element(12, "nr_acct_nbr", account, true);
    at("rcpnt_tcd");
    o.element(12, "rcpnt_tcd", r.raw(slip("RCPTTYPE")), true);
    at("payr_nbr");
    o.element(12, "payr_nbr", r.raw(slip("PAYERREMITTERIDENT")), false);
    // The codes describe the first pair of amounts and go out only with it. If boxes 16 and 17 are
    // both zero, codes present in the record are ignored; the second pair below works the same
    // way.
    if (*box16 > 0 || *box17 > 0) {
        at("inc_1_tcd");
        o.element(12, "inc_1_tcd", r.raw(slip("INCCODE01")), false);
        at("crcy_1_cd");
        o.element(12, "crcy_1_cd", taken(m_lettersOnlyCurrency, r.raw(slip("COUNTRYCODE01")), threeLetters), false);
        at("tx_xmpt_1_cd");
        o.element(12, "tx_xmpt_1_cd", r.raw(slip("BOX18_EXEMPTCODE")), false);
    }
    if (*box26 > 0 || *box27 > 0) {
        at("inc_2_tcd");
        o.element(12, "inc_2_tcd", r.raw(slip("INCCODE02")), false);
        at("crcy_2_cd");
        o.element(12, "crcy_2_cd", r.raw(slip("COUNTRYCODE02")), false);
        at("tx_xmpt_2_cd");
        o.element(12, "tx_xmpt_2_cd", r.raw(slip("BOX28_EXEMPTCODE")), false);
    }
    // Since amount skips zeros, this test also makes sure that NR4_AMT has at least one element
    // inside it, so a plain open is enough.
    if (*box16 > 0 || *box17 > 0 || *box26 > 0 || *box27 > 0) {
        at("NR4_AMT");
        o.open(12, "NR4_AMT");
        o.amount(15, "gro_1_incamt", *box16, false);
        o.amount(15, "nr_tx_1_amt", *box17, false);
        o.amount(15, "gro_2_incamt", *box26, false);
        o.amount(15, "nr_tx_2_amt", *box27, false);
        o.close(12, "NR4_AMT");
    }
    at("rpt_tcd");
    o.element(12, "rpt_tcd", r.raw(slip("REPORTCODE")), true);
    // The empty name marks the end of the slip: a Canadian number that has not found its place by
    // now is written here.
    at({});
    o.close(9, "NR4Slip");
    return true;
}

// The number goes after the item the year's description names, or before the
// one it names, whichever comes first; last when the slip has neither.
void Writer::canadianNumberAt(const WorkRecord& r, std::string_view next)
{
    if (!m_canadianNumberDue)
        return;
    const auto& shape = *m_canadianNumber;
    // Suppose after is "fssn_nbr". The call for "fssn_nbr" only remembers that name; the call for
    // "nr_acct_nbr" then finds it as the last item and writes the number between the two. An item
    // counts as passed even when its element was left out as blank, because this runs before
    // element decides.
    if (!next.empty() && m_lastSlipItem != shape.after && next != shape.before) {
        m_lastSlipItem = next;
        return;
    }
    // Cleared so that the later calls for the same slip return at once and the number is written a
    // single time.
    m_canadianNumberDue = false;
    const auto number = store::canadianNumberElement(shape, r.raw(slip("CINKIND")), r.raw(slip("CIN")));
    m_out.open(12, shape.element);
    m_out.element(15, number.element, number.value, true);
    m_out.close(12, shape.element);
}

bool Writer::summaryRecord(const WorkRecord& r)
{
    std::int64_t amounts[6] = {};
    const WorkField fields[6] = {sums("BOX16_GROSS"),    sums("BOX17_WITHHELD"), sums("BOX26_GROSS"),
                                 sums("BOX27_WITHHELD"), sums("GROSSNR601_602"), sums("TAXNR601_602")};
    // All six amounts must be readable before the first tag goes out. Even positions hold incomes
    // and odd ones taxes, an order the totals below depend on.
    for (int i = 0; i < 6; ++i) {
        const auto value = r.number(fields[i]);
        if (!value)
            return false;
        amounts[i] = *value;
    }
    auto& o = m_out;
    const std::string account
        = std::string(r.raw(sums("NR_ACCTNUMBERALPHA"))) + std::string(r.raw(sums("NR_ACCTNUMBERNUM")));
    // Compares with the account the slips agreed on, so the whole return names one account. The
    // counter is reset only after this test, which lets the next return begin with an account of
    // its own.
    if (m_accountAsSummary && m_slipsOfReturn > 0 && account != m_account)
        return false;
    m_slipsOfReturn = 0;
    o.open(9, "NR4Summary");
    o.element(12, "nr_acct_nbr", account, true);
    o.open(12, "PAYR_NM");
    o.element(15, "l1_nm", r.raw(sums("SLIPNAME_01")), true);
    o.element(15, "l2_nm", r.raw(sums("SLIPNAME_02")), false);
    o.element(15, "l3_nm", r.raw(sums("FILERNAME_03")), false);
    o.close(12, "PAYR_NM");
    o.openFilled(12, "PAYR_ADDR");
    o.element(15, "addr_l1_txt", r.raw(sums("SLIPADDR_01")), false);
    o.element(15, "addr_l2_txt", r.raw(sums("SLIPADDR_02")), false);
    o.element(15, "cty_nm", r.raw(sums("SLIPCITY")), false);
    o.element(15, "prov_cd", r.raw(sums("SLIPPROV")), false);
    o.element(15, "cntry_cd", r.raw(sums("SLIPCOUNTRY_CODE")), false);
    o.element(15, "pstl_cd", taken(m_postalCharacters, r.raw(sums("SLIPPCODE")), store::postalCodeCharacters), false);
    o.closeFilled(12, "PAYR_ADDR");
    o.open(12, "CNTC");
    o.element(15, "cntc_nm", r.raw(sums("CONTACTNAME")), true);
    const auto phone = r.raw(sums("CONTACTPHONE"));
    o.element(15, "cntc_area_cd", phone.substr(0, 3), true);
    o.element(15, "cntc_phn_nbr", phoneNumber(phone), true);
    o.close(12, "CNTC");
    o.element(12, "tx_yr", r.raw(sums("YEAR")), true);
    o.element(12, "slp_cnt", r.raw(sums("NUMBERSLIPS")), true);
    // Comes from the transmitter record, not from the summary, so every return in the Submission
    // has the same report type here.
    o.element(12, "rpt_tcd", m_reportType, true);
    // An amended return's note; never an empty element.
    if (m_amendmentNote && !text::trimRight(m_note).empty())
        o.element(12, "fileramendmentnote", m_note, true);
    // Cleared even when the edition takes no note, or the text would run on into the next return.
    m_note.clear();
    bool anyAmount = false;
    // If no amount is above zero the whole NR4_TAMT block is left out, attributes included.
    for (auto a : amounts)
        anyAmount = anyAmount || a > 0;
    if (anyAmount) {
        // Written with line because the tag has attributes. Incomes of 100000, 25000 and 0 cents
        // with taxes of 25000, 6250 and 0 give tot_incamt="1250.00" and tot_tx_wthld="312.50".
        // formatAmount yields only digits, a point and perhaps a minus, so nothing needs escaping.
        o.line(12,
               "<NR4_TAMT tot_incamt=\"" + formatAmount(amounts[0] + amounts[2] + amounts[4]) + "\" tot_tx_wthld=\""
                   + formatAmount(amounts[1] + amounts[3] + amounts[5]) + "\">");
        o.amount(15, "tot_gro_1_incamt", amounts[0], false);
        o.amount(15, "tot_nr_tx_1_amt", amounts[1], false);
        o.amount(15, "tot_gro_2_incamt", amounts[2], false);
        o.amount(15, "tot_nr_tx_2_amt", amounts[3], false);
        o.amount(15, "tot_nrpt_incamt", amounts[4], false);
        o.amount(15, "tot_nr_nrpt_tx_amt", amounts[5], false);
        o.close(12, "NR4_TAMT");
    }
    o.close(9, "NR4Summary");
    o.close(6, "NR4");
    o.close(3, "Return");
    // The next slip will now open a new Return, and finished() is true if no more records follow.
    m_returnOpen = false;
    return true;
}

}  // namespace

std::string submissionReference(std::string_view xmlFileNameShort)
{
    // In "NR4-2016-ORG-001-48213907.xml" index 17 is the 4 after the third group's hyphen, giving
    // "48213907". The length test keeps substr from throwing on a short name, which gives an empty
    // reference.
    return xmlFileNameShort.size() > 17 ? std::string(xmlFileNameShort.substr(17, 8)) : std::string();
}

// Expects plain text: a value that already holds an entity has its ampersand escaped again. The
// result goes between tags or inside quoted attributes alike, since both quote characters are
// replaced.
std::string escapeXml(std::string_view value)
{
    // One pass gives what replacing & first, then < " > ' would: no entity is escaped twice.
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string formatAmount(std::int64_t cents)
{
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose positive
    // counterpart does not fit the signed type.
    const std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // The cents are padded to two digits, so 5 gives "0.05" and -1250 gives "-12.50". The sign is
    // added separately, which keeps it for amounts under one dollar: -5 gives "-0.05".
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2)
        fraction.insert(0, 1, '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

XmlResult writeXmlReturn(const XmlRun& run, ui::Ui& ui)
{
    XmlResult result;
    const auto language = run.language;
    const std::string workName = run.workFile.filename().string();
    // Shows the notice, marks the run as failed and returns a copy of result, so any other member
    // must be set before the call.
    auto stop = [&](const Text& text, text::Placeholders values) {
        showNotice(ui, language, text, values);
        result.end = ui::RunEnd::Failed;
        return result;
    };

    std::error_code ec;
    // The work file is read in large reads, not a record at a time.
    std::vector<char> inBuffer(1u << 18);
    std::ifstream in;
    // The buffer is handed over before open because a file stream may ignore it afterwards. It is
    // declared before the stream so that it is destroyed after it.
    in.rdbuf()->pubsetbuf(inBuffer.data(), static_cast<std::streamsize>(inBuffer.size()));
    in.open(run.workFile, std::ios::binary);
    if (!in)
        return stop(unreadableText, {{"File", workName}, {"ErrorText", errnoText()}});
    const auto size = fs::file_size(run.workFile, ec);
    if (ec)
        return stop(unreadableText, {{"File", workName}, {"ErrorText", ec.message()}});
    const auto total = static_cast<long long>(size / workRecordSize);
    auto damaged = [&](long long number) {
        return stop(damagedText, {{"File", workName}, {"Number", std::to_string(number)}});
    };
    // A remainder means the last record is cut short. With two and a half records total is 2, and
    // the notice names record 3. Both size checks come before the output is opened.
    if (size % workRecordSize != 0)
        return damaged(total + 1);
    if (total == 0)
        return damaged(1);

    XmlFile out(run.xmlFile);
    if (!out.open())
        return stop(unwritableText, {{"File", run.xmlFile.filename().string()}, {"ErrorText", out.error()}});
    Writer writer(out, submissionReference(run.xmlFileNameShort), run.rules, run.transmittal, run.login);
    StepProgress progress(ui, language);
    std::string bytes(static_cast<std::size_t>(workRecordSize), ' ');
    for (long long n = 0; n < total; ++n) {
        // Asked before each record; leaving here skips commit, so an XML file from an earlier run
        // stays as it was.
        if (progress.cancelled()) {
            result.end = ui::RunEnd::Cancelled;
            return result;
        }
        if (!in.read(bytes.data(), workRecordSize))
            return stop(unreadableText, {{"File", workName}, {"ErrorText", errnoText()}});
        if (!writer.record(bytes))
            return damaged(n + 1);
        if (!out.good())
            return stop(unwritableText, {{"File", run.xmlFile.filename().string()}, {"ErrorText", out.error()}});
        progress.update(n + 1, total);
    }
    // All records were acceptable one by one, but the file ended with no transmitter or inside a
    // return; the last record is named as the place.
    if (!writer.finished())
        return damaged(total);
    if (writer.slips() == 0) {
        // A whole run with nothing to file leaves no return under this name;
        // a run that stops half-way leaves the earlier one as it was.
        fs::remove(run.xmlFile, ec);
        // Must come before stop, which returns a copy of result as it stands at that moment.
        result.nothingToFile = true;
        return stop(nothingToFileText, {});
    }
    // The loop asks before each record, so a cancellation made during the last one is noticed only
    // here, the final chance before the XML file is replaced.
    if (progress.cancelled()) {
        result.end = ui::RunEnd::Cancelled;
        return result;
    }
    out.close(0, "Submission");
    // Commit also writes what is still in the buffer, so a full disk may show up only here; the
    // counts are filled in after it has succeeded.
    if (!out.commit())
        return stop(unwritableText, {{"File", run.xmlFile.filename().string()}, {"ErrorText", out.error()}});
    result.end = ui::RunEnd::Completed;
    result.returns = writer.returns();
    result.slips = writer.slips();
    return result;
}

}  // namespace nr4::filing
