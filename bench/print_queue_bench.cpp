// Clearing a job's print queue when a new selection is continued: 90,000 rows
// of one operator's slip job beside another job's rows, removed through the
// record files' ranged delete (as the selection does) and with a plain SQLite
// DELETE of the same rows, each on its own copy of the same file, the two
// alternated; prints min and median of each and of the ratio, and once the
// former way, one record at a time.
#include "bench_support.h"

#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/print_one_file.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace nr4;
namespace fs = std::filesystem;
using records::Position;

constexpr int user = 1;
constexpr int job = 601;

void fail(const std::string& what)
{
    std::cerr << what << "\n";
    std::exit(2);
}

// Builds the source file that main copies before each measurement. It ends up with rows + 2,000
// records, and they become permanent together at the commit, so a failed insert ends the program
// with none of them stored.
void writeQueue(const fs::path& file, int rows)
{
    records::Owner owner;
    records::RecordFile q(owner, store::printOneDef());
    q.setPath(file);
    if (!q.open())
        fail("cannot create the queue file");
    records::Transaction tx(owner, {&q});
    auto add = [&](int u, int j, int i) {
        auto& r = q.record();
        r.clear();
        r.applyDefaults();
        r.setNumber(store::one("USER"), u);
        r.setNumber(store::one("TAGNUMBER"), j);
        // Integer division gives runs of 300 rows to a payer: i = 299 still yields 1, i = 300
        // yields 2, and 90,000 rows end at payer 300.
        r.setNumber(store::one("PAYERAUTOINC"), 1 + i / 300);
        r.setText(store::one("NAME"), "Recipient " + std::to_string(i));
        r.setNumber(store::one("RCPTAUTOINC"), i + 1);
        if (!q.insert())
            fail("queue insert failed");
    };
    for (int i = 0; i < rows; ++i)
        add(user, job, i);
    // Rows of another job and another operator stay.
    for (int i = 0; i < 1000; ++i) {
        // Each of these rows matches just one of the two range fields. A delete that tested USER
        // alone or TAGNUMBER alone would take half of them and fail the count of 2,000 in
        // throughLayer.
        add(user, 605, i);
        add(2, job, i);
    }
    if (!tx.commit())
        fail("commit failed");
}

// Puts the two values of the range in the record buffer. set(), removeRange() and countRange() are
// told to use 2 key fields and find them there, so this has to run before those calls.
void atRange(records::RecordFile& q)
{
    q.record().clear();
    q.record().setNumber(store::one("USER"), user);
    q.record().setNumber(store::one("TAGNUMBER"), job);
}

double throughLayer(const fs::path& file, bool rowAtATime)
{
    records::Owner owner;
    records::RecordFile q(owner, store::printOneDef());
    q.setPath(file);
    if (!q.open())
        fail("cannot open the queue file");
    const int key = q.def().keyIndex("KeyPrintSeq");
    // Opening the file stays outside the time here and in plainSqlite; on both sides the time runs
    // from the start of the transaction to the end of its commit.
    bench::Stopwatch watch;
    // In a transaction, as the selection's Continue runs it.
    records::Transaction tx(owner, {&q});
    atRange(q);
    if (rowAtATime) {
        if (!q.set(key, Position::AtBuffer, 2))
            fail("set failed");
        while (q.next()) {
            q.pause();
            if (!q.remove())
                fail("remove failed");
        }
        q.pause();
    } else if (!q.removeRange(key, 2)) {
        fail("ranged remove failed");
    }
    if (!tx.commit())
        fail("commit failed");
    const double seconds = watch.seconds();
    // The buffer may hold another row by now, so the range is set again. The 2,000 expected are
    // 1,000 rows of job 605 and 1,000 of user 2.
    atRange(q);
    if (q.countRange(key, 2).value() != 0 || q.count().value() != 2000)
        fail("the queue was not cleared as it should be");
    return seconds;
}

double plainSqlite(const fs::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        fail("cannot open the copy");
    records::registerKeyCollation(db);
    bench::Stopwatch watch;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM data WHERE _reserved = 0 AND USER = ?1 AND TAGNUMBER = ?2", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, user);
    sqlite3_bind_int(st, 2, job);
    if (sqlite3_step(st) != SQLITE_DONE)
        fail(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = watch.seconds();
    sqlite3_close(db);
    return seconds;
}

// Sorts its own copy, so the caller's vector keeps its order. Seven values give the fourth; four
// give the mean of the second and third. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 90000;
    // Zero, or text that is no number, counts as one pair, so back(), min_element and median below
    // have a value to work on.
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const auto dir = fs::temp_directory_path() / ("nr4_print_queue_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto source = dir / "ONE.TPS";
    writeQueue(source, rows);
    const auto work = dir / "work.TPS";
    // A run deletes the rows it measures, so the next one needs them back. copy_file refuses an
    // existing target, hence the remove; on the first call there is nothing to remove, which is no
    // error.
    auto fresh = [&] {
        fs::remove(work);
        fs::copy_file(source, work);
    };

    fresh();
    const double former = throughLayer(work, true);
    std::vector<double> ours, plain, ratios;
    for (int i = 0; i < pairs; ++i) {
        // Alternated, each side first in turn.
        for (int side = 0; side < 2; ++side) {
            fresh();
            if ((side == 0) == (i % 2 == 0))
                ours.push_back(throughLayer(work, false));
            else
                plain.push_back(plainSqlite(work));
        }
        // Both vectors grew by one in this pair, so the two back() values come from neighbouring
        // runs. The minimum and median printed are those of these quotients, not quotients of the
        // separate minima and medians.
        ratios.push_back(ours.back() / plain.back());
    }
    fs::remove_all(dir);

    std::printf("print queue of %d rows (and 2,000 of other jobs), %d pairs\n", rows, pairs);
    std::printf("one record at a time (former way): %.3f s\n", former);
    std::printf("ranged remove: min %.3f s  median %.3f s\n", *std::min_element(ours.begin(), ours.end()),
                median(ours));
    std::printf("plain DELETE:  min %.3f s  median %.3f s\n", *std::min_element(plain.begin(), plain.end()),
                median(plain));
    std::printf("ratio ranged / plain: min %.2f  median %.2f\n", *std::min_element(ratios.begin(), ratios.end()),
                median(ratios));
    return 0;
}
