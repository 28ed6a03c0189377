// Imports 100,000 recipients from CSV beside plain SQLite inserts of the same
// rows into the same table, and reads a 100,000-slip XML return beside a bare
// pass of the same XML reader over the file, and stores it beside a bare pass
// plus plain inserts of its recipients; the XML sides alternate over the
// pairs. Prints the ratios (min and median for the XML) and memory.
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
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

struct Row {
    std::string id, surname, given, city, zip, tin;
    std::int64_t gross, withheld;
};

std::vector<Row> makeRows(int count)
{
    static const char* surnames[]
        = {"Émond", "Zoé", "Adams", "Brown", "Çelik", "Dupont", "Østergaard", "Nguyen", "O'Brien", "Müller"};
    static const char* cities[] = {"Boston", "New York", "Seattle", "Austin", "Miami"};
    std::vector<Row> rows;
    unsigned seed = 4242;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        rows.push_back({"R" + std::to_string(i % 100000), std::string(surnames[(seed >> 4) % 10]) + std::to_string(i),
                        "Given", cities[(seed >> 6) % 5], std::to_string(10000 + (seed >> 8) % 89999),
                        "TIN" + std::to_string(seed % 1000000), static_cast<std::int64_t>(100 + (seed >> 5) % 10000000),
                        static_cast<std::int64_t>((seed >> 7) % 10000)});
    }
    return rows;
}

std::string amount(std::int64_t cents)
{
    return std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
}

store::FileNames namesIn(const fs::path& dir)
{
    store::FileNames names;
    names.programDir = dir;
    names.fileParent = store::payerFilePath(dir.string());
    names.fileChild = store::recipientFilePath(dir.string());
    return names;
}

