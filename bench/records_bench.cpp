// Inserts recipients in one transaction and reads them back in EMP:KeyName
// order, through the record layer and with plain SQLite statements on the same
// table, in the same run: once with SQLite as it opens, once tuned for the job
// (a 64 MB page cache, the file mapped, one statement reused, and like the
// layer's a connection without a mutex of its own). Both sides take every value
// out and hold it to its field's type and bounds, as a read must. The sides
// alternate over the pairs; prints min and median of each ratio, and the most
// memory each read added while it ran.
#include "bench_support.h"

#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/text/date.h"
#include "store/recipient_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace nr4;

// Holds only the values that vary from record to record; for the other fields insertThroughLayer
// relies on applyDefaults, while insertPlain binds fixed values.
struct Row {
    std::int64_t payer;
    std::string name;
    std::string city;
    std::int64_t gross;
};

// The fixed seed gives the same rows on each run, and unsigned arithmetic wraps, so the multiply
// has a defined result. With a 32-bit unsigned the first seed is 3554416254, which gives payer
// 439, name "Dupont 67777", city Paris and gross 1075507.
std::vector<Row> makeRows(int count)
{
    // Accented, lower-case and punctuated names give the sort by name more than plain ASCII
    // capitals to compare.
    static const char* first[]
        = {"Émile", "zoé", "Adams", "brown", "Çelik", "Dupont", "Østergaard", "Nguyen", "O'Brien", "Müller"};
    static const char* cities[] = {"Boston", "Paris", "Zürich", "Seattle", "Lyon"};
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(count));
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        Row r;
        // The shifts drop the lowest bits, which repeat quickly in a generator of this kind: the
        // last one just alternates. Payers run from 1 to 1000, so 200000 rows leave about 200 to a
        // payer and the name decides much of the order.
        r.payer = 1 + (seed >> 8) % 1000;
        r.name = std::string(first[(seed >> 4) % 10]) + " " + std::to_string((seed >> 12) % 100000);
        r.city = cities[(seed >> 3) % 5];
        r.gross = static_cast<std::int64_t>((seed >> 5) % 10000000);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Times the work from the start of the transaction to the end of its commit; the open and the
// field lookups come before the clock. A failed open or insert ends the program with code 2, so no
// ratio is made from a partial run.
double insertThroughLayer(const std::filesystem::path& file, const std::vector<Row>& rows)
{
    records::Owner owner;
    records::RecordFile recipients(owner, store::recipientDef());
    recipients.setPath(file);
    if (!recipients.open()) {
        std::cerr << "cannot open " << file << "\n";
        std::exit(2);
    }
    auto& r = recipients.record();
    const int payer = r.field("PAYERAUTOINC"), name = r.field("NAME_01"), city = r.field("CITY"),
              gross = r.field("BOX16_GROSS");
    bench::Stopwatch watch;
    records::Transaction tx(owner, {&recipients});
    for (const auto& row : rows) {
        // One record buffer serves all rows, so it is emptied and given its defaults before the
        // row's own values go in; the other way round those values would be lost.
        r.clear();
        r.applyDefaults();
        r.setNumber(payer, row.payer);
        r.setText(name, row.name);
        r.setText(city, row.city);
        r.setNumber(gross, row.gross);
        if (!recipients.insert()) {
            std::cerr << "insert failed\n";
            std::exit(2);
        }
    }
    tx.commit();
    return watch.seconds();
}

// How the layer holds the file: as it opens it, mapped whole, or never mapped
// (as on a network share, where a long read grows the page cache instead).
enum class Holding { AsOpened, Mapped, NeverMapped };

// Walks the KeyName order and adds up BOX16_GROSS, which main compares with the sums of the plain
// reads.
double readThroughLayer(const std::filesystem::path& file, std::int64_t& checksum, long& memoryKb,
                        Holding holding = Holding::AsOpened)
{
    records::OwnerOptions options;
    // 1 << 20 kB is 1048576 kB, the same size as the 1073741824 bytes of mmap_size that openPlain
    // sets when tuned.
    if (holding == Holding::Mapped)
        options.mapKb = 1 << 20;
    options.mapLongReads = holding != Holding::NeverMapped;
    records::Owner owner(options);
    records::RecordFile recipients(owner, store::recipientDef());
    recipients.setPath(file);
    recipients.open();
    const int key = recipients.def().keyIndex("KeyName");
    const int gross = recipients.record().field("BOX16_GROSS");
    // The baseline and the reset of the peak both come after the open, so memoryKb covers the walk
    // and not what opening the file took.
    const long before = bench::currentResidentKb();
    bench::resetPeakResident();
    bench::Stopwatch watch;
    // set() is inside the timed part, as preparing the statement is in readPlain.
    recipients.set(key);
    checksum = 0;
    while (recipients.next())
        checksum += recipients.record().number(gross);
    const double t = watch.seconds();
    memoryKb = bench::peakResidentKb() - before;
    return t;
}

