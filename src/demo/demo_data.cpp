/*
 * Writes a made-up data set of one operator, one transmitter, payers and their recipients, all
 * inside one transaction. writeDemoData checks the options, opens the four files, makes sure they
 * are empty and lets DemoWriter fill them in that order. Each payer's recipients are inserted
 * before the payer itself, because the payer's record holds their counts and tax. Values are drawn
 * from seeded generators, so an added, dropped or moved draw changes what follows it.
 * copyLookupFiles stands apart from the transaction and copies the files that hold the
 * descriptions.
 */
#include "demo/demo_data.h"

#include "platform/text/windows1252.h"
#include "platform/records/owner.h"
#include "shell/messages.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/recipient_rules.h"
#include "store/tax_year.h"
#include "store/users_file.h"
#include "store/transmitter_file.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "store/year_records.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <vector>

namespace nr4::demo {

// The reference points into a static table, so it stays valid for the whole run.
const DemoAccount& demoAccountOf(int year)
{
    // By the year's remainder of 4: 2025 an NR4 account, 2026 a business number with a representative.
    static constexpr DemoAccount accounts[] = {
        {"bn9", "123456782", ""},
        {"nr4", "NRA482139", ""},
        {"bn15", "123456782RZ0001", "RDM4821"},
        {"trust", "T48213907", ""},
    };
    // Adding 4 before the second remainder keeps the index within 0 to 3 for a negative year too:
    // -1 gives -1, then 3.
    return accounts[static_cast<std::size_t>(((year % 4) + 4) % 4)];
}

// Years 0 to 3 reach each row of the table once. Null means an unknown kind, the empty text
// included.
const DemoAccount* demoAccountOfKind(std::string_view kind)
{
    for (int year = 0; year < 4; ++year)
        if (demoAccountOf(year).kind == kind)
            return &demoAccountOf(year);
    return nullptr;
}

namespace {

using records::Record;
using records::RecordFile;
using records::Result;
using store::FileId;

// Lookup rows of the shipped lookup files, by the codes the data set uses.
struct Place {
    std::string_view city;
    std::string_view prov;
    // Goes into the PDL_ fields next to the code in prov, so the two must name the same province:
    // each "QC" here has row 330.
    std::int64_t provRow;  // topic 4
    std::string_view postalCode;
    std::string_view street;
};

// Three of the eleven places are in Quebec, and a payer placed there always gets French as its
// language.
constexpr Place canadianPlaces[] = {
    {"Montréal", "QC", 330, "H2X 1Y4", "rue Sainte-Catherine Ouest"},
    {"Québec", "QC", 330, "G1R 4P5", "rue Saint-Jean"},
    {"Trois-Rivières", "QC", 330, "G9A 5H7", "rue des Forges"},
    {"Vancouver", "BC", 183, "V6B 1A1", "West Hastings Street"},
    {"Toronto", "ON", 328, "M5H 2N2", "Bay Street"},
    {"Ottawa", "ON", 328, "K1P 5G4", "Sparks Street"},
    {"Calgary", "AB", 321, "T2P 1J9", "Stephen Avenue"},
    {"Winnipeg", "MB", 322, "R3C 4T3", "Portage Avenue"},
    {"Halifax", "NS", 325, "B3J 3K5", "Barrington Street"},
    {"Moncton", "NB", 323, "E1C 4M6", "rue Main"},
    {"Saskatoon", "SK", 331, "S7K 1J5", "Spadina Crescent"},
};

// A country a recipient may live in. Its code and row are written as a pair, both for the address
// and for the tax country.
struct Country {
    std::string_view code;
    std::int64_t row;  // topic 1
    bool french;  // correspondence in French
    std::vector<Place> places;  // the province is "ZZ" outside the United States
};

// Built at the first call and kept, so references to a country or one of its places stay valid.
// Each country needs at least one place, because the draw among them cannot handle an empty list.
const std::vector<Country>& countries()
{
    static const std::vector<Country> list{
        {"USA",
         1,
         false,
         {{"New York", "NY", 370, "10001", "Fifth Avenue"},
          {"San Francisco", "CA", 338, "94105", "Market Street"},
          {"Miami", "FL", 343, "33131", "Brickell Avenue"},
          {"Seattle", "WA", 385, "98101", "Pike Street"},
          {"Austin", "TX", 380, "78701", "Congress Avenue"},
          {"Chicago", "IL", 349, "60601", "North Michigan Avenue"},
          {"Boston", "MA", 354, "02108", "Beacon Street"}}},
        {"FRA",
         77,
         true,
         {{"Paris", "ZZ", 389, "75008", "rue du Faubourg Saint-Honoré"},
          {"Lyon", "ZZ", 389, "69002", "quai Saint-Antoine"}}},
        {"BEL", 21, true, {{"Bruxelles", "ZZ", 389, "1000", "boulevard Anspach"}}},
        {"CHE", 43, true, {{"Genève", "ZZ", 389, "1204", "rue du Rhône"}}},
        {"DEU", 61, false, {{"München", "ZZ", 389, "80331", "Maximilianstraße"}}},
        {"GBR", 81, false, {{"London", "ZZ", 389, "SW1A 1AA", "Whitehall"}}},
        {"ITA", 113, false, {{"Milano", "ZZ", 389, "20121", "Via Manzoni"}}},
        {"JPN", 117, false, {{"Tokyo", "ZZ", 389, "100-0005", "Marunouchi"}}},
        {"MEX", 144, false, {{"Ciudad de México", "ZZ", 389, "06600", "Paseo de la Reforma"}}},
        {"ESP", 71, false, {{"Barcelona", "ZZ", 389, "08001", "La Rambla"}}},
        {"HTI", 102, true, {{"Port-au-Prince", "ZZ", 389, "", "rue Capois"}}},
        {"SEN", 197, true, {{"Dakar", "ZZ", 389, "", "avenue Léopold Sédar Senghor"}}},
        {"NLD", 169, false, {{"Amsterdam", "ZZ", 389, "1012 AB", "Damrak"}}},
    };
    return list;
}

// A code with the row of its lookup entry; records take both, so they must be changed together.
struct Coded {
    std::string_view code;
    std::int64_t row;
};
// Needs at least two different codes: yearFields redraws until it finds one that differs from the
// payer's.
constexpr Coded incomeCodes[] = {{"02", 574}, {"06", 578}, {"09", 581}, {"11", 583}, {"13", 585}, {"61", 625}};
// CAD stands three times so that about three draws in five give it.
constexpr Coded currencies[] = {{"CAD", 155}, {"CAD", 155}, {"CAD", 155}, {"USD", 530}, {"EUR", 433}};
constexpr std::int64_t countryCanada = 4;
// decimal(11,2), in cents: only a payer of a huge set could reach it.
constexpr std::int64_t largestAmount = 99999999999;
// The same row as the "QC" places above, for the transmitter's address.
constexpr std::int64_t provinceQuebec = 330;

constexpr std::string_view payerFirst[] = {
    "Côté",     "Lefèvre",  "Gagnon",     "Bélanger",    "Maple Leaf", "Pacifique", "Laurentides",
    "Northern", "Château",  "Saint-Éloi", "Atlantique",  "Prairie",    "Hélios",    "Boréal",
    "Fjord",    "Québécor", "Ste-Agathe", "Great Lakes", "Outaouais",  "Cèdres",
};
// Each begins with a space because it is appended straight to a first part: "Boréal" and "
// Fiducie" make "Boréal Fiducie". The words "Fiducie" and "Trust" also mark the payer as an estate
// or trust.
constexpr std::string_view payerSecond[] = {
    " Placements inc.", " & Fils ltée",   " Redevances Ltd.", " Fiducie",       " Immobilier",
    " Énergie inc.",    " Holdings Ltd.", " Éditions",        " Pension Trust", " Gestion ltée",
    " Royalties Corp.", " Capital",       " Bois d'œuvre",    " Hydro inc.",    " Coopérative",
};
constexpr std::string_view surnames[] = {
    "Dupré",    "Lefèvre",  "Müller",  "Núñez",   "Bélanger", "Østergaard", "Schäfer",  "Gómez",   "O'Brien", "Björk",
    "Côté",     "Lévesque", "Smith",   "Johnson", "Rossi",    "Tanaka",     "Dubois",   "Lambert", "Mercier", "Girard",
    "Fournier", "Leclerc",  "Ferrari", "Jansen",  "García",   "Çelik",      "Bouchard", "Chénier", "Noël",    "Åberg",
};
constexpr std::string_view givenNames[] = {
    "Hélène", "François", "Zoë",   "José",  "Élodie", "Jérôme", "Ingrid", "Marie-Ève", "Benoît", "Chloé",
    "Anaïs",  "Noël",     "James", "Emily", "Hans",   "Sofía",  "Renée",  "André",     "Léa",    "Maëlle",
};
constexpr std::string_view companies[] = {
    "Société Générale d'Édition", "Bavaria Verlag GmbH",      "Acme Holdings LLC",       "Éditions du Rhône SA",
    "Rossi & Figli S.p.A.",       "Tanaka Shoji K.K.",        "Amsterdam Média B.V.",    "Crédit Lyonnais Placements",
    "Müller Lizenzen AG",         "Hudson River Capital LLC", "Compañía Minera del Sur", "Château Lafleur SARL",
};
constexpr std::string_view trusts[] = {
    "Fiducie familiale Dupré", "The Whitmore Family Trust",  "Succession Lévesque",
    "Fondation Noël-Chénier",  "Estate of Margaret O'Brien",
};
constexpr std::string_view governments[] = {
    "Gouvernement du Sénégal", "Ministère des Finances",       "State of Washington Pension",
    "Ville de Genève",         "Republic of Ireland Treasury",
};
// One letter is drawn by its position when a line has no tax withheld.
constexpr std::string_view exemptionCodes = "GHIMNOPQRSTU";
// Two of the six are blank, so about a third of the payers have no memo.
constexpr std::string_view memos[] = {
    "",
    "",
    "Appeler avant le 28 février.",
    "Confirm NR301 forms on file.",
    "Envoyer les feuillets en français.",
    "Payer also files T5 slips.",
};

// Pads with zeros on the left and never shortens: 42 at width 5 gives "00042", while 1234567 stays
// seven digits long. Callers that need an exact width must limit the value first.
std::string digits(std::uint32_t value, int width)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// Sets fields by name and keeps the first refusal: a refused value is a fault
// of these tables, reported rather than written half.
class Fill {
public:
    // Keeps a reference to the record, which must outlive this object and must not be cleared or
    // primed while the fields are being set.
    explicit Fill(Record& record)
        : m_record(record)
    {
    }