fs::path freshDir(const std::string& name)
{
    const auto dir = fs::temp_directory_path() / ("nr4-interchange-bench-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"English.TPS", "French.TPS"})
        fs::copy_file(fs::path(NR4_LOOKUP_DIR) / f, dir / f);
    return dir;
}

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

double plainInserts(const fs::path& dir, const std::vector<Row>& rows, std::int64_t payer)
{
    const auto names = namesIn(dir);
    {
        store::FileSet files([names] { return names; });
        files.open(store::FileId::Recipient);
    }
    sqlite3* db = nullptr;
    sqlite3_open(store::recipientFilePath(dir.string()).c_str(), &db);
    records::registerKeyCollation(db);
    const auto& def = store::recipientDef();
    std::string cols, params;
    for (int i = 0; i < def.fieldCount(); ++i) {
        cols += std::string("\"") + std::string(def.field(i).name) + "\", ";
        params += "?, ";
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO data (" + cols + "_rev, _reserved) VALUES (" + params + "1, 0)").c_str(), -1,
                       &st, nullptr);
    const auto at = [&](const char* f) { return def.fieldIndex(f) + 1; };
    bench::Stopwatch watch;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& r : rows) {
        for (int i = 0; i < def.fieldCount(); ++i) {
            if (def.field(i).type == records::FieldType::Text)
                sqlite3_bind_text(st, i + 1, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(st, i + 1, 0);
        }
        const std::string name = r.surname + ", " + r.given;
        sqlite3_bind_int64(st, at("PAYERAUTOINC"), payer);
        sqlite3_bind_null(st, at("AUTOINC"));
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
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = watch.seconds();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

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
          "      </CNTC>\r\n   </T619>\r\n   <Return>\r\n      <NR4>\r\n";
    std::ofstream out(file, std::ios::binary);
    std::int64_t sums[2] = {0, 0};
    for (const auto& r : rows) {
        doc += "         <NR4Slip>\r\n            <RCPNT_NM>\r\n               <snm>" + r.surname
            + "</snm>\r\n               <gvn_nm>" + r.given
            + "</gvn_nm>\r\n            </RCPNT_NM>\r\n            <RCPNT_ADDR>\r\n               <cty_nm>" + r.city
            + "</cty_nm>\r\n               <ste_cd>NY</ste_cd>\r\n               <cntry_cd>USA</cntry_cd>\r\n               <fgn_pstl_cd>"
            + r.zip
            + "</fgn_pstl_cd>\r\n            </RCPNT_ADDR>\r\n            <tx_cntry_cd>USA</tx_cntry_cd>\r\n            <fssn_nbr>"
            + r.tin
            + "</fssn_nbr>\r\n            <nr_acct_nbr>NRX123456</nr_acct_nbr>\r\n            <rcpnt_tcd>1</rcpnt_tcd>\r\n"
              "            <payr_nbr>"
            + r.id
            + "</payr_nbr>\r\n            <inc_1_tcd>11</inc_1_tcd>\r\n            <crcy_1_cd>CAD</crcy_1_cd>\r\n"
              "            <NR4_AMT>\r\n               <gro_1_incamt>"
            + amount(r.gross) + "</gro_1_incamt>\r\n               <nr_tx_1_amt>" + amount(r.withheld)
            + "</nr_tx_1_amt>\r\n            </NR4_AMT>\r\n            <rpt_tcd>O</rpt_tcd>\r\n         </NR4Slip>\r\n";
        sums[0] += r.gross;
        sums[1] += r.withheld;
        if (doc.size() > (1 << 20)) {
            out << *text::toWindows1252(doc);
            doc.clear();
        }
    }
    doc += "         <NR4Summary>\r\n            <nr_acct_nbr>NRX123456</nr_acct_nbr>\r\n            <PAYR_NM>\r\n               <l1_nm>Bench Payer</l1_nm>\r\n"
           "            </PAYR_NM>\r\n            <CNTC>\r\n               <cntc_nm>Anne</cntc_nm>\r\n               <cntc_area_cd>613</cntc_area_cd>\r\n"
           "               <cntc_phn_nbr>555-0123</cntc_phn_nbr>\r\n            </CNTC>\r\n            <tx_yr>2016</tx_yr>\r\n"
           "            <slp_cnt>"
        + std::to_string(10000000 + rows.size()).substr(1)
        + "</slp_cnt>\r\n            <rpt_tcd>O</rpt_tcd>\r\n"
          "            <NR4_TAMT>\r\n               <tot_gro_1_incamt>"
        + amount(sums[0])
        + "</tot_gro_1_incamt>\r\n"
          "               <tot_nr_tx_1_amt>"
        + amount(sums[1])
        + "</tot_nr_tx_1_amt>\r\n            </NR4_TAMT>\r\n"
          "         </NR4Summary>\r\n      </NR4>\r\n   </Return>\r\n</Submission>\r\n";
    out << *text::toWindows1252(doc);
}

double barePass(const fs::path& file, long& elements)
{
    bench::Stopwatch watch;
    QFile f(QString::fromStdString(file.string()));
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&f);
    elements = 0;
    std::size_t chars = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement)
            ++elements;
        else if (t == QXmlStreamReader::Characters)
            chars += static_cast<std::size_t>(xml.text().size());
    }
    if (xml.hasError() || chars == 0)
        std::cerr << "bare pass: " << xml.errorString().toStdString() << "\n";
    return watch.seconds();
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto rows = makeRows(count);
    std::cout << "Interchange of " << count << " recipients\n";

    // CSV: the same rows through the import (every row converted and checked, then stored in one
    // transaction with the payer's counts) and as plain inserts into the same table.
    const auto plainDir = freshDir("plain");
    const double plain = plainInserts(plainDir, rows, addPayer(plainDir));
    const auto csvDir = freshDir("csv");
    writeCsv(csvDir / "in.csv", rows);
    const auto payer = addPayer(csvDir);
    interchange::RecipientImportRequest request;
    request.file = csvDir / "in.csv";
    request.programDir = csvDir;
    request.payerId = payer;
    request.updateExisting = false;
    const auto names = namesIn(csvDir);
    const long memoryBefore = bench::currentResidentKb();
    // The command line: one pass, every row checked and stored.
    bench::Stopwatch storeWatch;
    {
        store::FileSet files([names] { return names; });
        const auto stored = interchange::storeRecipientFile(files, request);
        if (stored.end != interchange::ImportEnd::Stored || stored.inserted != count)
            std::cerr << "import did not store every row: " << stored.inserted << "\n";
    }
    const double store = storeWatch.seconds();
    const long memoryOnePass = bench::currentResidentKb() - memoryBefore;

    // The file checked, then read and checked again while storing: the way to beat.
    const auto twiceDir = freshDir("twice");
    writeCsv(twiceDir / "in.csv", rows);
    auto twiceRequest = request;
    twiceRequest.file = twiceDir / "in.csv";
    twiceRequest.programDir = twiceDir;
    twiceRequest.payerId = addPayer(twiceDir);
    const auto twiceNames = namesIn(twiceDir);
    bench::Stopwatch twiceWatch;
    {
        store::FileSet files([twiceNames] { return twiceNames; });
        if (interchange::checkRecipientFile(files, twiceRequest).end != interchange::ImportEnd::Checked)
            std::cerr << "check of the file read twice failed\n";
        if (interchange::storeRecipientFile(files, twiceRequest).end != interchange::ImportEnd::Stored)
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
    std::shared_ptr<const interchange::CheckedRows> kept;
    {
        store::FileSet files([menuNames] { return menuNames; });
        const auto checked = interchange::checkRecipientFile(files, request, nullptr, true);
        if (checked.end != interchange::ImportEnd::Checked || !checked.checkedRows)
            std::cerr << "check: " << interchange::problemsAsText(checked.problems, Language::English).substr(0, 400)
                      << "\n";
        kept = checked.checkedRows;
    }
    const double check = checkWatch.seconds();
    bench::Stopwatch keptWatch;
    {
        store::FileSet files([menuNames] { return menuNames; });
        const auto stored = interchange::storeCheckedRows(files, request, *kept);
        if (stored.end != interchange::ImportEnd::Stored || stored.inserted != count)
            std::cerr << "kept rows not all stored: " << stored.inserted << "\n";
    }
    const double keptStore = keptWatch.seconds();
    std::cout << bench::ratioLine("CSV import, one pass (command line)", store, plain, 2.0) << "\n"
              << bench::ratioLine("CSV import, checked then read again", twice, plain, 2.0) << "\n"
              << bench::ratioLine("CSV import, checked first (menu)", check + keptStore, plain, 2.0) << "\n"
              << "  (the menu checks the whole file first: " << check << " s, then stores the kept rows: " << keptStore
              << " s)\n"
              << "  memory growth " << memoryOnePass << " kB in one pass; " << bench::currentResidentKb() - memoryBefore
              << " kB with the checked rows kept\n";
    kept.reset();

    // XML: the whole return read, converted and checked, beside a bare pass of the reader.
    const auto xmlDir = freshDir("xml");
    writeXml(xmlDir / "return.xml", rows);
    long elements = 0;
    barePass(xmlDir / "return.xml", elements);  // warm the file cache
    // One payer's counts hold at most 32,767 recipients: the return stored
    // is the first rows of the one read, up to that.
    const std::vector<Row> storeRows(rows.begin(), rows.begin() + std::min<std::ptrdiff_t>(count, 30000));
    writeXml(xmlDir / "store.xml", storeRows);
    long storeElements = 0;
    interchange::XmlImportRequest xmlRequest;
    xmlRequest.file = xmlDir / "return.xml";
    xmlRequest.programDir = xmlDir;
    const auto xmlNames = namesIn(xmlDir);
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::Pairs readPairs, storePairs;
    long xmlGrowth = 0;
    for (int round = 0; round < pairs; ++round) {
        double readBack = 0, xmlStore = 0, bareRead = 0, bareStore = 0;
        auto ours = [&] {
            const auto dir = freshDir("xml-store");
            const auto storeNames = namesIn(dir);
            const long before = bench::currentResidentKb();
            bench::Stopwatch readWatch;
            {
                store::FileSet files([xmlNames] { return xmlNames; });
                const auto read = interchange::checkXmlReturn(files, xmlRequest);
                if (read.end != interchange::XmlImportEnd::Checked || read.recipients != count)
                    std::cerr << "xml check: "
                              << interchange::problemsAsText(read.problems, Language::English, true).substr(0, 400)
                              << "\n";
            }
            readBack = readWatch.seconds();
            auto storeRequest = xmlRequest;
            storeRequest.file = xmlDir / "store.xml";
            storeRequest.programDir = dir;
            bench::Stopwatch xmlStoreWatch;
            {
                store::FileSet files([storeNames] { return storeNames; });
                const auto stored = interchange::storeXmlReturn(files, storeRequest);
                if (stored.end != interchange::XmlImportEnd::Stored
                    || stored.recipients != static_cast<long>(storeRows.size()))
                    std::cerr << "xml store: " << static_cast<int>(stored.end) << " " << stored.recipients << " "
                              << interchange::problemsAsText(stored.problems, Language::English, true).substr(0, 400)
                              << "\n";
            }
            xmlStore = xmlStoreWatch.seconds();
            xmlGrowth = std::max(xmlGrowth, bench::currentResidentKb() - before);
            fs::remove_all(dir);
        };
        // The same reading, and for the store the same reading plus the
        // recipients inserted into the same table in one transaction.
        auto bare = [&] {
            const auto dir = freshDir("xml-plain");
            bareRead = barePass(xmlDir / "return.xml", elements);
            bareStore = barePass(xmlDir / "store.xml", storeElements) + plainInserts(dir, storeRows, addPayer(dir));
            fs::remove_all(dir);
        };
        if (round % 2 == 0) {
            ours();
            bare();
        } else {
            bare();
            ours();
        }
        readPairs.add(readBack, bareRead);
        storePairs.add(xmlStore, bareStore);
    }
    std::cout << "XML return of " << fs::file_size(xmlDir / "return.xml") / 1000000 << " MB, " << elements
              << " elements, " << pairs << " pairs, order alternated\n"
              << readPairs.line("XML read back (checked)", "bare", 2.0) << "\n"
              << storePairs.line("XML stored (" + std::to_string(storeRows.size()) + " slips)", "bare+inserts", 2.0)
              << "\n"
              << "  memory growth " << xmlGrowth << " kB\n";
    for (const auto& d : {plainDir, csvDir, twiceDir, menuDir, xmlDir})
        fs::remove_all(d);
    return 0;
}