// The caller owns the connection and must close it. A tuned one has no mutex, so only one thread
// at a time may use it; here main's thread does all the work.
sqlite3* openPlain(const std::filesystem::path& file, bool tuned)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.string().c_str(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (tuned ? SQLITE_OPEN_NOMUTEX : 0), nullptr);
    sqlite3_busy_timeout(db, 10000);
    // SQLite keeps collations per connection, so this one needs its own registration before a
    // statement uses the collation; without it such a statement fails to prepare.
    records::registerKeyCollation(db);
    // A negative cache_size counts KiB, so -65536 is 64 MB; a positive value would count pages.
    if (tuned)
        sqlite3_exec(db, "PRAGMA cache_size = -65536; PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    return db;
}

// Times one prepared statement from BEGIN to the end of COMMIT; the table is made and the
// statement prepared before the clock starts.
double insertPlain(const std::filesystem::path& file, const std::vector<Row>& rows, bool tuned)
{
    {
        // Same table and indexes, made by the layer; then left to plain SQL.
        records::Owner owner;
        // The owner and the record file go out of scope at the end of this block, before the plain
        // connection opens.
        records::RecordFile recipients(owner, store::recipientDef());
        recipients.setPath(file);
        recipients.open();
    }
    sqlite3* db = openPlain(file, tuned);
    const auto& def = store::recipientDef();
    std::string names, params;
    // Each name and each mark ends in a comma and a space, so the two fixed columns can follow
    // directly. Fields A and B would give ("A", "B", _rev, _reserved) VALUES (?, ?, 1, 0).
    for (int i = 0; i < def.fieldCount(); ++i) {
        names += std::string("\"") + std::string(def.field(i).name) + "\", ";
        params += "?, ";
    }
    // _reserved must be 0 here, because readPlain selects only the rows where it is 0.
    const std::string sql = "INSERT INTO data (" + names + "_rev, _reserved) VALUES (" + params + "1, 0)";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const int payer = def.fieldIndex("PAYERAUTOINC"), id = def.fieldIndex("AUTOINC"), name = def.fieldIndex("NAME_01"),
              city = def.fieldIndex("CITY"), gross = def.fieldIndex("BOX16_GROSS"), prov = def.fieldIndex("PROV"),
              country = def.fieldIndex("COUNTRY_CODE"), type = def.fieldIndex("RCPTTYPE"),
              tax = def.fieldIndex("TAXCOUNTRYCODE");
    bench::Stopwatch watch;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& row : rows) {
        // sqlite3_reset keeps the old bindings, so each field first goes back to an empty text or
        // 0. The binds after the loop replace some of these and must stay after it.
        for (int i = 0; i < def.fieldCount(); ++i) {
            if (def.field(i).type == records::FieldType::Text)
                sqlite3_bind_text(st, i + 1, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(st, i + 1, 0);
        }
        sqlite3_bind_int64(st, payer + 1, row.payer);
        // Null replaces the 0 from the loop, which would give every record the same AUTOINC.
        sqlite3_bind_null(st, id + 1);
        // SQLITE_STATIC lets SQLite use the bytes in place, which holds because rows stays
        // unchanged and outlives the step. Field indexes count from 0 and parameters from 1, hence
        // the + 1.
        sqlite3_bind_text(st, name + 1, row.name.c_str(), static_cast<int>(row.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, city + 1, row.city.c_str(), static_cast<int>(row.city.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, prov + 1, "BC", 2, SQLITE_STATIC);
        sqlite3_bind_text(st, country + 1, "CAN", 3, SQLITE_STATIC);
        sqlite3_bind_text(st, type + 1, "1", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, tax + 1, "USA", 3, SQLITE_STATIC);
        sqlite3_bind_int64(st, gross + 1, row.gross);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::cerr << "plain insert failed: " << sqlite3_errmsg(db) << "\n";
            std::exit(2);
        }
        // A statement that has been stepped must be reset before it is bound again, or the next
        // row's binds fail with SQLITE_MISUSE.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double t = watch.seconds();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t;
}

// The clock covers the prepare, the setup of the shapes and the walk; memory is counted from the
// open connection onwards.
double readPlain(const std::filesystem::path& file, std::int64_t& checksum, bool tuned, long& memoryKb)
{
    sqlite3* db = openPlain(file, tuned);
    const long before = bench::currentResidentKb();
    bench::resetPeakResident();
    const auto& def = store::recipientDef();
    // These two columns stand ahead of the fields, so field i is result column i + 2; a change to
    // this list must change that offset too.
    std::string columns = "rowid, _rev";
    for (int i = 0; i < def.fieldCount(); ++i)
        columns += std::string(", \"") + std::string(def.field(i).name) + "\"";
    // Without a COLLATE clause NAME_01 sorts by the collation its column was declared with.
    // AUTOINC settles the order of records with the same payer and name.
    const std::string sql
        = "SELECT " + columns + " FROM data WHERE _reserved = 0 ORDER BY PAYERAUTOINC, NAME_01, AUTOINC";
    sqlite3_stmt* st = nullptr;
    bench::Stopwatch watch;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const int gross = def.fieldIndex("BOX16_GROSS");
    // Each value is taken as the layer must take it: in a text field a text
    // (or nothing), in a number field a whole number within the field's bounds,
    // a calendar date in a date field (or nothing); anything else stops the read.
    struct Shape {
        bool text = false;
        bool date = false;
        std::int64_t low = 0;
        std::int64_t high = 0;
    };
    std::vector<Shape> shapes(static_cast<std::size_t>(def.fieldCount()));
    for (int i = 0; i < def.fieldCount(); ++i) {
        auto& shape = shapes[static_cast<std::size_t>(i)];
        shape.text = def.field(i).type == records::FieldType::Text;
        shape.date = def.field(i).type == records::FieldType::Date;
        records::numberBounds(def.field(i), shape.low, shape.high);
    }
    // Kept outside the row loop so that the strings can reuse their capacity from row to row.
    std::vector<std::string> texts(static_cast<std::size_t>(def.fieldCount()));
    std::vector<std::int64_t> numbers(static_cast<std::size_t>(def.fieldCount()));
    checksum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < def.fieldCount(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            sqlite3_value* value = sqlite3_column_value(st, i + 2);
            const int type = sqlite3_value_type(value);
            // Null fits any field; the branches below turn it into an empty text or 0.
            bool fits = type == SQLITE_NULL;
            if (shapes[at].text && type == SQLITE_TEXT) {
                // The text is asked for before its byte count, since sqlite3_value_text may
                // convert the value and so change its length.
                const auto* t = sqlite3_value_text(value);
                texts[at].assign(reinterpret_cast<const char*>(t),
                                 static_cast<std::size_t>(sqlite3_value_bytes(value)));
                fits = true;
            } else if (shapes[at].text) {
                // Null comes here and passes; a number or a blob in a text field comes here too,
                // leaves fits false and stops the run.
                texts[at].clear();
            } else if (type == SQLITE_INTEGER) {
                const auto n = sqlite3_value_int64(value);
                // 0 passes whatever the bounds, as it is what insertPlain binds to number and date
                // fields it does not fill. In a number field bounded by 1 and 12, both 0 and 12
                // pass and 13 stops the run.
                fits = n == 0
                    || (shapes[at].date ? text::isValidDate(static_cast<long>(n))
                                        : n >= shapes[at].low && n <= shapes[at].high);
                numbers[at] = n;
            } else {
                numbers[at] = 0;
            }
            if (!fits) {
                std::cerr << "a stored value does not fit its field\n";
                std::exit(2);
            }
        }
        checksum += numbers[static_cast<std::size_t>(gross)];
    }
    const double t = watch.seconds();
    memoryKb = bench::peakResidentKb() - before;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    // The clock's tick count in the name keeps the files of separate runs apart.
    const auto dir = std::filesystem::temp_directory_path()
        / ("nr4-records-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const auto rows = makeRows(count);

    // atoi gives 0 for a word that is not a number, and max turns that into one round.
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::Pairs insertPlainPairs, insertTunedPairs, readPlainPairs, readTunedPairs, mappedTunedPairs, cachedTunedPairs;
    long readMemory = 0, mappedMemory = 0, cachedMemory = 0, plainMemory = 0, tunedMemory = 0;
    std::int64_t sumLayer = 0, sumPlain = 0, sumTuned = 0;
    for (int round = 0; round < pairs; ++round) {
        // The inserts add to whatever a file holds, so with the old files left in place the second
        // round would read twice the rows.
        for (const char* name : {"layer.TPS", "plain.TPS", "tuned.TPS"})
            std::filesystem::remove_all(dir / name);
        double layerInsert = 0, plainInsert = 0, tunedInsert = 0, layerRead = 0, plainRead = 0, tunedRead = 0,
               mappedRead = 0, cachedRead = 0;
        long memory = 0, mapped = 0, cached = 0, plainPeak = 0, tunedPeak = 0;
        auto layer = [&] {
            // The reads need the file this insert makes, so it goes first. All three reads write
            // sumLayer, which keeps the last one's sum.
            layerInsert = insertThroughLayer(dir / "layer.TPS", rows);
            layerRead = readThroughLayer(dir / "layer.TPS", sumLayer, memory);
            mappedRead = readThroughLayer(dir / "layer.TPS", sumLayer, mapped, Holding::Mapped);
            cachedRead = readThroughLayer(dir / "layer.TPS", sumLayer, cached, Holding::NeverMapped);
        };
        auto plain = [&] {
            plainInsert = insertPlain(dir / "plain.TPS", rows, false);
            plainRead = readPlain(dir / "plain.TPS", sumPlain, false, plainPeak);
        };
        auto tuned = [&] {
            tunedInsert = insertPlain(dir / "tuned.TPS", rows, true);
            tunedRead = readPlain(dir / "tuned.TPS", sumTuned, true, tunedPeak);
        };
        // Plain stays in the middle while the other two swap ends, so a drift in the machine's
        // speed does not fall on one side alone. With 5 rounds the layer goes first in rounds 0, 2
        // and 4.
        if (round % 2 == 0) {
            layer();
            plain();
            tuned();
        } else {
            tuned();
            plain();
            layer();
        }
        readMemory = std::max(readMemory, memory);
        mappedMemory = std::max(mappedMemory, mapped);
        cachedMemory = std::max(cachedMemory, cached);
        plainMemory = std::max(plainMemory, plainPeak);
        tunedMemory = std::max(tunedMemory, tunedPeak);
        // Both times of a pair come from the same round, with the layer's first.
        mappedTunedPairs.add(mappedRead, tunedRead);
        cachedTunedPairs.add(cachedRead, tunedRead);
        insertPlainPairs.add(layerInsert, plainInsert);
        insertTunedPairs.add(layerInsert, tunedInsert);
        readPlainPairs.add(layerRead, plainRead);
        readTunedPairs.add(layerRead, tunedRead);
    }
    std::cout << count << " recipient records, " << pairs << " rounds, order alternated\n"
              << insertPlainPairs.line("insert in one transaction", "plain", 1.5) << "\n"
              << insertTunedPairs.line("insert in one transaction", "tuned", 1.2) << "\n"
              << readPlainPairs.line("read in EMP:KeyName order", "plain", 1.5) << "\n"
              << readTunedPairs.line("read in EMP:KeyName order", "tuned", 1.2) << "\n"
              << mappedTunedPairs.line("  the same, files mapped", "tuned", 1.2) << "\n"
              << cachedTunedPairs.line("  the same, never mapped", "tuned", 1.2) << "\n"
              << "most memory added while reading in key order: " << readMemory << " kB, files mapped " << mappedMemory
              << " kB, never mapped " << cachedMemory << " kB; plain " << plainMemory << " kB, tuned " << tunedMemory
              << " kB\n";
    // A sum is the same in any order, so this can show missing or altered values but not a wrong
    // order.
    if (sumLayer != sumPlain || sumLayer != sumTuned)
        std::cout << "checksums differ: " << sumLayer << " vs " << sumPlain << " vs " << sumTuned << "\n";
    std::filesystem::remove_all(dir);
    return 0;
}