    // Cuts the value to the field's declared size first, so a long made-up name is shortened to
    // fit. The field must exist in the record: for fields found only in later years' files,
    // callers first check that the lookup is not negative.
    Fill& text(records::FieldRef field, std::string_view value)
    {
        const int f = m_record.field(field);
        note(m_record.setText(
            f, std::string(text::firstCharacters(value, static_cast<std::size_t>(m_record.def().field(f).size)))));
        return *this;
    }
    // Passes the value on unscaled, so amounts must already be in cents.
    Fill& number(records::FieldRef field, std::int64_t value)
    {
        note(m_record.setNumber(field, value));
        return *this;
    }
    // To be looked at before the record is inserted; the setters themselves never stop the chain.
    const Result& result() const { return m_result; }

private:
    // Later setters still run after a refusal, but their results cannot replace the first one,
    // which is the one reported.
    void note(Result r)
    {
        if (m_result.ok() && !r.ok())
            m_result = std::move(r);
    }

    Record& m_record;
    Result m_result;
};

// The source of the random choices. Each call to pick with a number above zero uses one output of
// the engine, so the sequence depends on the order and number of calls.
class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : m_rng(seed)
    {
    }

    // Uniform enough for made-up data; the engine's output is the same on every platform.
    std::uint32_t pick(std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(m_rng() % n); }
    // Returns a reference into the table itself, so the table must outlive its use. An entry
    // listed twice is twice as likely.
    template <typename T, std::size_t N> const T& of(const T (&items)[N]) { return items[pick(N)]; }
    // The list must not be empty: pick(0) gives 0, and there would be no element at that index.
    template <typename T> const T& of(const std::vector<T>& items)
    {
        return items[pick(static_cast<std::uint32_t>(items.size()))];
    }
    // pick gives 0 to 99, so chance(30) holds for 0 to 29; 0 is never true and 100 always is.
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

private:
    std::mt19937 m_rng;
};

// Expects a failed result, since it reads the failure's values. The text is English whatever
// language the operator uses.
std::string errorText(const Result& r)
{
    const auto m = shell::recordMessage(shell::messageTable(Language::English), r.message(), r.failure().values);
    // Without a title the text stands alone; otherwise the two are joined as "title: text".
    std::string text = m.title.empty() ? m.text : m.title + ": " + m.text;
    for (auto& c : text)
        if (c == '|')
            c = ' ';
    return text;
}

// Gathered by writeRecipient over one payer's recipients and then stored in that payer's record; a
// fresh one is started for each payer.
struct PayerTotals {
    long long onFile = 0;
    long long slips = 0;
    // In cents, summed over both income lines of each recipient.
    std::int64_t withheld = 0;
};

// The amendment notes of the amended payers, in turn.
constexpr std::string_view amendmentNotes[] = {
    "Montants de la case 16 corrigés pour deux bénéficiaires; les feuillets modifiés remplacent ceux du 28 février.",
    "Box 17 corrected on three slips after the recipients' NR301 forms were received.",
};

// A Canadian number of each kind: a SIN of nine digits, a business number
// (nine digits, RC and four digits) and a trust number (T and eight digits).
std::string sinNumber(std::uint32_t n) { return digits(100000000 + n % 900000000, 9); }
// The remainder plus 100000000 always has nine digits and no leading zero: 999999999 becomes
// 99999999, then 199999999, giving "199999999RC0001".
std::string businessNumber(std::uint32_t n) { return digits(100000000 + n % 900000000, 9) + "RC0001"; }
// Eight digits, padded where needed: 123456789 leaves 23456789 and gives "T23456789", and 42 gives
// "T00000042".
std::string trustNumber(std::uint32_t n) { return "T" + digits(n % 100000000, 8); }

// The payer's two income codes, handed down so that a slip can be given a code that differs from
// them. They refer to entries of incomeCodes, which last for the whole run.
struct PayerCodes {
    const Coded& income1;
    const Coded& income2;
};

// Writes the records through files that are already open and under a transaction held by the
// caller; it neither begins nor commits one. Every step returns at the first failure, leaving the
// caller to give up the whole set.
class DemoWriter {
public:
    // Files and options are kept by reference and must outlive the writer. The second generator's
    // seed is altered by a fixed pattern, so it always differs from the first one's and the two do
    // not run in step.
    DemoWriter(store::FileSet& files, const DemoDataOptions& options)
        : m_files(files)
        , m_options(options)
        , m_gen(options.seed)
        , m_yearGen(options.seed ^ 0x20252026u)
    {
    }

