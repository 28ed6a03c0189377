#include "interchange/xml_import.h"

#include "interchange/lookup_index.h"
#include "interchange/recipient_columns.h"
#include "store/payer_counts.h"
#include "platform/files/file_lock.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "platform/xml/xml_stream.h"
#include "store/field_checks.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_rules.h"
#include "store/recipient_file.h"
#include "store/tax_year.h"
#include "store/transmitter_file.h"
#include "store/year_records.h"

#include <QFile>

#include <array>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace nr4::interchange {
namespace {

using records::Record;
using records::Result;
using shell::Text;
using store::FileId;
namespace topic = store::topic;

constexpr Text cannotReadText{"The file cannot be read.", "Le fichier ne peut être lu."};
constexpr Text malformedText{"Not a well-formed XML document: %Value", "Pas un document XML bien formé : %Value"};
constexpr Text notSubmissionText{"Not an NR4 Submission: the document's first element is <%Value>.",
                                 "Pas une Submission NR4 : le premier élément du document est <%Value>."};
constexpr Text notNr4Text{"Not an NR4 return: the Return holds <%Value>.",
                          "Pas une déclaration NR4 : le Return contient <%Value>."};
constexpr Text emptyText{"The Submission has neither a T619 section nor an NR4 return.",
                         "La Submission n'a ni section T619 ni déclaration NR4."};
constexpr Text noSummaryText{"The Return has no NR4Summary: its payer is not known.",
                             "Le Return n'a pas de NR4Summary : son payeur n'est pas connu."};
constexpr Text unknownElementText{"Element not read: the program has no field for it.",
                                  "Élément non lu : le programme n'a pas de champ pour lui."};
constexpr Text tooLongText{"Too long: at most %Max characters.", "Trop long : au plus %Max caractères."};
constexpr Text foreignText{"The character \"%Char\" cannot be stored (Windows-1252 has no such character).",
                           "Le caractère « %Char » ne peut être enregistré (Windows-1252 n'a pas ce caractère)."};
constexpr Text amountText{"Not an amount of the return: digits, a full stop and two decimals, no sign.",
                          "Pas un montant de déclaration : des chiffres, un point et deux décimales, sans signe."};
constexpr Text countryText{"Unknown country code.", "Code de pays inconnu."};
constexpr Text provinceText{"Unknown province or state code.", "Code de province ou d'État inconnu."};
constexpr Text currencyText{"Unknown currency code.", "Code de devise inconnu."};
constexpr Text incomeText{"Unknown income code.", "Code de revenu inconnu."};
constexpr Text exemptionText{"Unknown exemption code.", "Code d'exemption inconnu."};
constexpr Text initialText{"An initial is one letter.", "Une initiale est une seule lettre."};
constexpr Text typeText{"Unknown recipient type: 1 to 5.", "Genre de bénéficiaire inconnu : 1 à 5."};
constexpr Text reportText{"Unknown report type: O, A or C.", "Type de déclaration inconnu : O, A ou C."};
constexpr Text phoneText{"Not a telephone number: area code and seven digits.",
                         "Pas un numéro de téléphone : indicatif régional et sept chiffres."};
constexpr Text transmitterText{"Not a transmitter number: MM and six digits.",
                               "Pas un numéro de transmetteur : MM et six chiffres."};
constexpr Text yearText{"Not a tax year.", "Pas une année d'imposition."};
constexpr Text accountText{"Must be three letters and six digits.", "Doit compter trois lettres et six chiffres."};
constexpr Text zeroAccountText{"Its six digits cannot all be zero: no account has that number.",
                               "Ses six chiffres ne peuvent être tous des zéros : aucun compte ne porte ce numéro."};
constexpr Text mixedCodesText{
    "Slips of one payer with another code on this line than %Value: the payer keeps one per line.",
    "Des feuillets d'un même payeur avec un autre code à cette ligne que %Value : le payeur en garde un par ligne."};
constexpr Text canadianNumberText{"<%Value> holds no Canadian number.", "<%Value> ne contient aucun numéro canadien."};
constexpr Text slipAccountText{"The slip's account number is not its summary's (%Value).",
                               "Le numéro de compte du feuillet n'est pas celui de son sommaire (%Value)."};
constexpr Text slipCountText{"The summary counts %Value slips; the Return holds %Count.",
                             "Le sommaire compte %Value feuillets; le Return en contient %Count."};
constexpr Text totalText{"The summary's total is not the sum of the slips (%Sum).",
                         "Le total du sommaire n'est pas la somme des feuillets (%Sum)."};
constexpr Text canadianProvinceText{
    "The return gives no province for a Canadian address: left blank.",
    "La déclaration ne donne pas de province pour une adresse canadienne : laissée en blanc."};
constexpr Text onFileText{"Payer already on file (payer %Value): left out unless replaced.",
                          "Payeur déjà au dossier (payeur %Value) : exclu à moins d'être remplacé."};
constexpr Text transmitterKeptText{"A transmitter is on file: it is kept, the T619 section is not read into it.",
                                   "Un transmetteur est au dossier : il est gardé, la section T619 n'y est pas lue."};
constexpr Text doctypeText{
    "The document declares a document type (<!DOCTYPE): an NR4 return has none, so it is not read.",
    "Le document déclare un type de document (<!DOCTYPE) : une déclaration NR4 n'en a pas, il "
    "n'est donc pas lu."};
constexpr Text tooLongTokenText{
    "More than a million characters without markup, or in one tag or comment: not an NR4 return, not read.",
    "Plus d'un million de caractères sans balise, ou dans une même balise ou un même commentaire : pas une "
    "déclaration NR4, non lue."};
constexpr Text tooDeepText{"Elements nested more than %Max deep: not an NR4 return, not read.",
                           "Des éléments imbriqués sur plus de %Max niveaux : pas une déclaration NR4, non lue."};
constexpr Text tooManyReturnsText{"More than %Max Returns: more than one submission can hold, not read.",
                                  "Plus de %Max Return : plus qu'une même transmission peut en contenir, non lue."};
constexpr Text tooManyNamesText{
    "More than %Max different names of elements and attributes: not an NR4 return, not read.",
    "Plus de %Max noms différents d'éléments et d'attributs : pas une déclaration NR4, non lue."};
constexpr Text tooManyElementsText{"More than %Max elements in one section: not an NR4 return, not read.",
                                   "Plus de %Max éléments dans une même section : pas une déclaration NR4, non lue."};
constexpr Text yearNotOfferedText{
    "A return of tax year %Value: the program offers the tax years %Years.",
    "Une déclaration de l'année d'imposition %Value : le programme offre les années %Years."};
constexpr Text payerNameText{"The payer has no name: PAYR_NM needs its first line, l1_nm.",
                             "Le payeur n'a pas de nom : PAYR_NM exige sa première ligne, l1_nm."};
constexpr Text elementInTextText{"An element where the text of <%Value> belongs.",
                                 "Un élément là où doit se trouver le texte de <%Value>."};
constexpr Text payerCountryText{"The return gives no country for the payer's address: left blank.",
                                "La déclaration ne donne pas de pays pour l'adresse du payeur : laissé en blanc."};
constexpr Text transmitterAccountText{
    "Not a transmitter account: three letters and six digits, a letter and eight digits, or a business number.",
    "Pas un compte de transmetteur : trois lettres et six chiffres, une lettre et huit chiffres, ou un numéro "
    "d'entreprise."};
constexpr Text repIdText{"Not a RepID: seven letters or digits.", "Pas un RepID : sept lettres ou chiffres."};
constexpr Text importedMessage{"%Payers payers and %Recipients recipients imported.",
                               "%Payers payeurs et %Recipients bénéficiaires importés."};

// The leaf values of one section (T619, NR4Slip, NR4Summary): names are
// unique within a section, so the leaf name alone is the key.
struct Section {
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<long> lines;
    std::vector<std::string> elements;  // every element below the section's own, containers too
    // Line of the section's opening tag, used for problems that belong to no single leaf.
    long line = 0;

    bool has(std::string_view name) const
    {
        return std::find(elements.begin(), elements.end(), name) != elements.end();
    }

    // Gives nullptr for a missing element. The pointer is into values and holds only until the
    // section is refilled.
    const std::string* find(std::string_view name) const
    {
        for (const auto& v : values)
            if (v.first == name)
                return &v.second;
        return nullptr;
    }
    // A missing element and an empty one both give an empty string, so callers cannot tell them
    // apart.
    std::string get(std::string_view name) const
    {
        const auto* v = find(name);
        return v ? *v : std::string();
    }
    // A missing element has no line of its own, so the section's line is given and the problem
    // still points near the right place.
    long lineOf(std::string_view name) const
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i].first == name)
                return lines[i];
        return line;
    }
};

