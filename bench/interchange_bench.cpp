// Imports 100,000 recipients from CSV beside plain SQLite inserts of the same
// rows into the same table, and reads and stores a 100,000-slip XML return
// beside a bare QXmlStreamReader pass over the file, the two alternated;
// prints the ratios and memory. "interchange_bench N xml" runs the XML part alone;
// "interchange_bench N write FILE" writes the XML return of N slips and ends.
#include "bench_support.h"

#include "interchange/recipient_import.h"
#include "interchange/xml_import.h"
#include "platform/records/collation.h"
#include "platform/records/record_file.h"
#include "platform/text/windows1252.h"
#include "store/file_set.h"
#include "store/recipient_file.h"

#include <QFile>
#include <QXmlStreamReader>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

// One made-up recipient, the source for the plain inserts, the CSV and the XML alike. Text is
// UTF-8 and both amounts are in cents.
struct Row {
    std::string id, surname, given, city, zip, tin;
    std::int64_t gross, withheld;
};

// The seed is fixed, so each run, and each side within a run, works on the same rows.
std::vector<Row> makeRows(int count)
{
    static const char* surnames[]
        = {"Émond", "Zoé", "Adams", "Brown", "Çelik", "Dupont", "Østergaard", "Nguyen", "O'Brien", "Müller"};
    static const char* cities[] = {"Boston", "New York", "Seattle", "Austin", "Miami"};
    std::vector<Row> rows;
    unsigned seed = 4242;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step; unsigned arithmetic wraps by definition, so the sequence is
        // the same wherever unsigned has the same width. The fields below take their values from
        // different shifts of the one number.
        seed = seed * 1103515245u + 12345u;
        // The row number makes each surname unique although only ten are listed. The identifiers
        // start again after 100,000 rows: row 100000 is R0 once more. Postal codes run from 10000
        // to 99998, so they have five digits throughout.
        rows.push_back({"R" + std::to_string(i % 100000), std::string(surnames[(seed >> 4) % 10]) + std::to_string(i),
                        "Given", cities[(seed >> 6) % 5], std::to_string(10000 + (seed >> 8) % 89999),
                        "TIN" + std::to_string(seed % 1000000), static_cast<std::int64_t>(100 + (seed >> 5) % 10000000),
                        static_cast<std::int64_t>((seed >> 7) % 10000)});
    }
    return rows;
}

// Adding 100 and dropping the first digit keeps the leading zero of the cents: 1205 gives 12, then
// 105 cut to 05, so 12.05.
std::string amount(std::int64_t cents)
{
    return std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
}

// Points the program directory, the payer file and the recipient file at one directory, so that
// each part of the benchmark works on record files of its own.
store::FileNames namesIn(const fs::path& dir)
{
    store::FileNames names;
    names.programDir = dir;
    names.fileParent = store::payerFilePath(dir.string());
    names.fileChild = store::recipientFilePath(dir.string());
    return names;
}