    Result writeOperator()
    {
        auto& users = m_files.file(FileId::Users);
        // The record is primed before its fields are set, so that the values below go on top of
        // what priming put there.
        if (Result r = users.prime(); !r)
            return r;
        Fill f(users.record());
        f.text(store::usr("USERNAME"), "Claire Lévesque")
            .number(store::usr("TAXOFFICE"), 40)
            .text(store::usr("TAXOFFICENAME"), "Montréal")
            .text(store::usr("CONTACTSURNAME"), "Lévesque")
            .text(store::usr("CONTACTGIVENNAME"), "Claire")
            .number(store::usr("CONTACTPHONE"), 5145550188)
            .text(store::usr("CERTIFYTITLE"), "Associée")
            .text(store::usr("FIRMNAME1"), "Services comptables Démo ltée")
            .text(store::usr("FIRMNAME2"), "1250, boul. René-Lévesque Ouest")
            .text(store::usr("FIRMNAME3"), "Montréal (Québec)  H3B 4W8")
            .number(store::usr("FIRMPHONE"), 5145550100);
        // A refused value ends the step before the insert, so a partly filled record is not added.
        if (!f.result())
            return f.result();
        return users.insert();
    }

    // Writes the one transmitter record. The account to log in with is added only when a kind was
    // asked for or the current tax year calls for it.
    Result writeTransmitter()
    {
        auto& tra = m_files.file(FileId::Transmitter);
        if (Result r = tra.prime(); !r)
            return r;
        Fill f(tra.record());
        f.text(store::tra("NAME01"), "Services comptables Démo ltée")
            .text(store::tra("NAME02"), "Bureau de Montréal")
            .text(store::tra("ADDR01"), "1250, boul. René-Lévesque O.")
            .text(store::tra("ADDR02"), "Bureau 2200")
            .text(store::tra("CITY"), "Montréal")
            .text(store::tra("PROV"), "QC")
            .number(store::tra("PDL_PROV"), provinceQuebec)
            .number(store::tra("PDL_COUNTRY"), countryCanada)
            .text(store::tra("POSTCODE"), "H3B 4W8")
            .text(store::tra("TECHSEX"), "F")
            .text(store::tra("TECHNAME"), "Claire Lévesque")
            .number(store::tra("TECHPHONE"), 5145550188)
            .number(store::tra("TECHEXTENSION"), 221)
            .text(store::tra("TECHEMAIL"), "claire.levesque@example.ca")
            .number(store::tra("TECHFAX"), 5145550101)
            .text(store::tra("ACCTGNAME"), "Marc-André Gagnon")
            .number(store::tra("ACCTGPHONE"), 5145550199)
            .text(store::tra("LANGUAGEISFRENCH"), "1")
            .number(store::tra("FEDMMNUMBER"), 123456)
            .text(store::tra("FEDDATATYPE"), "1")
            .text(store::tra("FEDTRANSMITTERTYPE"), "1");
        // A year filed only as the upload takes it now needs the account the
        // sender logs in with; the years of the older section keep their data.
        const auto& year = store::TaxYear::current().description();
        // Null here means that no kind was asked for: writeDemoData has already refused unknown
        // ones.
        const DemoAccount* chosen = m_options.account.empty() ? nullptr : demoAccountOfKind(m_options.account);
        // A chosen kind is written for any year; without one, the first transmittal shape of the
        // current year decides, and a year with no shapes gets no account.
        if (chosen
            || (!year.transmittals.empty()
                && year.transmittals.front() == store::TransmittalShape::TransmitterAccount)) {
            // The chosen kind goes before the year's own: for 2026 the default is "bn15" with its
            // representative, but "trust" gives the trust account and an empty representative.
            const DemoAccount& account = chosen ? *chosen : demoAccountOf(year.year);
            f.text(store::tra("LOGINKIND"), std::string(account.kind))
                .text(store::tra("LOGINACCOUNT"), std::string(account.number))
                .text(store::tra("REPID"), std::string(account.repId));
        }
        if (!f.result())
            return f.result();
        return tra.insert();
    }