constexpr std::string_view slipElements[]
    = {"RCPNT_NM",     "snm",       "gvn_nm",       "init",        "SEC_RCPNT_NM", "sec_snm",     "sec_gvn_nm",
       "sec_init",     "ENTPRS_NM", "l1_nm",        "l2_nm",       "RCPNT_ADDR",   "addr_l1_txt", "addr_l2_txt",
       "cty_nm",       "ste_cd",    "cntry_cd",     "fgn_pstl_cd", "tx_cntry_cd",  "fssn_nbr",    "nr_acct_nbr",
       "rcpnt_tcd",    "payr_nbr",  "inc_1_tcd",    "crcy_1_cd",   "tx_xmpt_1_cd", "inc_2_tcd",   "crcy_2_cd",
       "tx_xmpt_2_cd", "NR4_AMT",   "gro_1_incamt", "nr_tx_1_amt", "gro_2_incamt", "nr_tx_2_amt", "rpt_tcd"};
constexpr std::string_view summaryElements[] = {"nr_acct_nbr",
                                                "PAYR_NM",
                                                "l1_nm",
                                                "l2_nm",
                                                "l3_nm",
                                                "PAYR_ADDR",
                                                "addr_l1_txt",
                                                "addr_l2_txt",
                                                "cty_nm",
                                                "prov_cd",
                                                "cntry_cd",
                                                "pstl_cd",
                                                "CNTC",
                                                "cntc_nm",
                                                "cntc_area_cd",
                                                "cntc_phn_nbr",
                                                "tx_yr",
                                                "slp_cnt",
                                                "rpt_tcd",
                                                "NR4_TAMT",
                                                "tot_gro_1_incamt",
                                                "tot_nr_tx_1_amt",
                                                "tot_gro_2_incamt",
                                                "tot_nr_tx_2_amt",
                                                "tot_nrpt_incamt",
                                                "tot_nr_nrpt_tx_amt"};
// The transmittal of both shapes: the one this program writes and the one
// sent from 2025 on, which names the transmitter by its account and country.
constexpr std::string_view t619Elements[] = {"sbmt_ref_id",
                                             "rpt_tcd",
                                             "trnmtr_nbr",
                                             "trnmtr_tcd",
                                             "summ_cnt",
                                             "lang_cd",
                                             "TRNMTR_NM",
                                             "l1_nm",
                                             "l2_nm",
                                             "TRNMTR_ADDR",
                                             "addr_l1_txt",
                                             "addr_l2_txt",
                                             "cty_nm",
                                             "prov_cd",
                                             "cntry_cd",
                                             "pstl_cd",
                                             "CNTC",
                                             "cntc_nm",
                                             "cntc_area_cd",
                                             "cntc_phn_nbr",
                                             "cntc_extn_nbr",
                                             "cntc_email_area",
                                             "sec_cntc_email_area",
                                             "TransmitterAccountNumber",
                                             "nr4",
                                             "trust",
                                             "bn15",
                                             "bn9",
                                             "TransmitterRepID",
                                             "RepID",
                                             "TransmitterName",
                                             "TransmitterCountryCode"};
// Elements that hold elements, never a text.
constexpr std::string_view containerElements[]
    = {"RCPNT_NM",         "SEC_RCPNT_NM",   "ENTPRS_NM", "RCPNT_ADDR", "NR4_AMT",     "PAYR_NM",
       "PAYR_ADDR",        "CNTC",           "NR4_TAMT",  "TRNMTR_NM",  "TRNMTR_ADDR", "TransmitterAccountNumber",
       "TransmitterRepID", "TransmitterName"};

template <std::size_t N> bool known(const std::string_view (&list)[N], std::string_view name)
{
    for (auto n : list)
        if (n == name)
            return true;
    return false;
}

// An element's name as problems show it: a character outside ASCII is a question mark
// (two for one beyond the 16-bit range, as the name's UTF-16 spells it).
std::string ascii(std::string_view utf8)
{
    std::string s;
    s.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            s.push_back(c);
        else if (byte >= 0xC0)
            s.append(byte >= 0xF0 ? "??" : "?");
    }
    return s;
}

// True when s is exactly n ASCII digits. With n = 0 an empty string passes, so callers that
// convert the result to a number must exclude the empty case themselves.
bool digits(std::string_view s, std::size_t n)
{
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1234.56": the amounts the return writes.
std::optional<std::int64_t> returnAmount(std::string_view s)
{
    // A missing amount counts as zero, which is why callers need no separate test for optional
    // amounts.
    if (s.empty())
        return 0;
    // Signs are refused before parsing, so a negative amount is reported instead of being stored.
    if (s.front() == '-' || s.front() == '+')
        return std::nullopt;
    // The result is in cents: "1234.56" gives 123456. A comma is refused even where the parser
    // would take it, because the return writes a full stop and no grouping.
    const auto parsed = text::parseDecimal(s, 15, 2, false);
    if (!parsed.ok() || s.find(',') != std::string_view::npos)
        return std::nullopt;
    return parsed.units;
}

// Puts the space into a code written without one: "K1A0B1" becomes "K1A 0B1". A code of another
// length, or one that fails the check, comes back unchanged.
std::string canadianPostalCode(std::string code)
{
    if (code.size() == 6 && store::validCanadianPostalCode(code))
        return code.substr(0, 3) + std::string(1, ' ') + code.substr(3);
    return code;
}

// None means that the stream is outside the three sections that are read; leaves met there are not
// collected.
enum class Kind { None, T619, Slip, Summary };

constexpr std::string_view amendmentNoteElement = "fileramendmentnote";

bool knownIn(Kind kind, std::string_view name)
{
    return kind == Kind::Slip   ? known(slipElements, name)
        : kind == Kind::Summary ? known(summaryElements, name)
                                : known(t619Elements, name);
}

// Bounds that no NR4 return comes near, so that memory stays bounded whatever
// the file holds: a return is six elements deep, a section holds some forty
// elements and a value at most a hundred characters.
constexpr std::size_t maxDepth = 32;
constexpr std::size_t maxSectionElements = 1000;
constexpr std::size_t maxValueBytes = 4096;
constexpr std::int64_t maxTokenBytes = 1 << 20;
// As many as the transmittal's six-digit count of summaries can tell.
constexpr std::size_t maxReturns = 999999;

struct Screened {
    bool ok = true;
    long line = 0;
    Text what;
};

// Read once as bytes before the document is parsed: a document type
// declaration (whose entities could expand without end) or a run of text,
// a tag or a comment longer than maxTokenBytes is refused before the parser
// would hold it whole.
Screened screenDocument(QIODevice& file)
{
    enum class In { Text, Open, Bang, Tag, Comment, CData, Instruction, Declaration };
    In in = In::Text;
    std::int64_t length = 0;  // of the text, tag or comment being read
    std::string opening;  // what follows "<!"
    char quote = 0;
    char last[2] = {0, 0};
    long line = 1;  // of the chunk's start; counted up to a refusal
    char buffer[65536];
    for (;;) {
        const auto n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return Screened{false, line, cannotReadText};
        if (n == 0)
            break;
        const auto refuse = [&](qint64 at, Text what) {
            return Screened{false, line + static_cast<long>(std::count(buffer, buffer + at + 1, '\n')), what};
        };
        for (qint64 i = 0; i < n; ++i) {
            if (in == In::Text) {
                // Text runs to the next tag: skipped whole.
                const void* open = std::memchr(buffer + i, '<', static_cast<std::size_t>(n - i));
                const qint64 at = open ? static_cast<const char*>(open) - buffer : n;
                if (length + (at - i) + (open ? 1 : 0) > maxTokenBytes)
                    return refuse(i + (maxTokenBytes - length), tooLongTokenText);
                if (!open) {
                    length += n - i;
                    break;
                }
                in = In::Open, length = 0;
                i = at;
                continue;
            }
            const char c = buffer[i];
            if (++length > maxTokenBytes)
                return refuse(i, tooLongTokenText);
            switch (in) {
            case In::Text: break;
            case In::Open:
                in = c == '!' ? In::Bang : c == '?' ? In::Instruction : In::Tag;
                opening.clear();
                quote = 0;
                if (in == In::Tag && c == '>')
                    in = In::Text, length = 0;
                break;
            case In::Bang:
                opening.push_back(c);
                if (opening == "--")
                    in = In::Comment, last[0] = last[1] = 0;
                else if (opening == "[CDATA[")
                    in = In::CData, last[0] = last[1] = 0;
                else if (opening.size() == 7) {
                    if (upperAscii(opening) == "DOCTYPE")
                        return refuse(i, doctypeText);
                    in = In::Declaration;
                } else if (c == '>')
                    in = In::Text, length = 0;
                break;
            case In::Tag:
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    in = In::Text, length = 0;
                }
                break;
            case In::Comment:
            case In::CData:
            case In::Instruction:
                if (c == '>'
                    && ((in == In::Comment && last[0] == '-' && last[1] == '-')
                        || (in == In::CData && last[0] == ']' && last[1] == ']')
                        || (in == In::Instruction && last[1] == '?')))
                    in = In::Text, length = 0;
                last[0] = last[1];
                last[1] = c;
                break;
            case In::Declaration:
                if (c == '>')
                    in = In::Text, length = 0;
                break;
            }
        }
        line += static_cast<long>(std::count(buffer, buffer + n, '\n'));
    }
    return {};
}

