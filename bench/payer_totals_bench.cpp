// The totals of one payer with many recipients (ShowTotals), read through the
// record layer in the window's batches, beside one plain SQLite aggregate over
// the same rows of the same file. Both sides open the files and store the
// counts in the payer's record (cleared before each side, so both write);
// the sides alternate over the pairs; prints min and median of the ratio.
#include "bench_support.h"

#include "maintenance/payer_totals.h"
#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "store/file_set.h"
#include "store/payer_counts.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

struct Sums {
    std::int64_t onFile = 0;
    std::int64_t slips = 0;
    std::int64_t gross = 0;  // line 1 + line 2, cents
    std::int64_t withheld = 0;
    bool operator==(const Sums&) const = default;
};

store::FileNames namesIn(const fs::path& dir)
{
    store::FileNames names;
    names.programDir = dir;
    names.fileParent = (dir / "NR4P160.TPS").string();
    names.fileChild = (dir / "NR4C160.TPS").string();
    return names;
}

// The payer measured (id 1) gets `count` recipients; payers 2 and 3 a tenth
// as many each, so that the range has neighbours on both sides of the key.
void makeData(const fs::path& dir, int count)
{
    store::FileSet files([dir] { return namesIn(dir); });
    if (!files.open(store::FileId::Payer)) {
        std::cerr << "cannot open the payer file\n";
        std::exit(2);
    }
    auto& payers = files.file(store::FileId::Payer);
    auto& recipients = files.file(store::FileId::Recipient);
    for (int p = 0; p < 3; ++p) {
        payers.prime();
        payers.record().setText("SLIPNAME_01", "Payer " + std::to_string(p + 1));
        payers.insert();
    }
    auto& r = recipients.record();
    const int payer = r.field("PAYERAUTOINC"), name = r.field("NAME_01"), print = r.field("PRINT_NR"),
              b16 = r.field("BOX16_GROSS"), b17 = r.field("BOX17_WITHHELD"), b26 = r.field("BOX26_GROSS"),
              b27 = r.field("BOX27_WITHHELD");
    records::Transaction tx(files.owner(), {&recipients});
    unsigned seed = 2016;
    auto add = [&](std::int64_t payerId, int i) {
        seed = seed * 1103515245u + 12345u;
        r.clear();
        r.applyDefaults();
        r.setNumber(payer, payerId);
        r.setText(name, "Recipient " + std::to_string(i));
        // One in five has no amounts and no slip.
        const bool slip = (seed >> 7) % 5 != 0;
        r.setNumber(print, slip ? 1 : 0);
        if (slip) {
            r.setNumber(b16, static_cast<std::int64_t>((seed >> 4) % 5000000));
            r.setNumber(b17, static_cast<std::int64_t>((seed >> 6) % 1000000));
            r.setNumber(b26, static_cast<std::int64_t>((seed >> 9) % 300000));
            r.setNumber(b27, static_cast<std::int64_t>((seed >> 11) % 60000));
        }
        if (!recipients.insert()) {
            std::cerr << "insert failed\n";
            std::exit(2);
        }
    };
    for (int i = 0; i < count; ++i)
        add(1, i);
    for (int i = 0; i < count / 10; ++i) {
        add(2, i);
        add(3, i);
    }
    if (!tx.commit()) {
        std::cerr << "commit failed\n";
        std::exit(2);
    }
}

// As the window runs it: batches of 40 ms, the store of the counts at the end.
double throughTotals(const fs::path& dir, Sums& sums)
{
    store::FileSet files([dir] { return namesIn(dir); });
    bench::Stopwatch watch;
    maintenance::PayerTotals totals(files, 1);
    if (!totals.start()) {
        std::cerr << "totals did not start\n";
        std::exit(2);
    }
    while (totals.step(std::chrono::milliseconds(40)) == maintenance::PayerTotals::State::Reading) { }
    if (totals.state() != maintenance::PayerTotals::State::Finished || !totals.storeCounts()) {
        std::cerr << "totals failed\n";
        std::exit(2);
    }
    const double t = watch.seconds();
    const auto& f = totals.figures();
    sums = {f.onFile, f.slips, f.totalGross().cents(), f.totalWithheld().cents()};
    return t;
}

sqlite3* openPlain(const fs::path& dir)
{
    sqlite3* db = nullptr;
    sqlite3_open((dir / "NR4C160.TPS").string().c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    records::registerKeyCollation(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS payers", -1, &st, nullptr);
    const std::string payers = (dir / "NR4P160.TPS").string();
    sqlite3_bind_text(st, 1, payers.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    return db;
}

// Untimed: the payer's counts go back to zero, so the side timed next finds
// them stale and writes them.
void clearCounts(const fs::path& dir)
{
    sqlite3* db = openPlain(dir);
    sqlite3_exec(db, "UPDATE payers.data SET NUMBERONFILE = 0, NUMBERSLIPSNR = 0 WHERE AUTOINC = 1", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

double plainAggregate(const fs::path& dir, Sums& sums)
{
    bench::Stopwatch watch;
    sqlite3* db = openPlain(dir);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*), sum(PRINT_NR <> 0),"
                       " sum(CASE WHEN PRINT_NR <> 0 THEN BOX16_GROSS + BOX26_GROSS ELSE 0 END),"
                       " sum(CASE WHEN PRINT_NR <> 0 THEN BOX17_WITHHELD + BOX27_WITHHELD ELSE 0 END)"
                       " FROM data WHERE _reserved = 0 AND PAYERAUTOINC = ?1",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, 1);
    if (sqlite3_step(st) == SQLITE_ROW)
        sums = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                sqlite3_column_int64(st, 3)};
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db,
                       "UPDATE payers.data SET NUMBERONFILE = ?1, NUMBERSLIPSNR = ?2, _rev = _rev + 1"
                       " WHERE AUTOINC = ?3 AND _reserved = 0 AND (NUMBERONFILE <> ?1 OR NUMBERSLIPSNR <> ?2)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, sums.onFile);
    sqlite3_bind_int64(st, 2, sums.slips);
    sqlite3_bind_int64(st, 3, 1);
    if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(db) != 1) {
        std::cerr << "plain store of the counts failed\n";
        std::exit(2);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return watch.seconds();
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 30000;  // the counts are short numbers
    const auto dir = fs::temp_directory_path()
        / ("nr4-payer-totals-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    makeData(dir, count);

    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    bench::Pairs times;
    Sums a, b;
    for (int round = 0; round < pairs; ++round) {
        double ours = 0, plain = 0;
        auto timeOurs = [&] {
            clearCounts(dir);
            ours = throughTotals(dir, a);
        };
        auto timePlain = [&] {
            clearCounts(dir);
            plain = plainAggregate(dir, b);
        };
        if (round % 2 == 0) {
            timeOurs();
            timePlain();
        } else {
            timePlain();
            timeOurs();
        }
        times.add(ours, plain);
    }
    std::cout << count << " recipients of one payer (" << count / 5 << " more of two others), " << pairs
              << " pairs, order alternated\n"
              << times.line("payer totals", "plain", 2.0) << "\n";
    if (!(a == b))
        std::cout << "totals differ: " << a.onFile << "/" << a.slips << "/" << a.gross << "/" << a.withheld << " vs "
                  << b.onFile << "/" << b.slips << "/" << b.gross << "/" << b.withheld << "\n";
    fs::remove_all(dir);
    return 0;
}