    // Payers without recipients show how the lists and the return treat them.
    static bool hasRecipients(int payer) { return payer % 9 != 8; }

    // Spreads the recipients over the payers that take them. Those payers are counted first, as
    // the share of each depends on how many there are.
    Result writePayers()
    {
        const int n = m_options.payers;
        int withRecipients = 0;
        for (int i = 0; i < n; ++i)
            withRecipients += hasRecipients(i) ? 1 : 0;
        int seen = 0;
        // With 10 payers and 25 recipients, payer 8 takes none and nine share the rest: 25 / 9 is
        // 2 with 7 left over, so the first seven get 3 and the other two get 2, which makes 25
        // again.
        for (int i = 0; i < n; ++i) {
            int count = 0;
            if (hasRecipients(i) && withRecipients > 0) {
                // An even share, the remainder to the first payers.
                count = m_options.recipients / withRecipients + (seen < m_options.recipients % withRecipients ? 1 : 0);
                // Counts only payers with recipients; using i instead would misplace the remainder
                // once a payer has been skipped.
                ++seen;
            }
            if (Result r = writePayer(i, count); !r)
                return r;
        }
        return Result::success();
    }

    // These three count records inserted so far, so they are final only after writePayers, and
    // stand on file only once the caller has committed.
    long long payers() const { return m_payers; }
    long long recipients() const { return m_recipients; }
    long long withSlips() const { return m_withSlips; }

private:
    // The first payers show each data type and filing method; the rest are
    // mostly originals filed over the Internet.
    std::string dataType(int i)
    {
        // Payers 0 to 3 get "1", "2", "3" and "1" without a draw.
        constexpr std::string_view firstTypes = "1231";
        if (i < 4)
            return std::string(1, firstTypes[static_cast<std::size_t>(i)]);
        // 0 to 79 gives "1", 80 to 91 gives "2" and 92 to 99 gives "3".
        const int p = static_cast<int>(m_gen.pick(100));
        return p < 80 ? "1" : p < 92 ? "2" : "3";
    }
    // Payer 1 has the type "2" by the table in dataType, which makes it the first amended one. No
    // draw is made for the first four payers, so this exception does not shift the values that
    // follow.
    std::string filingMethod(int i, bool withNote)
    {
        // The first amended payer files its note over the Internet where the year keeps one.
        if (i == 1 && withNote)
            return "3";
        constexpr std::string_view firstMethods = "3142";
        if (i < 4)
            return std::string(1, firstMethods[static_cast<std::size_t>(i)]);
        // 0 to 59 gives "3", 60 to 74 gives "1", 75 to 89 gives "4" and 90 to 99 gives "2".
        const int p = static_cast<int>(m_gen.pick(100));
        return p < 60 ? "3" : p < 75 ? "1" : p < 90 ? "4" : "2";
    }

