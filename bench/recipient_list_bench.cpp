// The recipient list of a payer with 100,000 recipients (among others'):
// opening it, moving to the last row and locating by a typed letter, through
// the real list window offscreen, each beside the same keyed query made with
// plain SQLite statements on the same file, reading as many rows as the list
// does. The time to build the window's widgets is shown apart: the plain side
// has none. Ours and plain alternate over the rounds; prints min and median
// of each ratio.
#include "bench_support.h"

#include "maintenance/browse_recipients_window.h"
#include "platform/windows/browse_pager.h"
#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/ui/scripted_ui.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

constexpr std::int64_t listedPayer = 2;
constexpr int rounds = 30;

void fail(const std::string& what)
{
    std::cerr << what << "\n";
    std::exit(2);
}

// The payer's recipients and, before and after them in the file's keys, two
// other payers' recipients.
void makeFile(const fs::path& dataDir, int count)
{
    // The names mix case, accents and an apostrophe, so their order depends on the key collation
    // and not on byte values alone. There are 20, and the modulus that picks one below has to
    // match that number.
    static const char* surnames[]
        = {"Adams",  "Émond", "brown",    "Çelik",  "Dupont",  "Østergaard", "Nguyen", "O'Brien", "Müller", "Lefèvre",
           "Martin", "Zhang", "Kowalski", "Yilmaz", "Ivanova", "Smith",      "Tanaka", "Rossi",   "García", "Wilson"};
    records::Owner owner;
    records::RecordFile payers(owner, store::payerDef());
    payers.setPath(dataDir / "NR4P160.TPS");
    records::RecordFile recipients(owner, store::recipientDef());
    recipients.setPath(dataDir / "NR4C160.TPS");
    if (!payers.open() || !recipients.open())
        fail("cannot create the files in " + dataDir.string());
    // One transaction spans both files, so the time reported for writing them holds a single
    // commit instead of one for each row. It is declared after the owner and the files and
    // therefore ends before they do.
    records::Transaction tx(owner, {&payers, &recipients});
    // The payer's number is not set here but comes from the insert. The recipients below refer to
    // 1, 2 and 3, which relies on a new file numbering its rows from 1 in the order of insertion.
    for (int p = 1; p <= 3; ++p) {
        payers.record().clear();
        payers.record().applyDefaults();
        payers.record().setText("SLIPNAME_01", "Payer " + std::to_string(p));
        if (!payers.insert())
            fail("payer insert failed");
    }
    auto& r = recipients.record();
    const int payer = r.field("PAYERAUTOINC"), name = r.field("NAME_01"), city = r.field("CITY"),
              gross = r.field("BOX16_GROSS"), user = r.field("USER_ID");
    // The fixed seed gives the same names and amounts on each run, so runs can be compared. The
    // arithmetic is unsigned, where overflow wraps by definition.
    unsigned seed = 4711;
    const int others = count / 5;
    // With count = 100,000, others is 20,000 and i runs to 139,999. The first 100,000 rows go to
    // the listed payer; after that odd i goes to payer 1 and even i to payer 3, 20,000 each.
    for (int i = 0; i < count + 2 * others; ++i) {
        seed = seed * 1103515245u + 12345u;
        r.clear();
        r.applyDefaults();
        r.setNumber(payer, i < count ? listedPayer : (i % 2 ? 1 : 3));
        // The shifts take higher bits of the generator, because the lowest bits of one with a
        // power-of-two modulus repeat in very short cycles.
        r.setText(name, std::string(surnames[(seed >> 8) % 20]) + ", " + std::to_string((seed >> 12) % 100000));
        r.setText(user, std::to_string((seed >> 4) % 999999));
        r.setText(city, "Boston");
        r.setNumber(gross, static_cast<std::int64_t>((seed >> 5) % 10000000));
        if (!recipients.insert())
            fail("recipient insert failed");
    }
    if (!tx.commit())
        fail("commit failed");
}

double timed(const std::function<void()>& action)
{
    bench::Stopwatch watch;
    action();
    return watch.seconds();
}

// The same reads with plain statements: every column of each row taken out.
class Plain {
public:
    explicit Plain(const fs::path& file)
        : m_file(file)
    {
    }
    ~Plain() { close(); }