// One Return as it is read: its payer, whether it is stored. Storing, the
// payer is put on file when its Return opens, so that its slips are stored as
// they are read; its summary, which follows them, fills it in.
struct ReturnPlan {
    bool summarised = false;
    std::int64_t payerId = 0;  // stored for this Return, 0 for none
    std::string account;
    // Counted in the first pass only, so the second pass does not double it.
    long slips = 0;
    // Id of the payer already stored under the same name and account number, 0 when there is none.
    std::int64_t onFile = 0;
    // Set when the payer is on file and replacing was not asked for; its slips are then still
    // checked, but neither payer nor slips are stored.
    bool leftOut = false;
    // Codes of the two lines and the kind of data, from the first slip that has them.
    std::string incomeCode[2];
    std::string currency[2];
    std::string dataType;
    // In cents, in the order gross 1, tax 1, gross 2, tax 2. The summary's totals are compared by
    // the same index.
    std::int64_t sums[4] = {0, 0, 0, 0};
};

class Reader : private xml::StreamEvents {
public:
    Reader(store::FileSet& files, const XmlImportRequest& request, ui::Progress* progress)
        : m_files(files)
        , m_request(request)
        , m_progress(progress)
        , m_year(store::yearOfFiles(files.names()))
        , m_payerLayout(store::layoutOf(FileId::Payer, files.names()))
        , m_recipient(store::layoutOf(FileId::Recipient, files.names()))
    {
        // The elements of the Canadian number, where the year's slips carry it and its records hold it.
        if (m_year.has(store::EditionRule::CanadianNumber) && m_recipient.field(store::empLater("CIN")) >= 0) {
            const auto& shape = m_year.canadianNumber;
            m_canadianNumber = shape.element;
            m_canadianNumberKinds
                = {{shape.sinElement, "sin"}, {shape.businessNumberElement, "bn"}, {shape.trustElement, "trust"}};
        }
        m_amendmentNote = m_payerLayout.fieldIndex(store::pyrLater("AMENDMENTNOTE")) >= 0;
        constexpr records::FieldRef own[2][2] = {
            {store::empLater("SLIPINCCODE01"), store::empLater("SLIPCURRENCY01")},
            {store::empLater("SLIPINCCODE02"), store::empLater("SLIPCURRENCY02")},
        };
        for (int line = 0; line < 2; ++line)
            for (int k = 0; k < 2; ++k)
                m_ownCodes[line][k] = m_recipient.field(own[line][k]);
    }
    XmlImportOutcome run(bool store);

private:
    bool stream();
    bool startElement(std::string_view utf8Name, long line) override;
    bool characters(std::string_view utf8) override;
    bool endElement(long line) override;
    bool documentType(long line) override;
    // The walk ends at a problem that refuses the document, or a cancel.
    bool refuse()
    {
        m_walk.ended = true;
        return false;
    }
    bool going() const { return !m_stopped && !m_refused; }
    void section(Kind kind, const Section& s);
    void problem(Severity severity, long line, std::string element, std::string value, Text what,
                 text::Placeholders values = {})
    {
        ImportProblem p;
        p.severity = severity;
        p.line = line;
        p.column = std::move(element);
        p.value = std::move(value);
        p.what = what;
        p.values = std::move(values);
        m_outcome.problems.add(std::move(p));
    }
    // Sets a text field from an element; false (with its problem) when it does not fit.
    bool text(Record& r, records::FieldRef field, const Section& s, std::string_view element,
              std::string value = "\x01");
    bool code(Record& r, records::FieldRef field, records::FieldRef rowField, std::int64_t topicNumber,
              const Section& s, std::string_view element, Text unknown);
    bool amount(Record& r, records::FieldRef field, const Section& s, std::string_view element,
                std::int64_t* into = nullptr);
    bool phone(Record& r, records::FieldRef field, const Section& s);
    void slip(const Section& s);
    void summary(const Section& s);
    void transmitter(const Section& s);
    std::optional<std::int64_t> payerOnFile(const std::string& account, const std::string& name);
    bool storing() const { return m_store && !m_failed && !m_outcome.problems.hasErrors(); }
    bool fail(const Result& r)
    {
        m_failure = r;
        m_failed = m_stopped = true;
        return false;
    }
    bool recipientsOf(std::int64_t payerId, std::vector<std::int64_t>& ids);
    bool removeRecipients(const std::vector<std::int64_t>& ids);
    bool openPayer(ReturnPlan& plan);
    bool storePayer(ReturnPlan& plan, const Record& payer);
    bool storeTransmitter();
    // The elements this year's records read beside those of every year.
    bool knownElement(Kind kind, std::string_view name) const
    {
        if (knownIn(kind, name))
            return true;
        if (kind == Kind::Summary)
            return m_amendmentNote && name == amendmentNoteElement;
        return kind == Kind::Slip && !m_canadianNumber.empty()
            && (name == m_canadianNumber
                || std::any_of(m_canadianNumberKinds.begin(), m_canadianNumberKinds.end(),
                               [&](const auto& k) { return k.first == name; }));
    }
    bool container(std::string_view name) const
    {
        return known(containerElements, name) || (!m_canadianNumber.empty() && name == m_canadianNumber);
    }
    void canadianNumber(Record& e, const Section& s, bool& ok);

    store::FileSet& m_files;
    const XmlImportRequest& m_request;
    ui::Progress* m_progress;
    XmlImportOutcome m_outcome;
    LookupIndex m_lookup;
    std::optional<store::RecipientRules> m_rules;  // once the lookup rows are read
    const store::TaxYearDescription& m_year;  // of the files read into
    const records::FileDef& m_payerLayout;
    Record m_recipient;
    std::string m_canadianNumber;  // the slip's element of the Canadian number; empty: not read
    std::vector<std::pair<std::string, std::string>> m_canadianNumberKinds;  // element, kind
    bool m_amendmentNote = false;  // the payers hold the note of an amended return
    int m_ownCodes[2][2] = {{-1, -1}, {-1, -1}};  // the recipient's own code and currency of each line; -1: none
    std::vector<ReturnPlan> m_plans;
    std::set<std::string> m_unknown;
    int m_return = -1;
    bool m_store = false;
    bool m_failed = false;
    std::set<std::int64_t> m_storedHere;  // payers this import put on file
    std::optional<Record> m_transmitter;  // stored once the whole document is read
    bool m_transmitterByAccount = false;
    bool m_transmitterOnFile = false;
    std::set<FileId> m_missing;  // record files not on disk, not created by a check
    bool m_stopped = false;
    bool m_refused = false;  // the document is not read further
    Result m_failure;
    long m_slipsSeen = 0;
    // Where the stream is in the document.
    struct Walk {
        std::vector<std::string> path;
        Kind kind = Kind::None;
        std::size_t sectionDepth = 0;
        Section section;
        std::string value;
        bool leaf = false;
        bool sawContent = false;
        bool ended = false;
        const QFile* file = nullptr;
        std::int64_t size = 0;
    } m_walk;
};

bool Reader::text(Record& r, records::FieldRef field, const Section& s, std::string_view element, std::string value)
{
    if (value == "\x01")
        value = s.get(element);
    const int f = r.def().requiredFieldIndex(field);
    const int size = r.def().field(f).size;
    if (static_cast<int>(text::characterCount(value)) > size) {
        problem(Severity::Error, s.lineOf(element), std::string(element), value, tooLongText,
                {{"Max", std::to_string(size)}});
        return false;
    }
    if (const auto c = text::firstForeignCharacter(value); !c.empty()) {
        problem(Severity::Error, s.lineOf(element), std::string(element), value, foreignText, {{"Char", c}});
        return false;
    }
    if (const auto c = store::controlCharacter(value)) {
        problem(Severity::Error, s.lineOf(element), std::string(element), value,
                Text{store::controlCharacterText.en, store::controlCharacterText.fr},
                {{"Value", std::to_string(static_cast<std::uint32_t>(*c))}});
        return false;
    }
    r.setText(f, value);
    return true;
}