    // Primes the payer's record, writes its recipients under the new number, then fills and
    // inserts the payer with their totals. The payer's record must therefore stay untouched while
    // the recipients are written.
    Result writePayer(int i, int recipientCount)
    {
        auto& payers = m_files.file(FileId::Payer);
        if (Result r = payers.prime(); !r)
            return r;
        // Read before the insert because the recipients carry it as their link to this payer.
        const std::int64_t id = payers.record().number(store::pyr("AUTOINC"));

        // These draws come before those of the recipients; moving one would change the rest of the
        // set.
        const Place& place = m_gen.of(canadianPlaces);
        const Coded& income1 = m_gen.of(incomeCodes);
        const Coded& income2 = m_gen.of(incomeCodes);
        const Coded& currency1 = m_gen.of(currencies);
        const Coded& currency2 = m_gen.of(currencies);
        const std::string name = std::string(m_gen.of(payerFirst)) + std::string(m_gen.of(payerSecond));
        const std::string type = dataType(i);
        // A negative field number means that the payer file of this year has no amendment note.
        const bool notes = payers.record().field(store::pyrLater("AMENDMENTNOTE")) >= 0;
        const std::string method = filingMethod(i, notes);
        // For a payer in Quebec the chance is not drawn at all, so the place also affects the
        // sequence of later draws.
        const bool french = place.prov == "QC" || m_gen.chance(10);
        // One payer in 25 already prepares next year's return.
        const store::TaxYear year = i % 25 == 24 ? store::TaxYear::next() : store::TaxYear::current();
        // Three letters and six digits, padded with zeros, such as "ABC004217".
        std::string account;
        for (int k = 0; k < 3; ++k)
            account += static_cast<char>('A' + m_gen.pick(26));
        account += digits(m_gen.pick(1000000), 6);

        PayerTotals totals;
        const PayerCodes codes{income1, income2};
        // A failure here ends the payer before its own record is inserted; the recipients already
        // inserted are left to the caller's transaction.
        for (int k = 0; k < recipientCount; ++k)
            if (Result r = writeRecipient(id, k, codes, totals); !r)
                return r;

        Fill f(payers.record());
        // The calls run from left to right, so the draws follow the order of the fields. The
        // period ends on December 31 of the payer's year: 2025 * 10000 + 1231 is 20251231. The tax
        // remitted equals the tax withheld for the recipients, held to the largest amount the
        // field takes.
        f.text(store::pyr("USER_ID"), "P" + digits(static_cast<std::uint32_t>(i + 1), 5))
            .text(store::pyr("DATAORGAMCXL"), type)
            .text(store::pyr("SLIPNAME_01"), name)
            .text(store::pyr("SLIPNAME_02"), m_gen.chance(30) ? "a/s Services comptables Démo" : "")
            .text(store::pyr("SLIPADDR_01"), std::to_string(100 + m_gen.pick(9000)) + ", " + std::string(place.street))
            .text(store::pyr("SLIPADDR_02"), m_gen.chance(25) ? "Bureau " + std::to_string(100 + m_gen.pick(900)) : "")
            .text(store::pyr("SLIPCITY"), place.city)
            .text(store::pyr("SLIPPCODE"), place.postalCode)
            .text(store::pyr("SLIPPROV"), place.prov)
            .text(store::pyr("SLIPCOUNTRY_CODE"), "CAN")
            .number(store::pyr("PDL_SLIPPROV"), place.provRow)
            .number(store::pyr("PDL_SLIPCOUNTRY"), countryCanada)
            .text(store::pyr("YEAR"), year.text())
            .number(store::pyr("PERIODENDDATE"), year.number() * 10000 + 1231)
            .text(store::pyr("INCCODE01"), income1.code)
            .number(store::pyr("PDL_INCCODE01"), income1.row)
            .text(store::pyr("INCCODE02"), income2.code)
            .number(store::pyr("PDL_INCCODE02"), income2.row)
            .text(store::pyr("CURRENCYCODE01"), currency1.code)
            .number(store::pyr("PDL_CURRENCY01"), currency1.row)
            .text(store::pyr("CURRENCYCODE02"), currency2.code)
            .number(store::pyr("PDL_CURRENCY02"), currency2.row)
            .text(store::pyr("MEMO"), m_gen.of(memos))
            .number(store::pyr("ISESTATEORTRUST"),
                    name.find("Fiducie") != std::string::npos || name.find("Trust") != std::string::npos ? 1 : 0)
            .text(store::pyr("NR_ACCTNUMBER"), account)
            .number(store::pyr("TAXREMITTANCES"), std::min(totals.withheld, largestAmount))
            .number(store::pyr("LANGUAGEISFRENCH"), french ? 1 : 0)
            .text(store::pyr("FILINGMETHOD"), method)
            .text(store::pyr("REMITTERTYPE"), m_gen.chance(85) ? "1" : "2");
        // Payers 3, 8, 13 and so on; the others keep what priming set for these fields.
        if (i % 5 == 3) {
            // A payer with its own contact rather than the operator's.
            f.number(store::pyr("CONTACTDEFAULT"), 0)
                .text(store::pyr("CONTACTNAME"),
                      std::string(m_gen.of(givenNames)) + " " + std::string(m_gen.of(surnames)))
                .number(store::pyr("CONTACTPHONE"), 4165550000 + m_gen.pick(10000))
                .number(store::pyr("CERTIFYDEFAULT"), 0)
                .text(store::pyr("CERTIFYTITLE"), french ? "Contrôleur" : "Controller");
        }
        // The notes alternate: the first amended payer gets the first, the second the second, the
        // third the first again. The test of notes comes first because the field may not exist.
        if (notes && type == "2")
            f.text(store::pyrLater("AMENDMENTNOTE"), amendmentNotes[m_amended++ % std::size(amendmentNotes)]);
        if (!f.result())
            return f.result();
        // Sets the counts in the record in memory, so it has to come before the insert.
        if (Result r = store::setPayerCounts(payers.record(), totals.onFile, totals.slips); !r)
            return r;
        if (Result r = payers.insert(); !r)
            return r;
        // Counted after the insert, so that a failed payer is not included.
        ++m_payers;
        return Result::success();
    }