    void open()
    {
        // Without the create flag a missing file is an error here; sqlite3_open would make an
        // empty database instead.
        if (sqlite3_open_v2(m_file.string().c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("plain open failed");
        sqlite3_busy_timeout(m_db, 10000);
        // SQLite refuses a statement that needs a collation the connection was not given, so this
        // comes before the first page().
        records::registerKeyCollation(m_db);
    }
    // Can be called twice, as happens when main closes and the destructor follows: the handle is
    // null by then and the list empty. Statements go first, since sqlite3_close refuses a
    // connection that still has one open.
    void close()
    {
        for (auto* st : m_statements)
            sqlite3_finalize(st);
        m_statements.clear();
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

    // One page of the payer's recipients in KeyName order (or from its end),
    // or from the first name at or after from.
    std::int64_t page(int rows, bool backward, const char* from = nullptr)
    {
        const auto& def = store::recipientDef();
        // These two columns come first, so field i of the definition is result column i + 2 in the
        // loop below. Adding a column here means changing that offset.
        std::string columns = "rowid, _rev";
        for (int i = 0; i < def.fieldCount(); ++i)
            columns += std::string(", \"") + std::string(def.field(i).name) + "\"";
        std::string sql = "SELECT " + columns + " FROM data WHERE _reserved = 0 AND PAYERAUTOINC = ?1";
        if (from)
            sql += " AND NAME_01 >= ?2";
        // Backward reverses the three columns together, so an index in this order can be walked
        // from its end and left once LIMIT is reached. The rows then arrive last one first.
        sql += backward ? " ORDER BY PAYERAUTOINC DESC, NAME_01 DESC, AUTOINC DESC"
                        : " ORDER BY PAYERAUTOINC, NAME_01, AUTOINC";
        sql += " LIMIT " + std::to_string(rows);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            fail(std::string("plain prepare failed: ") + sqlite3_errmsg(m_db));
        // The statement stays in the list while it runs and is taken off again after it is
        // finalized below; left in, close() would finalize it a second time.
        m_statements.push_back(st);
        sqlite3_bind_int64(st, 1, listedPayer);
        // SQLITE_STATIC makes no copy, so the caller's text has to stay valid until the statement
        // is finalized, which happens before this method returns.
        if (from)
            sqlite3_bind_text(st, 2, from, -1, SQLITE_STATIC);
        std::int64_t sum = 0;
        std::vector<std::string> texts(static_cast<std::size_t>(def.fieldCount()));
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < def.fieldCount(); ++i) {
                if (def.field(i).type == records::FieldType::Text) {
                    // The text is fetched before its length: sqlite3_column_bytes then gives the
                    // size of the UTF-8 form just returned. The strings are reused from row to
                    // row, so a copy allocates only when a text outgrows the room its string
                    // already has.
                    const auto* t = sqlite3_column_text(st, i + 2);
                    texts[static_cast<std::size_t>(i)].assign(
                        reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, i + 2)));
                } else {
                    sum += sqlite3_column_int64(st, i + 2);
                }
            }
        }
        sqlite3_finalize(st);
        m_statements.pop_back();
        return sum;
    }

private:
    fs::path m_file;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// sendEvent runs the widget's handler before it returns, so a timer around this call covers the