bool Reader::code(Record& r, records::FieldRef field, records::FieldRef rowField, std::int64_t topicNumber,
                  const Section& s, std::string_view element, Text unknown)
{
    const std::string value = s.get(element);
    if (value.empty()) {
        // Left blank, as the return has it, not the record's default.
        r.setText(field, "");
        if (!rowField.empty())
            r.setNumber(rowField, 0);
        return true;
    }
    const auto row = m_lookup.byCode(topicNumber, value);
    if (!row) {
        problem(Severity::Error, s.lineOf(element), std::string(element), value, unknown);
        return false;
    }
    r.setText(field, row->code);
    if (!rowField.empty())
        r.setNumber(rowField, row->id);
    return true;
}

// Converts an element to cents and sets the field. On failure the number behind into is left
// alone, so a caller's zero stays and a bad amount adds nothing to the sums.
bool Reader::amount(Record& r, records::FieldRef field, const Section& s, std::string_view element, std::int64_t* into)
{
    const std::string value = s.get(element);
    const auto cents = returnAmount(value);
    // Two failures share this branch: text that is no amount, and an amount the field refuses.
    // Whether cents holds a value decides which of the two texts is shown.
    if (!cents || !r.setNumber(field, *cents)) {
        problem(Severity::Error, s.lineOf(element), std::string(element), value, cents ? tooLongText : amountText,
                {{"Max", "11"}});
        return false;
    }
    if (into)
        *into = *cents;
    return true;
}

// Joins area code and number into one integer: "613" and "555-1234" give 6135551234. Both parts
// missing is accepted and leaves the field unset; one without the other is an error.
bool Reader::phone(Record& r, records::FieldRef field, const Section& s)
{
    const std::string area = s.get("cntc_area_cd"), number = s.get("cntc_phn_nbr");
    if (area.empty() && number.empty())
        return true;
    // The length and the hyphen are tested before the cut, so the substrings below are always in
    // range.
    if (!digits(area, 3) || number.size() != 8 || number[3] != '-' || !digits(number.substr(0, 3), 3)
        || !digits(number.substr(4), 4)) {
        problem(Severity::Error, s.lineOf("cntc_phn_nbr"), "cntc_phn_nbr", area + " " + number, phoneText);
        return false;
    }
    r.setNumber(field, std::stoll(area + number.substr(0, 3) + number.substr(4)));
    return true;
}

void Reader::transmitter(const Section& s)
{
    if (m_transmitterOnFile) {
        problem(Severity::Warning, s.line, "T619", {}, transmitterKeptText);
        return;
    }
    Record t(store::transmitterDef());
    t.clear();
    t.applyDefaults();
    // Sent from 2025 on: no address, no MM number and no report type; the
    // transmitter is named by its account and its country.
    const bool byAccount = s.has("TransmitterAccountNumber") || s.has("TransmitterCountryCode")
        || s.has("TransmitterName") || s.has("TransmitterRepID");
    bool ok = text(t, store::tra("NAME01"), s, "l1_nm") & text(t, store::tra("NAME02"), s, "l2_nm")
        & text(t, store::tra("ADDR01"), s, "addr_l1_txt") & text(t, store::tra("ADDR02"), s, "addr_l2_txt")
        & text(t, store::tra("CITY"), s, "cty_nm")
        & code(t, store::tra("PROV"), store::tra("PDL_PROV"), topic::provState, s, "prov_cd", provinceText)
        & text(t, store::tra("TECHNAME"), s, "cntc_nm") & text(t, store::tra("TECHEMAIL"), s, "cntc_email_area")
        & phone(t, store::tra("TECHPHONE"), s);
    const std::string_view countryElement = byAccount ? "TransmitterCountryCode" : "cntry_cd";
    const std::string country = s.get(countryElement);
    t.setNumber(store::tra("PDL_COUNTRY"), 0);
    if (!country.empty()) {
        if (const auto row = m_lookup.byCode(topic::country, country))
            t.setNumber(store::tra("PDL_COUNTRY"), row->id);
        else
            ok = false,
            problem(Severity::Error, s.lineOf(countryElement), std::string(countryElement), country, countryText);
    }
    ok = text(t, store::tra("POSTCODE"), s, "pstl_cd",
              country == "CAN" ? canadianPostalCode(s.get("pstl_cd")) : s.get("pstl_cd"))
        && ok;
    if (byAccount) {
        // The account is named by the element of its kind; no MM number is sent.
        std::string account;
        const store::AccountKind* kind = nullptr;
        for (const auto& k : store::accountKinds)
            if (const auto* v = s.find(k.code); v && !kind)
                kind = &k, account = *v;
        if (!kind || !text::fitsShape(account, kind->pattern)) {
            ok = false;
            problem(Severity::Error, s.lineOf("TransmitterAccountNumber"), "TransmitterAccountNumber", account,
                    transmitterAccountText);
        } else {
            t.setText(store::tra("LOGINKIND"), kind->code);
            ok = text(t, store::tra("LOGINACCOUNT"), s, kind->code) && ok;
        }
        if (const auto* repId = s.find("RepID")) {
            if (!store::isRepId(*repId))
                ok = false, problem(Severity::Error, s.lineOf("RepID"), "RepID", *repId, repIdText);
            else
                ok = text(t, store::tra("REPID"), s, "RepID") && ok;
        }
    } else {
        const std::string number = s.get("trnmtr_nbr");
        if (number.size() == 8 && number.rfind("MM", 0) == 0 && digits(number.substr(2), 6))
            t.setNumber(store::tra("FEDMMNUMBER"), std::stoll(number.substr(2)));
        else
            problem(Severity::Error, s.lineOf("trnmtr_nbr"), "trnmtr_nbr", number, transmitterText);
        ok = text(t, store::tra("FEDTRANSMITTERTYPE"), s, "trnmtr_tcd") && ok;
        const std::string kind = s.get("rpt_tcd");
        if (kind == "O" || kind == "A")
            t.setText(store::tra("FEDDATATYPE"), kind == "O" ? "1" : "2");
        else
            problem(Severity::Error, s.lineOf("rpt_tcd"), "rpt_tcd", kind, reportText);
    }
    const std::string language = upperAscii(s.get("lang_cd"));
    t.setText(store::tra("LANGUAGEISFRENCH"), language == "F" ? "1" : "0");
    m_outcome.transmitter = true;
    if (m_store && ok) {
        m_transmitter = std::move(t);
        m_transmitterByAccount = byAccount;
    }
}

bool Reader::storeTransmitter()
{
    if (!m_transmitter)
        return true;
    Record& t = *m_transmitter;
    // The kind of return, one a file, is the slips' (known once the document has been read).
    if (m_transmitterByAccount)
        for (const auto& plan : m_plans)
            if (plan.dataType == "O" || plan.dataType == "A") {
                t.setText(store::tra("FEDDATATYPE"), plan.dataType == "O" ? "1" : "2");
                break;
            }
    auto& file = m_files.file(FileId::Transmitter);
    file.record() = t;
    if (auto r = file.insert(); !r)
        return fail(r);
    return true;
}

std::optional<std::int64_t> Reader::payerOnFile(const std::string& account, const std::string& name)
{
    if (m_missing.count(FileId::Payer))
        return std::nullopt;
    auto& payers = m_files.file(FileId::Payer);
    payers.record().clear();
    if (!payers.record().setText(store::pyr("SLIPNAME_01"), name))
        return std::nullopt;
    auto r = payers.set(payers.def().keyIndex("KeySumName"), records::Position::AtBuffer, 1);
    std::optional<std::int64_t> found;
    while (r && (r = payers.next()))
        if (upperAscii(text::trimRight(payers.record().text(store::pyr("NR_ACCTNUMBER")))) == upperAscii(account)
            && !m_storedHere.count(payers.record().number(store::pyr("AUTOINC")))) {
            found = payers.record().number(store::pyr("AUTOINC"));
            break;
        }
    payers.pause();
    return found;
}