    // What a later year's recipient holds, drawn from a generator of its own
    // so that the rest of the data set stays that of the earlier years.
    void yearFields(Fill& f, const Record& rec, char type, const PayerCodes& payer)
    {
        // Tests one field for the group: where this one exists, the other slip codes and
        // currencies below are taken to exist too.
        if (rec.field(store::empLater("SLIPINCCODE01")) >= 0) {
            // Mixed codes under one payer: some slips have their own.
            const auto otherThan = [&](const Coded& code) -> const Coded& {
                // Redraws until the code differs from the payer's, so a slip given its own code
                // really shows a mixed return. The number of draws varies, which is one more
                // reason for the separate generator.
                const Coded* other = &m_yearGen.of(incomeCodes);
                while (other->code == code.code)
                    other = &m_yearGen.of(incomeCodes);
                return *other;
            };
            if (m_yearGen.chance(30))
                f.text(store::empLater("SLIPINCCODE01"), otherThan(payer.income1).code);
            // The currency may turn out the same as the payer's, unlike the income codes.
            if (m_yearGen.chance(15))
                f.text(store::empLater("SLIPCURRENCY01"), m_yearGen.of(currencies).code);
            if (m_yearGen.chance(15))
                f.text(store::empLater("SLIPINCCODE02"), otherThan(payer.income2).code);
            if (m_yearGen.chance(10))
                f.text(store::empLater("SLIPCURRENCY02"), m_yearGen.of(currencies).code);
        }
        // CINKIND stands for CIN as well; a file without it ends here, with the slip fields above
        // already set.
        if (rec.field(store::empLater("CINKIND")) < 0)
            return;
        // Persons by their SIN, corporations by their business number, trusts
        // by their trust number; some have none, as governments. The first
        // recipients show each kind.
        const auto n = m_yearGen.pick(1000000000);
        // m_recipients does not yet include this recipient. Among the first five, types '1', '3'
        // and '4' get a number and '2' and '5' do not; after that, one in five has none.
        const bool none = m_recipients < 5 ? type == '2' || type == '5' : m_yearGen.chance(20);
        if (none || type == '5')
            return;
        // The kind and the number are set together, as the form of the number depends on the kind.
        // Types '1' and '2' both end in the last branch, with a SIN.
        if (type == '3')
            f.text(store::empLater("CINKIND"), "bn").text(store::empLater("CIN"), businessNumber(n));
        else if (type == '4')
            f.text(store::empLater("CINKIND"), "trust").text(store::empLater("CIN"), trustNumber(n));
        else
            f.text(store::empLater("CINKIND"), "sin").text(store::empLater("CIN"), sinNumber(n));
    }

    // Fills and inserts one recipient, then adds it to the payer's totals and to those of the
    // whole set. The index starts again at 0 for each payer, so "R00001" occurs under every payer
    // that has recipients.
    Result writeRecipient(std::int64_t payerId, int index, const PayerCodes& payerCodes, PayerTotals& totals)
    {
        auto& recipients = m_files.file(FileId::Recipient);
        auto& rec = recipients.record();
        // The same record object serves every recipient: without clearing it, a second person or
        // an amount from the one before would remain in fields not set this time.
        rec.clear();
        rec.applyDefaults();
        Fill f(rec);

        // The first recipients of the set show every type.
        char type = '1';
        // Counts over the whole set, not per payer: recipients 0 to 4 get the types '1' to '5'.
        if (m_recipients < 5) {
            type = static_cast<char>('1' + m_recipients);
        } else {
            // 0 to 44 gives '1', 45 to 59 gives '2', 60 to 79 gives '3', 80 to 89 gives '4' and
            // the rest '5'.
            const int p = static_cast<int>(m_gen.pick(100));
            type = p < 45 ? '1' : p < 60 ? '2' : p < 80 ? '3' : p < 90 ? '4' : '5';
        }
        // The country is drawn first and then a place in it, so all thirteen countries are equally
        // likely however many places they list.
        const Country& country = m_gen.of(countries());
        const Place& place = m_gen.of(country.places);

        f.number(store::emp("PAYERAUTOINC"), payerId)
            .text(store::emp("USER_ID"), "R" + digits(static_cast<std::uint32_t>(index + 1), 5))
            .text(store::emp("RCPTTYPE"), std::string(1, type))
            .text(store::emp("REPORTCODE"), "0");
        fillNames(f, type, country);
        fillAddress(f, country, place);
        const std::int64_t withheld = fillAmounts(f);
        yearFields(f, rec, type, payerCodes);
        // Works from the record alone, so it must follow the amounts; PRINT_NR is read below to
        // count the slips.
        store::setSlipFlag(recipients.record());
        if (!f.result())
            return f.result();
        if (Result r = recipients.insert(); !r)
            return r;
        // The totals change only once the insert has succeeded. Raising m_recipients also ends the
        // special treatment of the first five.
        ++totals.onFile;
        ++m_recipients;
        if (recipients.record().number(store::emp("PRINT_NR")) != 0) {
            ++totals.slips;
            ++m_withSlips;
        }
        totals.withheld += withheld;
        return Result::success();
    }