// The process number in the name keeps runs at the same time apart, and whatever an earlier use of
// the name left is removed first. The lookup files are copied in before the directory is handed
// out, so that copying stays outside the timings.
fs::path freshDir(const std::string& name)
{
    const auto dir = fs::temp_directory_path() / ("nr4-interchange-bench-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"English.TPS", "French.TPS"})
        fs::copy_file(fs::path(NR4_LOOKUP_DIR) / f, dir / f);
    return dir;
}

// Inserts one payer for the recipients to belong to and returns its number. Defaults are applied
// before the two texts are set, so they cannot overwrite them. A failed insert ends the program
// with 2.
std::int64_t addPayer(const fs::path& dir)
{
    const auto names = namesIn(dir);
    store::FileSet files([names] { return names; });
    files.open(store::FileId::Payer);
    auto& p = files.file(store::FileId::Payer);
    p.record().clear();
    p.record().applyDefaults();
    p.record().setText("SLIPNAME_01", "Bench Payer");
    p.record().setText("NR_ACCTNUMBER", "NRX123456");
    if (!p.insert())
        std::exit(2);
    return p.record().number("AUTOINC");
}

// The floor for the CSV import: one prepared insert, bound anew for each row, without the store's
// own code. Only the span from BEGIN to COMMIT is timed; opening the file and preparing the
// statement are not.
double plainInserts(const fs::path& dir, const std::vector<Row>& rows, std::int64_t payer)
{
    const auto names = namesIn(dir);
    {
        // The record file is opened through the store first, because the raw insert needs its
        // table to be there. The block ends the FileSet before the second connection is opened.
        store::FileSet files([names] { return names; });
        files.open(store::FileId::Recipient);
    }
    sqlite3* db = nullptr;
    sqlite3_open(store::recipientFilePath(dir.string()).c_str(), &db);
    // SQLite knows a custom collation only on the connection where it was registered, so this one
    // needs it too, before the insert is prepared.
    records::registerKeyCollation(db);
    const auto& def = store::recipientDef();
    std::string cols, params;
    // Columns and placeholders are built in the same order, so field i is parameter i + 1. Each
    // entry ends in a comma, after which the two fixed columns _rev and _reserved follow.
    for (int i = 0; i < def.fieldCount(); ++i) {
        cols += std::string("\"") + std::string(def.field(i).name) + "\", ";
        params += "?, ";
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO data (" + cols + "_rev, _reserved) VALUES (" + params + "1, 0)").c_str(), -1,
                       &st, nullptr);
    // SQLite numbers parameters from 1 and the definition its fields from 0, hence the added one.
    const auto at = [&](const char* f) { return def.fieldIndex(f) + 1; };
    bench::Stopwatch watch;
    // All rows share one transaction; otherwise each insert would be committed by itself and the
    // commits would swamp the time measured.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : rows) {
        // Each field first gets an empty text or a zero, and the known ones are then bound over
        // it. A reset keeps old bindings, so this also clears the values of the row before.
        for (int i = 0; i < def.fieldCount(); ++i) {
            if (def.field(i).type == records::FieldType::Text)
                sqlite3_bind_text(st, i + 1, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(st, i + 1, 0);
        }
        const std::string name = r.surname + ", " + r.given;
        sqlite3_bind_int64(st, at("PAYERAUTOINC"), payer);
        // Replaces the zero bound above, so that the row brings no number of its own.
        sqlite3_bind_null(st, at("AUTOINC"));
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the fixed literals below outlive
        // the statement and are bound as SQLITE_STATIC without a copy.
        sqlite3_bind_text(st, at("USER_ID"), r.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("NAME_01"), name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("SURNAME_1"), r.surname.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("GIVEN_1"), r.given.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("CITY"), r.city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("PROV"), "NY", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, at("PCODE"), r.zip.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("COUNTRY_CODE"), "USA", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, at("TAXCOUNTRYCODE"), "USA", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, at("FOREIGNSIN"), r.tin.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, at("RCPTTYPE"), "1", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, at("PRINT_NR"), 1);
        sqlite3_bind_int64(st, at("BOX16_GROSS"), r.gross);
        sqlite3_bind_int64(st, at("BOX17_WITHHELD"), r.withheld);
        sqlite3_bind_int64(st, at("PDL_COUNTRY"), 1);
        sqlite3_bind_int64(st, at("PDL_TAXCOUNTRY"), 1);
        sqlite3_bind_int64(st, at("PDL_PROV"), 370);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::cerr << "plain insert failed: " << sqlite3_errmsg(db) << "\n";
            std::exit(2);
        }
        // Makes the statement ready to run again without preparing it anew.
        sqlite3_reset(st);
    }
    // Inside the timed span, so the cost of committing counts.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = watch.seconds();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

// Values are written without quotes, which works because makeRows puts no comma, double quote or
// line break in them. The order must follow the header line, with type, province and both
// countries fixed.
void writeCsv(const fs::path& file, const std::vector<Row>& rows)
{
    std::ofstream out(file, std::ios::binary);
    out << "Identifier,Type,Surname,Given name,City,Province,Postal code,Country,Tax country,Tax identification number,"
           "16 Gross income,17 Tax withheld\r\n";
    for (const auto& r : rows)
        out << r.id << ",1," << r.surname << "," << r.given << "," << r.city << ",NY," << r.zip << ",USA,USA," << r.tin
            << "," << amount(r.gross) << "," << amount(r.withheld) << "\r\n";
}

void writeXml(const fs::path& file, const std::vector<Row>& rows)
{
    std::string doc
        = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<Submission xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
          "xsi:noNamespaceSchemaLocation=\"layout-topologie.xsd\">\r\n   <T619>\r\n"
          "      <sbmt_ref_id>12345678</sbmt_ref_id>\r\n      <rpt_tcd>O</rpt_tcd>\r\n      <trnmtr_nbr>MM123456</trnmtr_nbr>\r\n"
          "      <trnmtr_tcd>1</trnmtr_tcd>\r\n      <summ_cnt>000001</summ_cnt>\r\n      <lang_cd>E</lang_cd>\r\n"
          "      <TRNMTR_NM>\r\n         <l1_nm>Bench Transmitter</l1_nm>\r\n      </TRNMTR_NM>\r\n"
          "      <CNTC>\r\n         <cntc_nm>Anne</cntc_nm>\r\n         <cntc_area_cd>613</cntc_area_cd>\r\n"
          "         <cntc_phn_nbr>555-0123</cntc_phn_nbr>\r\n         <cntc_email_area>a@b.ca</cntc_email_area>\r\n"
          "      </CNTC>\r\n   </T619>\r\n";
    std::ofstream out(file, std::ios::binary);
    // Returns of 10,000 slips each: a payer holds fewer recipients than its count can tell.
    constexpr std::size_t perReturn = 10000;
    // Totals in cents of the return being written; summary uses them and sets them back to zero.
    std::int64_t sums[2] = {0, 0};
    std::size_t inReturn = 0;
    std::string account;
    // Ends the current return. It reads account and sums by reference, so it must run before the
    // next return changes the account. Adding 10000000 and dropping the first digit pads the count
    // to seven places: 42 becomes 0000042.
    const auto summary = [&](std::size_t slips) {
        doc += "         <NR4Summary>\r\n            <nr_acct_nbr>" + account
            + "</nr_acct_nbr>\r\n            <PAYR_NM>\r\n               <l1_nm>Bench Payer " + account
            + "</l1_nm>\r\n"
              "            </PAYR_NM>\r\n            <CNTC>\r\n               <cntc_nm>Anne</cntc_nm>\r\n               <cntc_area_cd>613</cntc_area_cd>\r\n"
              "               <cntc_phn_nbr>555-0123</cntc_phn_nbr>\r\n            </CNTC>\r\n            <tx_yr>2016</tx_yr>\r\n"
              "            <slp_cnt>"
            + std::to_string(10000000 + slips).substr(1)
            + "</slp_cnt>\r\n            <rpt_tcd>O</rpt_tcd>\r\n"
              "            <NR4_TAMT>\r\n               <tot_gro_1_incamt>"
            + amount(sums[0])
            + "</tot_gro_1_incamt>\r\n"
              "               <tot_nr_tx_1_amt>"
            + amount(sums[1])
            + "</tot_nr_tx_1_amt>\r\n            </NR4_TAMT>\r\n"
              "         </NR4Summary>\r\n      </NR4>\r\n   </Return>\r\n";
        sums[0] = sums[1] = 0;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // A full return is closed only when another row follows. With 25,000 rows this happens at
        // rows 10000 and 20000, and the last 5,000 slips are closed after the loop.
        if (inReturn == perReturn)
            summary(inReturn), inReturn = 0;
        // The first slip of a return opens it and gives it an account of its own: row 10000 has i
        // / perReturn = 1 and so gets NRX100002.
        if (inReturn++ == 0) {
            account = "NRX" + std::to_string(100001 + i / perReturn);
            doc += "   <Return>\r\n      <NR4>\r\n";
        }
        doc += "         <NR4Slip>\r\n            <RCPNT_NM>\r\n               <snm>" + r.surname
            + "</snm>\r\n               <gvn_nm>" + r.given
            + "</gvn_nm>\r\n            </RCPNT_NM>\r\n            <RCPNT_ADDR>\r\n               <cty_nm>" + r.city
            + "</cty_nm>\r\n               <ste_cd>NY</ste_cd>\r\n               <cntry_cd>USA</cntry_cd>\r\n               <fgn_pstl_cd>"
            + r.zip
            + "</fgn_pstl_cd>\r\n            </RCPNT_ADDR>\r\n            <tx_cntry_cd>USA</tx_cntry_cd>\r\n            <fssn_nbr>"
            + r.tin + "</fssn_nbr>\r\n            <nr_acct_nbr>" + account
            + "</nr_acct_nbr>\r\n            <rcpnt_tcd>1</rcpnt_tcd>\r\n"
              "            <payr_nbr>"
            + r.id
            + "</payr_nbr>\r\n            <inc_1_tcd>11</inc_1_tcd>\r\n            <crcy_1_cd>CAD</crcy_1_cd>\r\n"
              "            <NR4_AMT>\r\n               <gro_1_incamt>"
            + amount(r.gross) + "</gro_1_incamt>\r\n               <nr_tx_1_amt>" + amount(r.withheld)
            + "</nr_tx_1_amt>\r\n            </NR4_AMT>\r\n            <rpt_tcd>O</rpt_tcd>\r\n         </NR4Slip>\r\n";
        sums[0] += r.gross;
        sums[1] += r.withheld;
        // Written out in pieces of about 1 MiB to keep the text in memory small. The cut falls
        // between slips, so no UTF-8 character is split before its conversion.
        if (doc.size() > (1 << 20)) {
            out << *text::toWindows1252(doc);
            doc.clear();
        }
    }
    // Closes the last return, whether full or not: exactly 10,000 rows leave the loop with it
    // still open.
    summary(inReturn);
    doc += "</Submission>\r\n";
    out << *text::toWindows1252(doc);
}

// Every element's name and every run of text read once, nothing kept: the floor.
double barePass(const fs::path& file, long& elements)
{
    // Started before the file is opened, so opening counts, as it does for the imports timed
    // against this pass.
    bench::Stopwatch watch;
    QFile f(QString::fromStdString(file.string()));
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&f);
    elements = 0;
    // Adding up the lengths makes the pass really fetch each name and text, and a sum of zero
    // shows below that nothing was read.
    std::size_t chars = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++elements;
            chars += static_cast<std::size_t>(xml.name().size());
        } else if (t == QXmlStreamReader::Characters) {
            chars += static_cast<std::size_t>(xml.text().size());
        }
    }
    if (xml.hasError() || chars == 0)
        std::cerr << "bare pass: " << xml.errorString().toStdString() << "\n";
    return watch.seconds();
}