void Reader::summary(const Section& s)
{
    if (m_return < 0)
        return;
    auto& plan = m_plans[static_cast<std::size_t>(m_return)];
    Record p(m_payerLayout);
    p.clear();
    p.applyDefaults();
    const std::string account = s.get("nr_acct_nbr");
    bool ok = true;
    if (!store::accountNumberWellFormed(account))
        problem(Severity::Error, s.lineOf("nr_acct_nbr"), "nr_acct_nbr", account,
                store::accountNumberShaped(account) ? zeroAccountText : accountText),
            ok = false;
    ok = text(p, store::pyr("NR_ACCTNUMBER"), s, "nr_acct_nbr") && ok;
    ok = text(p, store::pyr("SLIPNAME_01"), s, "l1_nm") & text(p, store::pyr("SLIPNAME_02"), s, "l2_nm")
            & text(p, store::pyr("FILERNAME_03"), s, "l3_nm") & text(p, store::pyr("SLIPADDR_01"), s, "addr_l1_txt")
            & text(p, store::pyr("SLIPADDR_02"), s, "addr_l2_txt") & text(p, store::pyr("SLIPCITY"), s, "cty_nm")
            & code(p, store::pyr("SLIPPROV"), store::pyr("PDL_SLIPPROV"), topic::provState, s, "prov_cd", provinceText)
            & code(p, store::pyr("SLIPCOUNTRY_CODE"), store::pyr("PDL_SLIPCOUNTRY"), topic::country, s, "cntry_cd",
                   countryText)
            & text(p, store::pyr("CONTACTNAME"), s, "cntc_nm") & phone(p, store::pyr("CONTACTPHONE"), s)
            & amount(p, store::pyr("GROSSNR601_602"), s, "tot_nrpt_incamt")
            & amount(p, store::pyr("TAXNR601_602"), s, "tot_nr_nrpt_tx_amt")
        && ok;
    if (text::trimRight(p.text(store::pyr("SLIPNAME_01"))).empty()) {
        const std::string_view at = s.find("l1_nm") ? "l1_nm" : "PAYR_NM";
        problem(Severity::Error, s.lineOf(at), std::string(at), s.get("l1_nm"), payerNameText);
        ok = false;
    }
    const std::string country = s.get("cntry_cd");
    if (country.empty())
        problem(Severity::Warning, s.lineOf(s.has("PAYR_ADDR") ? "cntry_cd" : "NR4Summary"), "cntry_cd", {},
                payerCountryText);
    ok = text(p, store::pyr("SLIPPCODE"), s, "pstl_cd",
              country == "CAN" ? canadianPostalCode(s.get("pstl_cd")) : s.get("pstl_cd"))
        && ok;
    p.setNumber(store::pyr("CONTACTDEFAULT"), 0);
    p.setText(store::pyr("FILINGMETHOD"), "3");
    const std::string year = s.get("tx_yr");
    if (!digits(year, 4)) {
        problem(Severity::Error, s.lineOf("tx_yr"), "tx_yr", year, yearText);
    } else if (const int number = std::stoi(year); number != m_year.year && number != m_year.nextYear) {
        // Nothing of a year the files do not hold is read.
        const std::string offered
            = std::to_string(m_year.year) + (m_year.nextYear ? ", " + std::to_string(m_year.nextYear) : "");
        problem(Severity::Error, s.lineOf("tx_yr"), "tx_yr", year, yearNotOfferedText,
                {{"Value", year}, {"Years", offered}});
        m_refused = true;
        return;
    } else {
        p.setText(store::pyr("YEAR"), year);
        p.setNumber(store::pyr("PERIODENDDATE"), std::stoll(year) * 10000 + 1231);
    }
    const std::string kind = plan.dataType.empty() ? s.get("rpt_tcd") : plan.dataType;
    if (kind == "O" || kind == "A" || kind == "C")
        p.setText(store::pyr("DATAORGAMCXL"), kind == "O" ? "1" : kind == "A" ? "2" : "3");
    else
        problem(Severity::Error, s.lineOf("rpt_tcd"), "rpt_tcd", kind, reportText);
    if (m_amendmentNote && s.find(amendmentNoteElement)) {
        const auto element = std::string(amendmentNoteElement);
        ok = text(p, store::pyrLater("AMENDMENTNOTE"), s, element) && ok;
        std::vector<store::Finding> findings;
        store::checkAmendmentNote(m_year, p, findings);
        for (const auto& f : findings)
            problem(f.warning ? Severity::Warning : Severity::Error, s.lineOf(element), element, {},
                    Text{f.what.en, f.what.fr}, {{"Value", f.value}});
    }
    constexpr records::FieldRef incomeCodes[2][2] = {{store::pyr("INCCODE01"), store::pyr("PDL_INCCODE01")},
                                                     {store::pyr("INCCODE02"), store::pyr("PDL_INCCODE02")}};
    constexpr records::FieldRef currencies[2][2] = {{store::pyr("CURRENCYCODE01"), store::pyr("PDL_CURRENCY01")},
                                                    {store::pyr("CURRENCYCODE02"), store::pyr("PDL_CURRENCY02")}};
    for (int line = 0; line < 2; ++line) {
        if (!plan.incomeCode[line].empty()) {
            const auto row = m_lookup.byCode(topic::incomeNR4, plan.incomeCode[line]);
            p.setText(incomeCodes[line][0], plan.incomeCode[line]);
            p.setNumber(incomeCodes[line][1], row ? row->id : 0);
        }
        if (!plan.currency[line].empty()) {
            const auto row = m_lookup.byCode(topic::currency, plan.currency[line]);
            p.setText(currencies[line][0], plan.currency[line]);
            p.setNumber(currencies[line][1], row ? row->id : 0);
        }
    }
    const std::string count = s.get("slp_cnt");
    if (count.empty() || !digits(count, count.size()) || std::stol(count) != plan.slips)
        problem(Severity::Warning, s.lineOf("slp_cnt"), "slp_cnt", count, slipCountText,
                {{"Value", count}, {"Count", std::to_string(plan.slips)}});
    constexpr std::string_view totals[4]
        = {"tot_gro_1_incamt", "tot_nr_tx_1_amt", "tot_gro_2_incamt", "tot_nr_tx_2_amt"};
    for (int i = 0; i < 4; ++i) {
        const auto total = returnAmount(s.get(totals[i]));
        if (total && *total != plan.sums[i])
            problem(Severity::Warning, s.lineOf(totals[i]), std::string(totals[i]), s.get(totals[i]), totalText,
                    {{"Sum", text::formatDecimal(plan.sums[i], 2, false)}});
    }
    plan.account = account;
    if (ok) {
        if (const auto onFile = payerOnFile(account, std::string(p.text(store::pyr("SLIPNAME_01"))))) {
            plan.onFile = *onFile;
            plan.leftOut = !m_request.replaceExisting;
            if (plan.leftOut)
                problem(Severity::Warning, s.line, "NR4Summary", std::string(p.text(store::pyr("SLIPNAME_01"))),
                        onFileText, {{"Value", std::to_string(*onFile)}});
        }
    }
    m_outcome.returns.push_back({account, std::string(p.text(store::pyr("SLIPNAME_01"))), plan.slips, plan.onFile});
    plan.summarised = true;
    if (!plan.leftOut) {
        ++m_outcome.payers;
        m_outcome.recipients += plan.slips;
    }
    if (storing())
        storePayer(plan, p);
}