    // The persons of a person's or joint recipient, else the name of the body; and the foreign number.
    void fillNames(Fill& f, char type, const Country& country)
    {
        // Types '1' and '2' are persons with separate name parts; the other types have only the
        // full name lines.
        if (type == '1' || type == '2') {
            const auto surname = m_gen.of(surnames);
            const auto given = m_gen.of(givenNames);
            const std::string initial(1, static_cast<char>('A' + m_gen.pick(26)));
            f.text(store::emp("SURNAME_1"), surname)
                .text(store::emp("GIVEN_1"), given)
                .text(store::emp("INITIAL_1"), initial);
            // The full name repeats the parts, as in "Dupré, Hélène A", so both must come from the
            // same draws.
            f.text(store::emp("NAME_01"), std::string(surname) + ", " + std::string(given) + " " + initial);
            if (type == '2') {
                // Half of the joint recipients share a surname outright; for the others a second
                // draw may still hit the same one.
                const auto surname2 = m_gen.chance(50) ? surname : m_gen.of(surnames);
                const auto given2 = m_gen.of(givenNames);
                f.text(store::emp("SURNAME_2"), surname2).text(store::emp("GIVEN_2"), given2);
                f.text(store::emp("NAME_02"), std::string(surname2) + ", " + std::string(given2));
            }
            // Three, two and four digits with leading zeros kept, such as "012-05-0042".
            f.text(store::emp("FOREIGNSIN"),
                   digits(m_gen.pick(1000), 3) + "-" + digits(m_gen.pick(100), 2) + "-" + digits(m_gen.pick(10000), 4));
        } else {
            const auto name = type == '3' ? m_gen.of(companies)
                : type == '4'             ? m_gen.of(trusts)
                                          : m_gen.of(governments);
            f.text(store::emp("NAME_01"), name);
            f.text(store::emp("NAME_02"), m_gen.chance(30) ? "Attn: Service de la comptabilité" : "");
            // The first two letters of the country's code and nine digits: for "FRA" and 4217350
            // this is "FR004217350".
            f.text(store::emp("FOREIGNSIN"),
                   std::string(country.code.substr(0, 2)) + digits(m_gen.pick(1000000000), 9));
        }
    }

    // Code and lookup row are taken from the same entry for both province and country, which keeps
    // each pair matched. The country of residence also serves as the tax country and decides the
    // language.
    void fillAddress(Fill& f, const Country& country, const Place& place)
    {
        f.text(store::emp("ADDR_01"), std::to_string(1 + m_gen.pick(900)) + " " + std::string(place.street))
            .text(store::emp("ADDR_02"), m_gen.chance(15) ? "Apt. " + std::to_string(1 + m_gen.pick(80)) : "")
            .text(store::emp("CITY"), place.city)
            .text(store::emp("PROV"), place.prov)
            .number(store::emp("PDL_PROV"), place.provRow)
            .text(store::emp("PCODE"), place.postalCode)
            .text(store::emp("COUNTRY_CODE"), country.code)
            .number(store::emp("PDL_COUNTRY"), country.row)
            .text(store::emp("TAXCOUNTRYCODE"), country.code)
            .number(store::emp("PDL_TAXCOUNTRY"), country.row)
            .number(store::emp("LANGUAGEISFRENCH"), country.french ? 1 : 0);
    }