// The peak resident memory a step adds over what the process held before it.
struct PeakWatch {
    // Members are initialised in the order declared, so the present size is noted before the peak
    // is restarted. With 50,000 kB before and a peak of 80,000 kB, added gives 30,000. Where the
    // peak cannot be restarted it may stem from an earlier step, so the present size is used
    // instead.
    long before = bench::currentResidentKb();
    bool reset = bench::resetPeakResident();
    long added() const { return (reset ? bench::peakResidentKb() : bench::currentResidentKb()) - before; }
};

// The XML return read, converted and checked, and stored, each beside a bare
// pass of the same reader over the same file, in pairs whose order alternates.
bool xmlRatios(const std::vector<Row>& rows, int count)
{
    // An even number, so that each order, bare pass first or import first, occurs three times.
    constexpr int pairs = 6;
    const auto xmlDir = freshDir("xml");
    const auto xmlFile = xmlDir / "return.xml";
    writeXml(xmlFile, rows);
    long elements = 0;
    barePass(xmlFile, elements);  // warm the file cache
    bench::Pairs check, stored, storedNew;
    // Each holds the largest growth seen in any single run, not a sum or a mean; both kinds of
    // storing share the last one.
    long barePeak = 0, checkPeak = 0, storePeak = 0;
    bool ok = true;
    const auto bare = [&] {
        // Built before the pass, since its starting size and the restarted peak are taken at
        // construction.
        const PeakWatch peak;
        const double seconds = barePass(xmlFile, elements);
        barePeak = std::max(barePeak, peak.added());
        return seconds;
    };
    // One timed import into the directory given: it only checks, or also stores where store is
    // set. A failure clears ok, which the loop over the pairs and the final report look at; the
    // time is returned either way.
    const auto importInto = [&](const fs::path& dir, bool store, long& peakKb) {
        interchange::XmlImportRequest request;
        request.file = xmlFile;
        request.programDir = dir;
        const auto names = namesIn(dir);
        const PeakWatch peak;
        bench::Stopwatch watch;
        {
            // The block puts both the opening and the destruction of the FileSet inside the timed
            // span.
            store::FileSet files([names] { return names; });
            const auto outcome
                = store ? interchange::storeXmlReturn(files, request) : interchange::checkXmlReturn(files, request);
            // Reaching the wanted end is not enough: the number of recipients must match too, or
            // the time would be for less work than the bare pass did.
            if (!(store ? outcome.isStored() : outcome.isChecked()) || outcome.recipients != count) {
                std::cerr << "xml import ended " << static_cast<int>(outcome.end) << " with " << outcome.recipients
                          << " recipients, failure " << outcome.failure.message() << ": "
                          << interchange::problemsAsText(outcome.problems, Language::English, true).substr(0, 400)
                          << "\n";
                ok = false;
            }
        }
        const double seconds = watch.seconds();
        peakKb = std::max(peakKb, peak.added());
        return seconds;
    };
    // One pair: the two sides back to back, the bare pass first in every other pair.
    const auto pair = [&](int n, bench::Pairs& into, const std::function<double()>& ours) {
        if (n % 2 == 0) {
            // Kept in a variable of its own because C++ does not fix the order in which arguments
            // are evaluated; the order of the two runs is the point here.
            const double floor = bare();
            into.add(ours(), floor);
        } else {
            const double mine = ours();
            into.add(mine, bare());
        }
    };
    // Each round adds one pair to each of the three comparisons. A failed import lets the round
    // finish and then ends the loop.
    for (int n = 0; n < pairs && ok; ++n) {
        // Checking is repeated in the one directory, while each storing run gets a new one, so
        // that it never meets the recipients of the round before.
        pair(n, check, [&] { return importInto(xmlDir, false, checkPeak); });
        // Into a data directory with its record files, empty.
        const auto dataDir = freshDir("xml-data");
        {
            const auto names = namesIn(dataDir);
            store::FileSet files([names] { return names; });
            // Opened ahead of the timed part, so that what a first opening costs is left out of
            // this comparison.
            for (auto id : {store::FileId::Payer, store::FileId::Recipient, store::FileId::Transmitter})
                if (!files.open(id))
                    return false;
        }
        pair(n, stored, [&] { return importInto(dataDir, true, storePeak); });
        fs::remove_all(dataDir);
        // Into a new directory, as the command line into a directory never used.
        const auto newDir = freshDir("xml-new");
        // Nothing has been opened here beforehand, so preparing the record files falls into the
        // time, unlike in the comparison above.
        pair(n, storedNew, [&] { return importInto(newDir, true, storePeak); });
        fs::remove_all(newDir);
    }
    // After a failed import the ratios would mean nothing, so none are printed and main returns 1.
    if (!ok)
        return false;
    std::cout << "XML return of " << fs::file_size(xmlFile) / 1000000 << " MB, " << elements << " elements, " << count
              << " slips; " << pairs << " pairs each, the order alternated\n"
              << check.line("XML read back (checked)", "bare reader", 1.5) << "\n"
              << stored.line("XML import (stored)", "bare reader", 1.5) << "\n"
              << storedNew.line("XML import into a new directory", "bare reader", 1.5) << "\n"
              << "  peak memory added: " << barePeak << " kB by the bare reader, " << checkPeak << " kB checking, "
              << storePeak << " kB storing\n";
    fs::remove_all(xmlDir);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    // Made once and shared by every part below, so that all of them handle the same data.
    const auto rows = makeRows(count);
    std::cout << "Interchange of " << count << " recipients\n";
    if (argc > 2 && std::string(argv[2]) == "xml")
        return xmlRatios(rows, count) ? 0 : 1;
    if (argc > 3 && std::string(argv[2]) == "write") {
        writeXml(argv[3], rows);
        return 0;
    }

    // CSV: the same rows through the import (every row converted and checked, then stored in one
    // transaction with the payer's counts) and as plain inserts into the same table.
    const auto plainDir = freshDir("plain");
    // The payer is inserted while the argument is evaluated, before plainInserts begins, so it is
    // not part of the time.
    const double plain = plainInserts(plainDir, rows, addPayer(plainDir));
    const auto csvDir = freshDir("csv");
    // The file is written before the memory and time readings start, so neither includes it.
    writeCsv(csvDir / "in.csv", rows);
    const auto payer = addPayer(csvDir);
    interchange::RecipientImportRequest request;
    request.file = csvDir / "in.csv";
    request.programDir = csvDir;
    request.payerId = payer;
    request.updateExisting = false;
    const auto names = namesIn(csvDir);
    // The starting point of both memory figures printed below, the one pass and the kept rows.
    const long memoryBefore = bench::currentResidentKb();
    // The command line: one pass, every row checked and stored.
    bench::Stopwatch storeWatch;
    {
        store::FileSet files([names] { return names; });
        const auto stored = interchange::storeRecipientFile(files, request);
        // A shortfall is reported but does not end the run; the ratio is still printed and has to
        // be read together with this message.
        if (!stored.isStored() || stored.inserted != count)
            std::cerr << "import did not store every row: " << stored.inserted << "\n";
    }
    const double store = storeWatch.seconds();
    const long memoryOnePass = bench::currentResidentKb() - memoryBefore;

    // The file checked, then read and checked again while storing: the way to beat.
    const auto twiceDir = freshDir("twice");
    writeCsv(twiceDir / "in.csv", rows);
    // Starts from the first request to keep its settings. File, directory and payer are replaced,
    // as the payer's number belongs to the record files of its own directory.
    auto twiceRequest = request;
    twiceRequest.file = twiceDir / "in.csv";
    twiceRequest.programDir = twiceDir;
    twiceRequest.payerId = addPayer(twiceDir);
    const auto twiceNames = namesIn(twiceDir);
    bench::Stopwatch twiceWatch;
    {
        store::FileSet files([twiceNames] { return twiceNames; });
        // The rows of this check are not asked for, so the store after it has to go through the
        // file again; both calls fall into the one time.
        if (!interchange::checkRecipientFile(files, twiceRequest).isChecked())
            std::cerr << "check of the file read twice failed\n";
        if (!interchange::storeRecipientFile(files, twiceRequest).isStored())
            std::cerr << "store of the file read twice failed\n";
    }
    const double twice = twiceWatch.seconds();

    // The menu: every row checked first and kept, then the kept rows stored.
    const auto menuDir = freshDir("menu");
    writeCsv(menuDir / "in.csv", rows);
    request.file = menuDir / "in.csv";
    request.programDir = menuDir;
    request.payerId = addPayer(menuDir);
    const auto menuNames = namesIn(menuDir);
    bench::Stopwatch checkWatch;
    // Declared outside the block so that the checked rows outlive both the outcome and the FileSet
    // they came from.
    std::shared_ptr<const interchange::CheckedRows> kept;
    {
        store::FileSet files([menuNames] { return menuNames; });
        // The last argument asks for the rows to be kept. An outcome without them counts as a
        // failure just as a failed check does, since the next step needs them.
        const auto checked = interchange::checkRecipientFile(files, request, nullptr, true);
        if (!checked.isChecked() || !checked.checkedRows)
            std::cerr << "check: " << interchange::problemsAsText(checked.problems, Language::English).substr(0, 400)
                      << "\n";
        kept = checked.checkedRows;
    }
    const double check = checkWatch.seconds();
    bench::Stopwatch keptWatch;
    {
        store::FileSet files([menuNames] { return menuNames; });
        // Takes the rows already checked, through a new FileSet, and is timed apart from the check
        // so that the two shares can be shown.
        const auto stored = interchange::storeCheckedRows(files, request, *kept);
        if (!stored.isStored() || stored.inserted != count)
            std::cerr << "kept rows not all stored: " << stored.inserted << "\n";
    }
    const double keptStore = keptWatch.seconds();
    // All three ways are set against the same plain inserts. For the menu the check and the store
    // are added, as its user waits for both.
    std::cout << bench::ratioLine("CSV import, one pass (command line)", store, plain, 2.0) << "\n"
              << bench::ratioLine("CSV import, checked then read again", twice, plain, 2.0) << "\n"
              << bench::ratioLine("CSV import, checked first (menu)", check + keptStore, plain, 2.0) << "\n"
              << "  (the menu checks the whole file first: " << check << " s, then stores the kept rows: " << keptStore
              << " s)\n"
              << "  memory growth " << memoryOnePass << " kB in one pass; " << bench::currentResidentKb() - memoryBefore
              << " kB with the checked rows kept\n";
    // Released only now, because the memory figure just printed is meant to include these rows,
    // and before the XML part takes its own memory readings.
    kept.reset();

    if (!xmlRatios(rows, count))
        return 1;
    for (const auto& d : {plainDir, csvDir, twiceDir, menuDir})
        fs::remove_all(d);
    return 0;
}