void Reader::slip(const Section& s)
{
    if (m_return < 0)
        return;
    auto& plan = m_plans[static_cast<std::size_t>(m_return)];
    ++plan.slips;
    Record& e = m_store ? m_files.record(FileId::Recipient) : m_recipient;
    e.clear();
    e.applyDefaults();
    bool ok = true;
    const std::string type = s.get("rcpnt_tcd");
    if (type.size() != 1 || type[0] < '1' || type[0] > '5')
        ok = false, problem(Severity::Error, s.lineOf("rcpnt_tcd"), "rcpnt_tcd", type, typeText);
    e.setText(store::emp("RCPTTYPE"), type.size() == 1 ? type : "1");
    for (const char* element : {"init", "sec_init"})
        if (!store::validInitial(s.get(element)))
            ok = false, problem(Severity::Error, s.lineOf(element), element, s.get(element), initialText);
    ok = text(e, store::emp("SURNAME_1"), s, "snm") & text(e, store::emp("GIVEN_1"), s, "gvn_nm")
            & text(e, store::emp("INITIAL_1"), s, "init") & text(e, store::emp("SURNAME_2"), s, "sec_snm")
            & text(e, store::emp("GIVEN_2"), s, "sec_gvn_nm") & text(e, store::emp("INITIAL_2"), s, "sec_init")
            & text(e, store::emp("ADDR_01"), s, "addr_l1_txt") & text(e, store::emp("ADDR_02"), s, "addr_l2_txt")
            & text(e, store::emp("CITY"), s, "cty_nm") & text(e, store::emp("FOREIGNSIN"), s, "fssn_nbr")
            & text(e, store::emp("USER_ID"), s, "payr_nbr")
            & code(e, store::emp("COUNTRY_CODE"), store::emp("PDL_COUNTRY"), topic::country, s, "cntry_cd", countryText)
            & code(e, store::emp("TAXCOUNTRYCODE"), store::emp("PDL_TAXCOUNTRY"), topic::country, s, "tx_cntry_cd",
                   countryText)
            & code(e, store::emp("BOX18_EXEMPTCODE"), {}, topic::exemptionCode, s, "tx_xmpt_1_cd", exemptionText)
            & code(e, store::emp("BOX28_EXEMPTCODE"), {}, topic::exemptionCode, s, "tx_xmpt_2_cd", exemptionText)
        && ok;
    std::int64_t cents[4] = {0, 0, 0, 0};
    ok = amount(e, store::emp("BOX16_GROSS"), s, "gro_1_incamt", &cents[0])
            & amount(e, store::emp("BOX17_WITHHELD"), s, "nr_tx_1_amt", &cents[1])
            & amount(e, store::emp("BOX26_GROSS"), s, "gro_2_incamt", &cents[2])
            & amount(e, store::emp("BOX27_WITHHELD"), s, "nr_tx_2_amt", &cents[3])
        && ok;
    if (type >= "3")
        ok = text(e, store::emp("NAME_01"), s, "l1_nm") & text(e, store::emp("NAME_02"), s, "l2_nm") && ok;
    else if (const auto lines = store::recipientNameLines(e))
        e.setText(store::emp("NAME_01"), lines->first), e.setText(store::emp("NAME_02"), lines->second);
    const std::string country(e.text(store::emp("COUNTRY_CODE")));
    const std::string state = s.get("ste_cd");
    if (country == "USA") {
        ok = code(e, store::emp("PROV"), store::emp("PDL_PROV"), topic::usState, s, "ste_cd", provinceText) && ok;
        if (const auto row = m_lookup.byCode(topic::provState, e.text(store::emp("PROV"))))
            e.setNumber(store::emp("PDL_PROV"), row->id);
    } else if (country == "CAN") {
        ok = code(e, store::emp("PROV"), store::emp("PDL_PROV"), topic::provState, s, "ste_cd", provinceText) && ok;
        if (state.empty())
            problem(Severity::Warning, s.lineOf("ste_cd"), "ste_cd", state, canadianProvinceText);
    } else {
        const auto zz = m_lookup.byCode(topic::provState, store::outsideCode);
        e.setText(store::emp("PROV"), store::outsideCode);
        e.setNumber(store::emp("PDL_PROV"), zz ? zz->id : 0);
    }
    ok = text(e, store::emp("PCODE"), s, "fgn_pstl_cd",
              country == "CAN" ? canadianPostalCode(s.get("fgn_pstl_cd")) : s.get("fgn_pstl_cd"))
        && ok;
    // A slip of the return is a slip, with amounts or without.
    e.setNumber(store::emp("PRINT_NR"), 1);

    {
        for (int i = 0; i < 4; ++i)
            plan.sums[i] += cents[i];
        // The payer takes the income code and currency of each line from its
        // first slip with an amount there. Records that hold them per slip
        // keep another slip's own; the others refuse a payer that mixes them.
        for (int line = 0; line < 2; ++line) {
            if (cents[line * 2] == 0 && cents[line * 2 + 1] == 0)
                continue;
            const std::string n = std::to_string(line + 1);
            const std::pair<std::string, Text> codes[2]
                = {{"inc_" + n + "_tcd", incomeText}, {"crcy_" + n + "_cd", currencyText}};
            std::string* kept[2] = {&plan.incomeCode[line], &plan.currency[line]};
            for (int k = 0; k < 2; ++k) {
                const std::string value = s.get(codes[k].first);
                if (value.empty())
                    continue;
                const auto row = m_lookup.byCode(k == 0 ? topic::incomeNR4 : topic::currency, value);
                const int ownField = m_ownCodes[line][k];
                if (!row)
                    problem(Severity::Error, s.lineOf(codes[k].first), codes[k].first, value, codes[k].second),
                        ok = false;
                else if (kept[k]->empty())
                    *kept[k] = value;
                else if (*kept[k] == value)
                    continue;
                else if (ownField >= 0)
                    e.setText(ownField, row->code);
                else
                    problem(Severity::Error, s.lineOf(codes[k].first), codes[k].first, value, mixedCodesText,
                            {{"Value", *kept[k]}});
            }
        }
        canadianNumber(e, s, ok);
        const std::string kind = s.get("rpt_tcd");
        if (kind != "O" && kind != "A" && kind != "C")
            problem(Severity::Error, s.lineOf("rpt_tcd"), "rpt_tcd", kind, reportText);
        else if (plan.dataType.empty())
            plan.dataType = kind;
        if (!plan.account.empty() && s.get("nr_acct_nbr") != plan.account)
            problem(Severity::Warning, s.lineOf("nr_acct_nbr"), "nr_acct_nbr", s.get("nr_acct_nbr"), slipAccountText,
                    {{"Value", plan.account}});
        if (plan.account.empty())
            plan.account = s.get("nr_acct_nbr");
        // The tax authority's rules on a slip, as the check before filing holds them.
        if (ok && e.number(store::emp("PRINT_NR")) != 0) {
            if (!m_rules)
                m_rules.emplace(e.def(), m_lookup.codes());
            std::vector<store::Finding> findings;
            m_rules->check(e, findings);
            for (const auto& f : findings)
                problem(f.warning ? Severity::Warning : Severity::Error, s.line, "NR4Slip",
                        f.field >= 0 ? std::string(e.text(f.field)) : std::string(), Text{f.what.en, f.what.fr},
                        {{"Value", f.value}});
        }
    }
    // Once any error is found nothing is stored: what was is rolled back.
    if (!storing() || plan.payerId == 0)
        return;
    e.setNumber(store::emp("PAYERAUTOINC"), plan.payerId);
    if (auto r = m_files.file(FileId::Recipient).insert(); !r)
        fail(r);
}

// <CIN>: one element of the kind of number, the no-number value in the SIN's
// meaning none. Checked by the year's shapes as saving checks it.
void Reader::canadianNumber(Record& e, const Section& s, bool& ok)
{
    if (m_canadianNumber.empty() || !s.has(m_canadianNumber))
        return;
    const auto& shape = m_year.canadianNumber;
    std::string element = m_canadianNumber, kind, number;
    for (const auto& [name, code] : m_canadianNumberKinds)
        if (const auto* v = s.find(name)) {
            element = name;
            kind = code;
            number = *v;
            break;
        }
    if (kind.empty()) {
        problem(Severity::Error, s.lineOf(m_canadianNumber), m_canadianNumber, {}, canadianNumberText,
                {{"Value", m_canadianNumber}});
        ok = false;
        return;
    }
    if (kind == "sin" && number == shape.noNumber)
        kind.clear(), number.clear();
    if (!text(e, store::empLater("CINKIND"), s, element, kind)
        || !text(e, store::empLater("CIN"), s, element, number)) {
        ok = false;
        return;
    }
    std::vector<store::Finding> findings;
    store::checkYearFields(m_year, m_lookup.codes(), e, findings);
    for (const auto& f : findings)
        if (f.field == e.field(store::empLater("CINKIND")) || f.field == e.field(store::empLater("CIN"))) {
            problem(Severity::Error, s.lineOf(element), element, number, Text{f.what.en, f.what.fr},
                    {{"Value", f.value}});
            ok = false;
        }
}

bool Reader::recipientsOf(std::int64_t payerId, std::vector<std::int64_t>& ids)
{
    auto& recipients = m_files.file(FileId::Recipient);
    recipients.record().clear();
    recipients.record().setNumber(store::emp("PAYERAUTOINC"), payerId);
    auto r = recipients.set(recipients.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
    while (r && (r = recipients.next()))
        ids.push_back(recipients.record().number(store::emp("AUTOINC")));
    recipients.pause();
    if (r.status() != records::Status::EndOfFile)
        return fail(r);
    return true;
}

bool Reader::removeRecipients(const std::vector<std::int64_t>& ids)
{
    auto& recipients = m_files.file(FileId::Recipient);
    for (auto id : ids) {
        recipients.record().clear();
        recipients.record().setNumber(store::emp("AUTOINC"), id);
        if (auto r = recipients.fetch("KeyAutoInc"); !r)
            return fail(r);
        if (auto r = recipients.remove(); !r)
            return fail(r);
    }
    return true;
}

// The payer its slips are stored under until the summary names it.
bool Reader::openPayer(ReturnPlan& plan)
{
    auto& payers = m_files.file(FileId::Payer);
    payers.record().clear();
    payers.record().applyDefaults();
    if (auto r = payers.insert(); !r)
        return fail(r);
    plan.payerId = payers.record().number(store::pyr("AUTOINC"));
    m_storedHere.insert(plan.payerId);
    return true;
}

bool Reader::storePayer(ReturnPlan& plan, const Record& payer)
{
    auto& payers = m_files.file(FileId::Payer);
    const auto put = [&](std::int64_t id, bool keepOwn) {
        payers.record().clear();
        if (auto r = store::fetchPayer(payers, id); !r)
            return fail(r);
        // Replaced, the payer keeps its id, identifier and notes.
        for (int f = 0; f < payers.def().fieldCount(); ++f) {
            if (f == payers.def().requiredFieldIndex(store::pyr("AUTOINC"))
                || (keepOwn
                    && (f == payers.def().requiredFieldIndex(store::pyr("USER_ID"))
                        || f == payers.def().requiredFieldIndex(store::pyr("MEMO")))))
                continue;
            if (payers.def().field(f).type == records::FieldType::Text)
                payers.record().setText(f, payer.text(f));
            else
                payers.record().setNumber(f, payer.number(f));
        }
        if (auto c = payers.change(); !c)
            return fail(c);
        return true;
    };
    const auto dropOpened = [&] {
        payers.record().clear();
        if (auto r = store::fetchPayer(payers, plan.payerId); !r)
            return fail(r);
        if (auto r = payers.remove(); !r)
            return fail(r);
        m_storedHere.erase(plan.payerId);
        plan.payerId = 0;
        return true;
    };
    if (plan.payerId == 0)
        return true;
    if (plan.onFile == 0)
        return put(plan.payerId, false);
    if (plan.leftOut) {
        std::vector<std::int64_t> ids;
        return recipientsOf(plan.payerId, ids) && removeRecipients(ids) && dropOpened();
    }
    // Replaced: its recipients on file go, the ones just read move to it.
    std::vector<std::int64_t> old, read;
    if (!recipientsOf(plan.onFile, old) || !removeRecipients(old) || !recipientsOf(plan.payerId, read))
        return false;
    auto& recipients = m_files.file(FileId::Recipient);
    for (auto id : read) {
        recipients.record().clear();
        recipients.record().setNumber(store::emp("AUTOINC"), id);
        if (auto r = recipients.fetch("KeyAutoInc"); !r)
            return fail(r);
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), plan.onFile);
        if (auto r = recipients.change(); !r)
            return fail(r);
    }
    if (!dropOpened())
        return false;
    plan.payerId = plan.onFile;
    return put(plan.onFile, true);
}