// whole move. Repainting that the handler asks for through update() waits for the event loop and
// is not in it.
void key(QWidget* target, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto dir = fs::temp_directory_path()
        / ("nr4-recipient-list-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    {
        bench::Stopwatch made;
        makeFile(dir, count);
        std::cout << count << " recipients of the payer and " << 2 * (count / 5) << " of two others written in "
                  << made.seconds() << " s\n";
    }

    shell::Globals globals;
    globals.update([&](shell::GlobalValues& g) {
        g.programDir = dir;
        g.dataPath = dir.string() + "/";
        g.fileParent = (dir / "NR4P160.TPS").string();
        g.fileChild = (dir / "NR4C160.TPS").string();
        g.currentPayer = listedPayer;
    });
    ui::ScriptedUi ui;
    shell::DesktopContext ctx{globals, ui, dir, {}, {}, {}, {}};
    shell::WindowRegistry registry;
    maintenance::registerRecipientWindows(registry);
    const auto* factory = registry.find("?BROWSERECIPIENTS");

    // Best of the rounds; within a round each move is made `moves` times
    // (alternating with an untimed move back) and averaged.
    constexpr int moves = 100;
    bench::Pairs openPairs, pagePairs, lastPairs, locatePairs;
    std::vector<double> windowTimes;
    int pageRows = 0;
    std::string lastName, locatedName;
    std::int64_t readPerMove = 0;
    // The first round finds the window's page size and rows read per move,
    // which the plain side then reads too; it is not counted.
    for (int round = 0; round <= rounds; ++round) {
        double oursWindow = 0, oursData = 0, oursPage = 0, oursLast = 0, oursLocate = 0;
        double plainOpen = 0, plainFirst = 0, plainLast = 0, plainLocate = 0;
        auto ours = [&] {
            QWidget* window = nullptr;
            // Opening: the window, its files and its first page, as the menu command does.
            oursWindow = timed([&] {
                window = (*factory)(ctx);
                window->resize(640, 480);
                window->show();
            });
            // Events posted by showing the window, painting among them, are handled here, after
            // the opening time has been taken and before the next timer starts.
            QApplication::processEvents();
            auto* list = qobject_cast<maintenance::BrowseRecipientsWindow*>(window);
            if (!list || list->pager().empty())
                fail("the list did not open on the payer's recipients");
            // The window was resized to the same 640 by 480 before it was shown, so the rows that
            // fit should not vary between rounds. The separate pager and the plain side both take
            // their page size from here.
            pageRows = list->pager().pageSize();
            // The files and the first page through the list's pager, without widgets.
            oursData = timed([&] {
                // A file set and pager of their own do the opening again from nothing, instead of
                // sharing what the open window holds. The range fixes the first field of KeyName,
                // the payer, so the first page starts at that payer's first name.
                store::FileSet files(globals.fileNamesSource());
                files.open(store::FileId::Recipient);
                auto& file = files.file(store::FileId::Recipient);
                windows::BrowsePager pager(file, file.def().keyIndex("KeyName"), pageRows);
                records::Record range(file.def());
                range.setNumber("PAYERAUTOINC", listedPayer);
                pager.setRange(1, range);
                if (!pager.first() || pager.empty())
                    fail("the pager read nothing");
            });
            QWidget* view = list->view();
            // The first page alone, read again by the open window's pager.
            oursPage = timed([&] { list->pager().first(); });
            double last = 0, locate = 0;
            for (int i = 0; i < moves; ++i) {
                // Home is not timed; it puts the list back at the top so that End has the full way
                // to go. The counter is read after it, so the difference below holds the rows of
                // End alone.
                key(view, Qt::Key_Home);
                const auto before = list->pager().rowsRead();
                last += timed([&] { key(view, Qt::Key_End); });
                readPerMove = list->pager().rowsRead() - before;
            }
            lastName = std::string(list->highlighted()->text("NAME_01"));
            for (int i = 0; i < moves; ++i) {
                key(view, Qt::Key_Backspace);  // forgets the letter typed before
                key(view, Qt::Key_Home);
                locate += timed([&] { key(view, Qt::Key_M, "m"); });
            }
            locatedName = std::string(list->highlighted()->text("NAME_01"));
            oursLast = last / moves;
            oursLocate = locate / moves;
            // The window goes before the other side runs, so the plain reads are not made beside
            // an open list, and the next round builds a new one.
            delete window;
        };
        auto plain = [&] {
            // The plain side reads at least a full page, and more if the list did: with a page of
            // 20 rows and 22 records read for a move, LIMIT is 22.
            const int rows = static_cast<int>(std::max<std::int64_t>(readPerMove, pageRows));
            Plain db(dir / "NR4C160.TPS");
            plainOpen = timed([&] {
                db.open();
                db.page(rows, false);
            });
            double first = 0, last = 0, locate = 0;
            for (int i = 0; i < moves; ++i) {
                // page() prepares and finalizes its own statement, so each plain move includes
                // compiling the SQL. The connection stays open over the moves, and opening it
                // counts in plainOpen alone.
                first += timed([&] { db.page(rows, false); });
                last += timed([&] { db.page(rows, true); });
                locate += timed([&] { db.page(rows, false, "M"); });
            }
            plainFirst = first / moves;
            plainLast = last / moves;
            plainLocate = locate / moves;
            db.close();
        };
        // Round 0 is even, so the list goes first and sets pageRows and readPerMove before plain()
        // uses them; the other way round, the plain side would start with LIMIT 0. An odd round's
        // plain side uses the numbers of the round before. The 30 counted rounds split into 15 of
        // each order.
        if (round % 2 == 0) {
            ours();
            plain();
        } else {
            plain();
            ours();
        }
        // The round left out here also warms the caches and loads what Qt and SQLite set up on
        // first use, costs that would otherwise fall on whichever side came first.
        if (round == 0)
            continue;
        windowTimes.push_back(oursWindow);
        openPairs.add(oursData, plainOpen);
        pagePairs.add(oursPage, plainFirst);
        lastPairs.add(oursLast, plainLast);
        locatePairs.add(oursLocate, plainLocate);
    }
    std::printf("page of %d rows, %d rounds of %d moves, order alternated; a move of the list reads %lld records "
                "(the page and one beyond each end), and so does the plain side; painting not included\n",
                pageRows, rounds, moves, static_cast<long long>(readPerMove));
    std::printf("open the list window (widgets, files, first page): min %.1f us  median %.1f us (no plain "
                "counterpart)\n",
                1e6 * *std::min_element(windowTimes.begin(), windowTimes.end()), 1e6 * bench::median(windowTimes));
    std::cout << openPairs.line("open files and first page", "plain", 2.0, true) << "\n"
              << pagePairs.line("reading the first page", "plain", 2.0, true) << "\n"
              << lastPairs.line("move to the last row", "plain", 2.0, true) << "\n"
              << locatePairs.line("locate by a typed letter", "plain", 2.0, true) << "\n"
              << "last row: " << lastName << "; located: " << locatedName << "\n";
    fs::remove_all(dir);
    return 0;
}
