// Imports last year's payers and recipients into empty files of the current
// year, through the prior-year import and with plain INSERT ... SELECT
// statements between the same two pairs of files, in the same run; prints both
// and the ratio.
#include "bench_support.h"

#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "transfer/prior_import.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

void fail(const std::string& what)
{
    std::cerr << what << "\n";
    std::exit(2);
}

// Last year's files: payers of 2015, each with recipients that all have amounts.
void writePriorYear(const fs::path& dir, int payers, int recipientsEach)
{
    records::Owner owner;
    records::RecordFile p(owner, store::payer2015Def());
    records::RecordFile r(owner, store::recipient2015Def());
    p.setPath(dir / "NR4P150.TPS");
    r.setPath(dir / "NR4C150.TPS");
    if (!p.open() || !r.open())
        fail("cannot create last year's files");
    // Covers both files, so last year's payers and recipients are written by one commit.
    records::Transaction tx(owner, {&p, &r});
    for (int i = 0; i < payers; ++i) {
        p.record().clear();
        p.record().applyDefaults();
        p.record().setText("SLIPNAME_01", "Payer " + std::to_string(i));
        p.record().setText("YEAR", "2015");
        p.record().setNumber("PERIODENDDATE", 20151231);
        p.record().setNumber("TAXREMITTANCES", 123456);
        p.record().setNumber("NUMBERONFILE", recipientsEach);
        if (!p.insert())
            fail("payer insert failed");
        // Read after the insert, when the record holds the number given to the new payer; the
        // recipients below are tied to it.
        const auto id = p.record().number("AUTOINC");
        for (int j = 0; j < recipientsEach; ++j) {
            auto& rec = r.record();
            rec.clear();
            rec.applyDefaults();
            rec.setNumber("PAYERAUTOINC", id);
            rec.setText("NAME_01", "Recipient " + std::to_string(j) + " of " + std::to_string(i));
            rec.setText("ADDR_01", std::to_string(j) + " Main Street");
            rec.setText("CITY", "Seattle");
            // The last group has four digits for j up to 8999; j = 7 gives 123-45-1007.
            rec.setText("FOREIGNSIN", "123-45-" + std::to_string(1000 + j));
            rec.setNumber("BOX16_GROSS", 100000 + j);
            rec.setNumber("BOX17_WITHHELD", 25000);
            rec.setNumber("PRINT_NR", 1);
            if (!r.insert())
                fail("recipient insert failed");
        }
    }
    if (!tx.commit())
        fail("commit failed");
}

// Empty files of the current year, tables and keys made by the layer.
void createEmpty(const fs::path& dir)
{
    // Both ways of copying write to these same two names, so each starts by discarding what the
    // other left. A missing file is no error.
    fs::remove(dir / "NR4P160.TPS");
    fs::remove(dir / "NR4C160.TPS");
    // Local objects, so both files are closed again when the function returns and the copy that
    // follows opens them itself.
    records::Owner owner;
    records::RecordFile p(owner, store::payerDef());
    records::RecordFile r(owner, store::recipientDef());
    p.setPath(dir / "NR4P160.TPS");
    r.setPath(dir / "NR4C160.TPS");
    if (!p.open() || !r.open())
        fail("cannot create this year's files");
}

// The row number is left out so that SQLite assigns a new one on insert. A table with the id and
// two fields A and B gives "A", "B", _rev, _reserved.
std::string columnsWithoutId(const records::FileDef& def)
{
    std::string names;
    for (int i = 0; i < def.fieldCount(); ++i) {
        if (i == def.rowIdField())
            continue;
        names += std::string("\"") + std::string(def.field(i).name) + "\", ";
    }
    return names + "_rev, _reserved";
}

double plainCopy(const fs::path& dir)
{
    createEmpty(dir);
    sqlite3* db = nullptr;
    // This year's payer file becomes the main database of the connection; the other three are
    // attached to it, so one connection can copy between the files with plain SQL.
    sqlite3_open((dir / "NR4P160.TPS").string().c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    records::registerKeyCollation(db);
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("plain copy failed: ") + sqlite3_errmsg(db));
    };
    exec("ATTACH DATABASE '" + (dir / "NR4C160.TPS").string() + "' AS rc");
    exec("ATTACH DATABASE '" + (dir / "NR4P150.TPS").string() + "' AS op");
    exec("ATTACH DATABASE '" + (dir / "NR4C150.TPS").string() + "' AS oc");
    // The same list is used for the target and for the SELECT, which pairs values by column name
    // whatever their position in the two tables.
    const std::string payers = columnsWithoutId(store::payerDef());
    const std::string recipients = columnsWithoutId(store::recipientDef());
    // Creating the empty files, attaching and building the column lists are done by now; just the
    // transaction is timed.
    bench::Stopwatch watch;
    exec("BEGIN");
    exec("INSERT INTO main.data (" + payers + ") SELECT " + payers + " FROM op.data");
    exec("INSERT INTO rc.data (" + recipients + ") SELECT " + recipients + " FROM oc.data");
    exec("COMMIT");
    const double t = watch.seconds();
    sqlite3_close(db);
    return t;
}

// Returns the seconds the import took and sets recipients to the number it reports. The empty
// files are made before the stopwatch starts, as in plainCopy, so both figures leave that out.
double importThroughProgram(const fs::path& dir, long long& recipients)
{
    createEmpty(dir);
    transfer::PriorImportRequest request;
    request.fromDir = dir.string() + "/";
    request.toParent = (dir / "NR4P160.TPS").string();
    request.toChild = (dir / "NR4C160.TPS").string();
    request.programDir = dir;
    bench::Stopwatch watch;
    const auto outcome = transfer::importPriorYear(request, nullptr);
    const double t = watch.seconds();
    // Checked after the time is taken; a failed import ends the program, so no time from it
    // reaches the results.
    if (!outcome.failure.ok())
        fail("import failed: message " + std::to_string(outcome.failure.message()) + " "
             + outcome.failure.value("ErrorText"));
    recipients = outcome.recipients;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int payers = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int each = argc > 2 ? std::atoi(argv[2]) : 100;
    const auto dir = fs::temp_directory_path()
        / ("nr4-transfer-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    writePriorYear(dir, payers, each);

    double ours = 1e9, plain = 1e9;
    long long copied = 0;
    for (int round = 0; round < 3; ++round) {
        // Last year's files are written once before the loop and just read by both copies, so each
        // round has the same input.
        plain = std::min(plain, plainCopy(dir));
        ours = std::min(ours, importThroughProgram(dir, copied));
    }
    std::cout << payers << " payers with " << each << " recipients each (" << copied
              << " recipients imported), best of 3 rounds\n"
              << bench::ratioLine("prior-year import", ours, plain, 2.0) << "\n";
    fs::remove_all(dir);
    // The status is 0 when the last round imported each recipient written, 100,000 with the
    // default arguments. The cast comes before the multiplication, so the product is computed in
    // long long and not in int.
    return copied == static_cast<long long>(payers) * each ? 0 : 2;
}