void Reader::section(Kind kind, const Section& s)
{
    switch (kind) {
    case Kind::T619: transmitter(s); break;
    case Kind::Slip: slip(s); break;
    case Kind::Summary: summary(s); break;
    case Kind::None: break;
    }
}

bool Reader::documentType(long line)
{
    // Never reached past the screening; kept so that no declaration is ever expanded.
    problem(Severity::Error, line, "DOCTYPE", {}, doctypeText);
    return refuse();
}

bool Reader::startElement(std::string_view utf8Name, long line)
{
    auto& w = m_walk;
    std::string name = ascii(utf8Name);
    if (w.path.size() >= maxDepth) {
        problem(Severity::Error, line, name, {}, tooDeepText, {{"Max", std::to_string(maxDepth)}});
        return refuse();
    }
    if (w.path.empty() && name != "Submission") {
        problem(Severity::Error, line, name, name, notSubmissionText, {{"Value", name}});
        return refuse();
    }
    if (w.path.size() == 2 && w.path[1] == "Return" && name != "NR4") {
        problem(Severity::Error, line, name, name, notNr4Text, {{"Value", name}});
        return refuse();
    }
    if (w.path.size() == 1 && name == "Return") {
        ++m_return;
        w.sawContent = true;
        if (m_plans.size() >= maxReturns) {
            problem(Severity::Error, line, "Return", {}, tooManyReturnsText, {{"Max", std::to_string(maxReturns)}});
            return refuse();
        }
        m_plans.emplace_back();
        if (storing() && !openPayer(m_plans.back()))
            return refuse();
    }
    auto& s = w.section;
    if (w.kind == Kind::None && (name == "T619" || name == "NR4Slip" || name == "NR4Summary")) {
        w.kind = name == "T619" ? Kind::T619 : name == "NR4Slip" ? Kind::Slip : Kind::Summary;
        w.sawContent = w.sawContent || w.kind == Kind::T619;
        w.sectionDepth = w.path.size();
        s.values.clear();
        s.lines.clear();
        s.elements.clear();
        s.line = line;
    } else if (w.kind != Kind::None) {
        if (s.elements.size() >= maxSectionElements) {
            problem(Severity::Error, line, name, {}, tooManyElementsText,
                    {{"Max", std::to_string(maxSectionElements)}});
            return refuse();
        }
        if (w.leaf && w.path.size() > w.sectionDepth + 1 && knownElement(w.kind, w.path.back())
            && !container(w.path.back()))
            problem(Severity::Error, line, w.path.back(), name, elementInTextText, {{"Value", w.path.back()}});
        const bool isKnown = knownElement(w.kind, name);
        if (!isKnown && m_unknown.size() < maxSectionElements && m_unknown.insert(name).second)
            problem(Severity::Warning, line, name, {}, unknownElementText);
    }
    if (w.kind != Kind::None && w.path.size() > w.sectionDepth)
        s.elements.push_back(name);
    w.path.push_back(std::move(name));
    w.value.clear();
    w.leaf = true;
    return going();
}

bool Reader::characters(std::string_view utf8)
{
    auto& w = m_walk;
    // Longer than any field can be: the rest is not kept, the value is refused as too long.
    if (w.kind != Kind::None && w.leaf && w.value.size() <= maxValueBytes)
        w.value.append(utf8);
    return going();
}

bool Reader::endElement(long line)
{
    auto& w = m_walk;
    if (w.kind != Kind::None && w.path.size() == w.sectionDepth + 1) {
        const Kind k = w.kind;
        w.kind = Kind::None;
        section(k, w.section);
        if (k == Kind::Slip && m_progress && ++m_slipsSeen % 64 == 0) {
            m_progress->setProgress(w.file->pos(), w.size);
            if (m_progress->cancelled()) {
                m_outcome.endCancelled();
                return refuse();
            }
        }
    } else if (w.kind != Kind::None && w.leaf) {
        w.section.values.emplace_back(w.path.back(), std::string(text::trimRight(w.value)));
        w.section.lines.push_back(line);
    }
    w.leaf = false;
    // A Return without its summary is refused where it ends, before the next is read.
    if (w.path.size() == 2 && w.path.back() == "Return" && m_return >= 0
        && !m_plans[static_cast<std::size_t>(m_return)].summarised && !m_refused) {
        problem(Severity::Error, line, "Return", {}, noSummaryText);
        return refuse();
    }
    w.path.pop_back();
    return going();
}

bool Reader::stream()
{
    m_return = -1;
    QFile file(QString::fromStdString(m_request.file.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        problem(Severity::Error, 0, {}, m_request.file.string(), cannotReadText);
        return false;
    }
    if (const auto screened = screenDocument(file); !screened.ok) {
        problem(Severity::Error, screened.line, {}, {}, screened.what);
        return false;
    }
    if (!file.seek(0)) {
        problem(Severity::Error, 0, {}, m_request.file.string(), cannotReadText);
        return false;
    }
    m_walk = Walk{};
    m_walk.file = &file;
    m_walk.size = file.size();
    const auto end = xml::readStream([&](char* into, std::int64_t size) { return file.read(into, size); }, *this);
    if (m_walk.ended)
        return false;
    const auto& path = m_walk.path;
    if (end.unreadable) {
        problem(Severity::Error, 0, {}, m_request.file.string(), cannotReadText);
        return false;
    }
    if (end.tooManyNames) {
        problem(Severity::Error, end.line, path.empty() ? std::string() : path.back(), {}, tooManyNamesText,
                {{"Max", std::to_string(xml::maxDistinctNames)}});
        return false;
    }
    if (!end.wellFormed) {
        problem(Severity::Error, end.line, path.empty() ? std::string() : path.back(), {}, malformedText,
                {{"Value", end.error}});
        return false;
    }
    if (m_refused)
        return false;
    if (!m_walk.sawContent) {
        problem(Severity::Error, 0, "Submission", {}, emptyText);
        return false;
    }
    for (std::size_t i = 0; i < m_plans.size(); ++i)
        if (!m_plans[i].summarised)
            problem(Severity::Error, 0, "Return", {}, noSummaryText);
    return !m_stopped;
}

XmlImportOutcome Reader::run(bool storeIt)
{
    m_store = storeIt;
    // A check only reads: a file that is not there holds nothing and is not
    // created, so that a refused import leaves a new data directory as it was.
    const auto names = m_files.names();
    for (auto id : {FileId::Payer, FileId::Recipient, FileId::Transmitter}) {
        std::error_code error;
        if (!storeIt && !std::filesystem::exists(records::pathOnDisk(store::pathOf(id, names)), error)) {
            m_missing.insert(id);
            continue;
        }
        if (auto r = storeIt ? m_files.open(id) : m_files.openAlone(id); !r) {
            m_outcome.failure = r;
            return m_outcome;
        }
    }
    if (auto r = m_lookup.load(m_files.owner(), m_request.programDir); !r) {
        m_outcome.failure = r;
        return m_outcome;
    }
    // Storing, what is on file (the transmitter, the payer with an account
    // number and name) is looked at under the write lock, so that an import
    // beside this one cannot store the same payers in between.
    std::optional<records::Transaction> transaction;
    if (storeIt) {
        transaction.emplace(m_files.owner(),
                            std::initializer_list<records::RecordFile*>{&m_files.file(FileId::Payer),
                                                                        &m_files.file(FileId::Recipient),
                                                                        &m_files.file(FileId::Transmitter)});
        if (!transaction->begun()) {
            m_outcome.failure = transaction->begun();
            return m_outcome;
        }
    }
    if (!m_missing.count(FileId::Transmitter)) {
        const auto transmitters = m_files.file(FileId::Transmitter).count();
        if (!transmitters) {
            m_outcome.failure = transmitters.result();
            return m_outcome;
        }
        m_transmitterOnFile = *transmitters > 0;
    }
    // Read once: storing, each slip is stored as it is read, and all of it is
    // rolled back when the document is refused or the import fails.
    const bool read = stream();
    if (m_failed) {
        m_outcome.failure = m_failure;
        if (!m_outcome.isCancelled())
            m_outcome.endFailed();
        return m_outcome;
    }
    if (!read || m_outcome.problems.hasErrors()) {
        if (!m_outcome.isCancelled())
            m_outcome.endRefused();
        return m_outcome;
    }
    if (!storeIt) {
        m_outcome.endChecked();
        return m_outcome;
    }
    if (!storeTransmitter()) {
        m_outcome.failure = m_failure;
        m_outcome.endFailed();
        return m_outcome;
    }
    for (const auto& plan : m_plans) {
        if (plan.leftOut || plan.payerId == 0)
            continue;
        if (auto r = store::refreshPayerCounts(m_files, plan.payerId); !r) {
            m_outcome.failure = r;
            return m_outcome;
        }
    }
    if (auto r = transaction->commit(); !r) {
        m_outcome.failure = r;
        return m_outcome;
    }
    m_outcome.endStored();
    return m_outcome;
}

}  // namespace