    // One in ten has no amounts (no slip); the others fill one line or both. The tax withheld.
    std::int64_t fillAmounts(Fill& f)
    {
        // 0 to 9 leaves the amounts out, 10 to 64 fills the first line only, 65 to 79 the second
        // only, and 80 to 99 both.
        const int lines = static_cast<int>(m_gen.pick(100));
        std::int64_t withheld = 0;
        auto line = [&](records::FieldRef gross, records::FieldRef tax, records::FieldRef code) {
            // Three of the eight entries are 25, so that rate is the most frequent; one in eight
            // draws gives 0.
            constexpr int rates[] = {25, 25, 25, 15, 15, 10, 5, 0};
            // From 10000 to 25009999 cents, that is 100.00 to 250,099.99.
            const std::int64_t cents = 10000 + static_cast<std::int64_t>(m_gen.pick(25000000));
            const int rate = m_gen.of(rates);
            // Multiplied before dividing, in whole cents rounded down: 12345 at 15 percent is
            // 185175 / 100, which gives 1851.
            const std::int64_t kept = cents * rate / 100;
            f.number(gross, cents).number(tax, kept);
            // An exemption code goes with a line on which nothing is withheld; a taxed line is
            // left without one.
            if (rate == 0)
                f.text(code,
                       std::string(1, exemptionCodes[m_gen.pick(static_cast<std::uint32_t>(exemptionCodes.size()))]));
            withheld += kept;
        };
        if (lines < 10) {
            // Some recipients without amounts still have an exemption code, to show a code
            // standing alone.
            if (m_gen.chance(30))
                f.text(store::emp("BOX18_EXEMPTCODE"), "I");
        } else if (lines < 65) {
            line(store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX18_EXEMPTCODE"));
        } else if (lines < 80) {
            line(store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"), store::emp("BOX28_EXEMPTCODE"));
        } else {
            // Each line draws its own amount and rate, so one may be exempt while the other is
            // taxed; withheld adds up both.
            line(store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX18_EXEMPTCODE"));
            line(store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"), store::emp("BOX28_EXEMPTCODE"));
        }
        return withheld;
    }

    store::FileSet& m_files;
    const DemoDataOptions& m_options;
    Generator m_gen;
    Generator m_yearGen;  // for what later years add
    // How many amended payers have received a note, which picks the next one.
    std::size_t m_amended = 0;
    long long m_payers = 0;
    long long m_recipients = 0;
    long long m_withSlips = 0;
};

}  // namespace

// Nothing counts as written until the commit: every return before it gives an error text and
// leaves the transaction uncommitted. The file set is declared before the transaction and so
// outlives it.
DemoDataOutcome writeDemoData(const DemoDataOptions& options)
{
    DemoDataOutcome outcome;
    // Zero is allowed for both and gives a set with just the operator and the transmitter.
    if (options.payers < 0 || options.recipients < 0) {
        outcome.error = "the numbers of payers and recipients cannot be negative";
        return outcome;
    }
    // With no payer there is nobody to share the recipients among, and they would be dropped
    // without a word.
    if (options.recipients > 0 && options.payers == 0) {
        outcome.error = "recipients need at least one payer";
        return outcome;
    }
    // The command line checks this as well, but other callers come straight here, and DemoWriter
    // takes a kind it cannot find as none asked for.
    if (!options.account.empty() && !demoAccountOfKind(options.account)) {
        outcome.error = "the filing account kind " + options.account + " is none of nr4, trust, bn15 and bn9";
        return outcome;
    }
    // Payers and recipients may live in a directory of their own; without one they go into the
    // start-up directory.
    const auto dataDir = options.dataDir.empty() ? options.startupDir : options.dataDir;
    const std::string dataPath = store::withTrailingSeparator(dataDir.string());
    store::FileNames names;
    names.programDir = options.startupDir;
    names.fileParent = store::payerFilePath(dataPath);
    names.fileChild = store::recipientFilePath(dataPath);
    // The function holds its own copy of the names, so changing names after this line has no
    // effect on the files.
    store::FileSet files([names] { return names; });

    // The one list serves the opening, the transaction and the check for existing records, so a
    // file added to the set has to be added here.
    const FileId written[] = {FileId::Users, FileId::Transmitter, FileId::Payer, FileId::Recipient};
    for (FileId id : written) {
        if (Result r = files.open(id); !r) {
            outcome.error = errorText(r);
            return outcome;
        }
    }

    // The transaction must cover every file the writer inserts into, and all of them are open by
    // now.
    std::vector<RecordFile*> writes;
    for (FileId id : written)
        writes.push_back(&files.file(id));
    records::Transaction tx(files.owner(), writes);
    if (!tx.begun()) {
        outcome.error = errorText(tx.begun());
        return outcome;
    }
    // Looked at under the transaction's lock: a second demonstration written
    // into the same directory at the same moment waits and then finds these records.
    for (FileId id : written) {
        // The count can itself fail, so it is tested before its value is used.
        const auto n = files.file(id).count();
        if (!n) {
            outcome.error = errorText(n.result());
            return outcome;
        }
        // A single record in any of the four files stops the run, so existing data is never mixed
        // with made-up records.
        if (*n > 0) {
            outcome.error = "the directory already holds " + files.file(id).def().label() + " records";
            return outcome;
        }
    }
    DemoWriter writer(files, options);
    // The order is fixed by this list, and the first failing step ends the run before the commit.
    for (auto step : {&DemoWriter::writeOperator, &DemoWriter::writeTransmitter, &DemoWriter::writePayers}) {
        if (Result r = (writer.*step)(); !r) {
            outcome.error = errorText(r);
            return outcome;
        }
    }
    if (Result r = tx.commit(); !r) {
        outcome.error = errorText(r);
        return outcome;
    }
    // Set only after the commit, so ok means that the records are on file; the counts are taken
    // over at the same point.
    outcome.ok = true;
    outcome.payers = writer.payers();
    outcome.recipients = writer.recipients();
    outcome.recipientsWithSlips = writer.withSlips();
    return outcome;
}

// A short form for callers that need only a directory and the two numbers; the seed, the account
// and the data directory keep their defaults.
DemoDataOutcome writeDemoData(const std::filesystem::path& dir, int payers, int recipients)
{
    DemoDataOptions options;
    options.startupDir = dir;
    options.payers = payers;
    options.recipients = recipients;
    return writeDemoData(options);
}

// Returns true once both files are in dir. The sources are tried in order, and error is set only
// when false is returned.
bool copyLookupFiles(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& dir,
                     std::string& error)
{
    namespace fs = std::filesystem;
    constexpr const char* names[] = {"English.TPS", "French.TPS"};
    for (const auto& source : sources) {
        std::error_code ec;
        // A source counts only if it has both files, so the two languages always come from the
        // same place. An empty path is skipped because it would otherwise mean the current
        // directory.
        if (source.empty() || !fs::is_regular_file(source / names[0], ec)
            || !fs::is_regular_file(source / names[1], ec))
            continue;
        for (const char* name : names) {
            // When dir is itself the source, the file is already in place and must not be copied
            // onto itself.
            if (fs::equivalent(source / name, dir / name, ec))
                continue;
            // The comparison may leave an error behind when the target does not exist yet, which
            // is the usual case and no failure.
            ec.clear();
            // Replaces an older copy in dir.
            fs::copy_file(source / name, dir / name, fs::copy_options::overwrite_existing, ec);
            // A failed copy ends the search instead of trying the next source; if the second file
            // fails, the first is already in dir.
            if (ec) {
                error = "cannot copy " + (source / name).string() + " to " + dir.string() + ": " + ec.message();
                return false;
            }
        }
        return true;
    }
    // Reached when no source had both files; the message lists the directories tried, separated by
    // commas, without the empty ones.
    std::string looked;
    for (const auto& source : sources)
        if (!source.empty())
            looked += (looked.empty() ? "" : ", ") + source.string();
    error = "the lookup files English.TPS and French.TPS were not found (looked in " + looked + ")";
    return false;
}

}  // namespace nr4::demo