XmlImportOutcome checkXmlReturn(store::FileSet& files, const XmlImportRequest& request, ui::Progress* progress)
{
    return Reader(files, request, progress).run(false);
}

namespace {

// Directories of their own beside the record files, removed with what they hold.
class Staging {
public:
    ~Staging()
    {
        for (const auto& [parent, dir] : m_dirs) {
            std::error_code error;
            std::filesystem::remove_all(dir, error);
        }
    }
    // The staging directory beside the files of parent; empty when none can be made.
    std::filesystem::path in(const std::filesystem::path& parent)
    {
        for (const auto& [p, dir] : m_dirs)
            if (p == parent)
                return dir;
        // A name no other run has taken: creating the directory fails when it exists.
        static std::mt19937_64 draw{std::random_device{}()};
        for (int attempt = 0; attempt < 16; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".nr4-import-%012llx",
                          static_cast<unsigned long long>(draw() & 0xffffffffffffULL));
            std::error_code error;
            if (std::filesystem::create_directory(parent / name, error)) {
                m_dirs.emplace_back(parent, parent / name);
                return m_dirs.back().second;
            }
            if (error)
                return {};
        }
        return {};
    }

private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> m_dirs;
};

// Into a directory without any of its record files: the files are made and
// stored in staging directories beside their places and linked into them
// once stored, so that the document is read once and a refused one leaves no
// file. Nothing when the payer or recipient file cannot be put in place (one
// has appeared meanwhile, or the disk takes no links): nothing of the run is
// then left, and the document is checked and stored as into existing files.
std::optional<XmlImportOutcome> storeIntoNewFiles(const store::FileNames& names, const XmlImportRequest& request,
                                                  ui::Progress* progress)
{
    namespace fs = std::filesystem;
    Staging staging;
    const auto stagedPath = [&](const fs::path& path) {
        const auto full = fs::absolute(path).lexically_normal();
        const auto dir = staging.in(full.parent_path());
        return dir.empty() ? fs::path() : dir / full.filename();
    };
    auto staged = names;
    staged.fileParent = stagedPath(names.fileParent).string();
    staged.fileChild = stagedPath(names.fileChild).string();
    staged.programDir = stagedPath(names.programDir / store::transmitterFileName).parent_path();
    if (staged.fileParent.empty() || staged.fileChild.empty() || staged.programDir.empty())
        return std::nullopt;
    XmlImportOutcome outcome;
    {
        store::FileSet files([staged] { return staged; });
        outcome = Reader(files, request, progress).run(true);
    }
    if (!outcome.isStored())
        return outcome;
    // The payers first: a file that appears later is another program's. The
    // payers and recipients go in place together or not at all, so that no
    // payer counts recipients that are not there.
    for (auto id : {FileId::Payer, FileId::Recipient, FileId::Transmitter}) {
        const auto to = records::pathOnDisk(store::pathOf(id, names));
        std::error_code error;
        fs::create_hard_link(records::pathOnDisk(store::pathOf(id, staged)), to, error);
        if (!error)
            continue;
        if (id == FileId::Payer)
            return std::nullopt;
        if (id == FileId::Recipient) {
            // The payer file in place is this run's own link: nobody has had it yet.
            const auto payers = records::pathOnDisk(store::pathOf(FileId::Payer, names));
            std::error_code ignored;
            if (fs::equivalent(payers, records::pathOnDisk(store::pathOf(FileId::Payer, staged)), ignored))
                fs::remove(payers, ignored);
            return std::nullopt;
        }
        if (id == FileId::Transmitter && outcome.transmitter) {
            // As when the other program's transmitter is there before the import.
            ImportProblem kept;
            kept.severity = Severity::Warning;
            kept.column = "T619";
            kept.what = transmitterKeptText;
            outcome.problems.add(std::move(kept));
        }
    }
    return outcome;
}

}  // namespace

XmlImportOutcome storeXmlReturn(store::FileSet& files, const XmlImportRequest& request, ui::Progress* progress)
{
    const auto names = files.names();
    const auto countMissing = [&] {
        int missing = 0;
        for (auto id : {FileId::Payer, FileId::Recipient, FileId::Transmitter}) {
            std::error_code error;
            if (!std::filesystem::exists(records::pathOnDisk(store::pathOf(id, names)), error))
                ++missing;
        }
        return missing;
    };
    int missing = countMissing();
    if (missing == 3) {
        // Two imports into one new directory: the second waits until the first
        // has put its files in place, then stores into them as into any.
        const auto dataDir = std::filesystem::absolute(names.fileParent).lexically_normal().parent_path();
        std::unique_ptr<files::FileLock> newFiles;
        for (int waited = 0; !newFiles && waited < 600; ++waited) {
            newFiles = files::FileLock::tryLock(dataDir / ".nr4-import.lck");
            if (!newFiles)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        missing = countMissing();
        if (newFiles && missing == 3)
            if (auto stored = storeIntoNewFiles(names, request, progress))
                return std::move(*stored);
    }
    // Into a directory with some of its record files, the document is checked
    // first, so that a refused one creates none.
    if (missing > 0) {
        auto checked = Reader(files, request, progress).run(false);
        if (!checked.isChecked())
            return checked;
    }
    return Reader(files, request, progress).run(true);
}

XmlImportOutcome importXmlReturn(ui::Ui& ui, const store::FileNames& names, XmlImportRequest request,
                                 const XmlProblemsAnswer& answer, const ReplaceQuestion& replace)
{
    const Text title{"Importing an NR4 XML return", "Importation d'une déclaration NR4 en XML"};
    XmlImportOutcome outcome;
    const auto checked = ui.runJob(title.in(request.language), [&](ui::Progress& progress) {
        store::FileSet files([names] { return names; });
        outcome = checkXmlReturn(files, request, &progress);
    });
    if (checked == ui::RunEnd::Cancelled || outcome.isCancelled()) {
        outcome.endCancelled();
        return outcome;
    }
    if (!outcome.isChecked()) {
        if (!outcome.problems.empty())
            answer(outcome.problems, true);
        return outcome;
    }
    std::vector<XmlReturnFound> onFile;
    for (const auto& r : outcome.returns)
        if (r.onFile != 0)
            onFile.push_back(r);
    request.replaceExisting = !onFile.empty() && replace(onFile);
    if (!request.replaceExisting && !outcome.problems.empty() && !answer(outcome.problems, false)) {
        outcome.endCancelled();
        return outcome;
    }
    const auto stored = ui.runJob(title.in(request.language), [&](ui::Progress& progress) {
        store::FileSet files([names] { return names; });
        outcome = storeXmlReturn(files, request, &progress);
    });
    if (stored == ui::RunEnd::Cancelled && !outcome.isStored())
        outcome.endCancelled();
    return outcome;
}

// Uses the outcome's own totals, in which payers that were left out and their slips are not
// counted.
std::string xmlImportedText(const XmlImportOutcome& outcome, Language language)
{
    return text::replacePlaceholders(
        importedMessage.in(language),
        {{"Payers", std::to_string(outcome.payers)}, {"Recipients", std::to_string(outcome.recipients)}});
}

}  // namespace nr4::interchange
