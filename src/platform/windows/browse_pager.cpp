/*
 * Keeps one page of records from a keyed file in memory, with a highlighted row, and moves it by
 * row, page, typed text or record id. Navigation goes through read(), which walks the key from an
 * anchor record within the range and filter, and pages rebuilt around a record come from
 * buildAround(). Changes to the rows end in finish(), which puts the highlight in bounds and finds
 * out whether more rows lie beyond either end. The file's record buffer is shared by all these
 * reads, so a record that must survive one is copied first.
 */
#include "platform/windows/browse_pager.h"

#include "platform/text/windows1252.h"

#include <algorithm>
#include <string>

namespace nr4::windows {

using records::FieldType;
using records::Position;
using records::Record;
using records::Result;
using records::Status;

namespace {

// Text is compared on as many characters as were typed, so "emi" fits "Émile". Numbers are
// compared by their decimal digits with outer blanks ignored: " 12" fits 12 and 1234 but not 312.
bool beginsWith(const Record& row, int field, std::string_view typed)
{
    if (row.def().field(field).type == FieldType::Text) {
        const auto value = row.text(field);
        return text::compareFolded(text::firstCharacters(value, text::characterCount(typed)), typed) == 0;
    }
    auto t = typed;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    return std::to_string(row.number(field)).starts_with(text::trimRight(t));
}

}  // namespace

// Only a key made of the id field alone will do, since fetchById() fills in nothing else. Gives -1
// when the file has no id field or no such key.
int idKeyOf(const records::FileDef& def)
{
    const int id = def.rowIdField();
    if (id < 0)
        return -1;
    for (int k = 0; k < static_cast<int>(def.keys().size()); ++k) {
        const auto& key = def.key(k);
        if (key.components.size() == 1 && key.components.front() == id)
            return k;
    }
    return -1;
}

// Leaves the found record in the file's own buffer, replacing what was there; callers copy it
// before they read on.
Result fetchById(records::RecordFile& file, std::int64_t id)
{
    const int key = idKeyOf(file.def());
    if (key < 0)
        return Result::failure(
            Status::Error, 1,
            {{"File", file.displayName()}, {"ErrorText", "the file has no record ids"}, {"ErrorCode", "0"}});
    auto& buffer = file.record();
    buffer.clear();
    // An id the field cannot hold cannot be in the file either, so it is reported as not found,
    // which showRecord() and refresh() handle without failing.
    if (Result r = buffer.setNumber(file.def().rowIdField(), id); !r)
        return Result::failure(Status::NotFound, 1,
                               {{"File", file.displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}});
    return file.fetch(key);
}

// Reads nothing yet; the page stays empty until a navigation method runs. At least one row is
// forced because buildAround() clamps to 0 .. m_pageSize - 1, which needs an upper bound not below
// 0.
BrowsePager::BrowsePager(records::RecordFile& file, int key, int pageSize)
    : m_file(file)
    , m_key(key)
    , m_pageSize(std::max(1, pageSize))
    , m_rangeValues(file.def())
{
}

// Takes the leading components from the key in use at the time and copies only those fields into a
// fresh record. The rows already held are not reread here.
void BrowsePager::setRange(int components, const Record& values)
{
    const auto& k = m_file.def().key(m_key);
    m_rangeComponents = std::clamp(components, 0, static_cast<int>(k.components.size()));
    m_rangeValues = Record(m_file.def());
    for (int i = 0; i < m_rangeComponents; ++i) {
        const int f = k.components[static_cast<std::size_t>(i)];
        if (m_file.def().field(f).type == FieldType::Text)
            m_rangeValues.setText(f, values.text(f));
        else
            m_rangeValues.setNumber(f, values.number(f));
    }
}

// The first key component the range leaves open, which is what typed text searches: with one of
// three components fixed, it is the second. Gives -1 when the range fixes the whole key.
int BrowsePager::locatorField() const
{
    const auto& k = m_file.def().key(m_key);
    if (m_rangeComponents >= static_cast<int>(k.components.size()))
        return -1;
    return k.components[static_cast<std::size_t>(m_rangeComponents)];
}

const Record* BrowsePager::highlightedRecord() const
{
    return m_rows.empty() ? nullptr : &m_rows[static_cast<std::size_t>(m_highlight)];
}

// Text is compared folded, as the files collate their keys, so values differing only in case or
// accents count as the same key.
bool BrowsePager::sameKeyValues(const Record& a, const Record& b) const
{
    for (int f : m_file.def().key(m_key).components) {
        if (m_file.def().field(f).type == FieldType::Text) {
            if (text::compareFolded(a.text(f), b.text(f)) != 0)
                return false;
        } else if (a.number(f) != b.number(f)) {
            return false;
        }
    }
    return true;
}

bool BrowsePager::inRange(const Record& row) const
{
    const auto& k = m_file.def().key(m_key);
    for (int i = 0; i < m_rangeComponents; ++i) {
        const int f = k.components[static_cast<std::size_t>(i)];
        if (m_file.def().field(f).type == FieldType::Text) {
            if (text::compareFolded(row.text(f), m_rangeValues.text(f)) != 0)
                return false;
        } else if (row.number(f) != m_rangeValues.number(f)) {
            return false;
        }
    }
    return true;
}

Record BrowsePager::rangeAnchor() const { return m_rangeValues; }

// Collects up to n records in walking order, so a backward read puts the nearest first and callers
// reverse it for display. Without an anchor it starts at the matching end of the range. The anchor
// must not be the file's own buffer, which each step overwrites: every row would then equal it.
Result BrowsePager::read(const Record* anchor, Direction direction, bool inclusive, int n, std::vector<Record>& out)
{
    out.clear();
    if (n <= 0)
        return Result::success();
    const bool forward = direction == Direction::Forward;
    m_file.record() = anchor ? *anchor : m_rangeValues;
    const Position from = anchor ? Position::AtBuffer : (forward ? Position::First : Position::Last);
    if (Result r = m_file.set(m_key, from, m_rangeComponents); !r)
        return r;
    const bool unique = m_file.def().key(m_key).unique;
    while (static_cast<int>(out.size()) < n) {
        Result r = forward ? m_file.next() : m_file.previous();
        // Running out of records is a normal end with fewer than n rows; other failures go to the
        // caller.
        if (!r) {
            m_file.pause();
            if (r.status() == Status::EndOfFile)
                break;
            return r;
        }
        ++m_rowsRead;
        const Record& row = m_file.record();
        if (anchor && sameKeyValues(row, *anchor)) {
            // Positioning finds the first record with the anchor's key values;
            // records with equal values of a key that allows them follow in id order.
            bool skip = !inclusive;
            if (!unique) {
                const auto id = row.rowId();
                const auto at = anchor->rowId();
                // Equal keys are told apart by id. With ids 4, 7 and 9 and the anchor at 7, an
                // exclusive forward read drops 4 and 7 and keeps 9, while a backward one drops 9
                // and 7 and keeps 4.
                skip = forward ? (id < at || (!inclusive && id == at)) : (id > at || (!inclusive && id == at));
            }
            if (skip)
                continue;
        }
        // Rejected rows do not count towards n, so a strict filter can make the walk read far more
        // than n records.
        if (m_keep && !m_keep(row))
            continue;
        out.push_back(row);
    }
    m_file.pause();
    return Result::success();
}

// Must follow a change of the rows. It looks one row past each end with the same range and filter,
// so rows that are filtered out do not count as more to come.
Result BrowsePager::finish()
{
    if (m_rows.empty()) {
        m_highlight = 0;
        m_atStart = m_atEnd = true;
        return Result::success();
    }
    m_highlight = std::clamp(m_highlight, 0, static_cast<int>(m_rows.size()) - 1);
    std::vector<Record> peek;
    if (Result r = read(&m_rows.front(), Direction::Backward, false, 1, peek); !r)
        return r;
    m_atStart = peek.empty();
    if (Result r = read(&m_rows.back(), Direction::Forward, false, 1, peek); !r)
        return r;
    m_atEnd = peek.empty();
    return Result::success();
}

// Places the anchor at row preferred if enough rows lie on both sides. The anchor need not be a
// stored record: locate() passes one holding just the range and the typed value.
Result BrowsePager::buildAround(const Record& anchor, int preferred)
{
    preferred = std::clamp(preferred, 0, m_pageSize - 1);
    std::vector<Record> before;
    std::vector<Record> after;
    if (Result r = read(&anchor, Direction::Backward, false, preferred, before); !r)
        return r;
    if (Result r = read(&anchor, Direction::Forward, true, m_pageSize - static_cast<int>(before.size()), after); !r)
        return r;
    const int missing = m_pageSize - static_cast<int>(before.size() + after.size());
    // Fewer rows than preferred means the start was reached and nothing is left above. Otherwise,
    // with a page of 10, preferred 4 and only 2 rows from the anchor on, 4 more are read above,
    // giving 8 + 2 rows with the highlight at 8.
    if (missing > 0 && static_cast<int>(before.size()) == preferred) {
        // Near the end: fill the page from above.
        std::vector<Record> more;
        if (Result r = read(before.empty() ? &anchor : &before.back(), Direction::Backward, false, missing, more); !r)
            return r;
        before.insert(before.end(), more.begin(), more.end());
    }
    m_rows.assign(before.rbegin(), before.rend());
    // If nothing follows the anchor the last row is highlighted. With no rows at all this gives
    // -1, which finish() sets to 0.
    m_highlight = after.empty() ? static_cast<int>(m_rows.size()) - 1 : static_cast<int>(m_rows.size());
    m_rows.insert(m_rows.end(), after.begin(), after.end());
    return finish();
}

Result BrowsePager::setKey(int key)
{
    if (key == m_key)
        return Result::success();
    // The highlighted record is copied before the key changes, so the page can be rebuilt around
    // it in the new order.
    const std::optional<Record> current = m_rows.empty() ? std::nullopt : std::optional<Record>(*highlightedRecord());
    m_key = key;
    if (!current)
        return first();
    return buildAround(*current, m_highlight);
}

Result BrowsePager::setPageSize(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_pageSize)
        return Result::success();
    m_pageSize = rows;
    if (m_rows.empty())
        return Result::success();
    const Record current = *highlightedRecord();
    // A highlight beyond the smaller page moves to its last row: from row 9 to row 5 when the page
    // shrinks to 6.
    return buildAround(current, std::min(m_highlight, rows - 1));
}

Result BrowsePager::first()
{
    std::vector<Record> rows;
    if (Result r = read(nullptr, Direction::Forward, true, m_pageSize, rows); !r)
        return r;
    m_rows = std::move(rows);
    m_highlight = 0;
    return finish();
}

Result BrowsePager::last()
{
    std::vector<Record> rows;
    if (Result r = read(nullptr, Direction::Backward, true, m_pageSize, rows); !r)
        return r;
    // The rows were read from the end upwards and are turned round into key order.
    m_rows.assign(rows.rbegin(), rows.rend());
    m_highlight = static_cast<int>(m_rows.size()) - 1;
    return finish();
}

// Reads the file only when the highlight is on the last row. The page then slides by one, or grows
// if it was not full, and the new row is highlighted.
Result BrowsePager::nextRecord()
{
    if (m_rows.empty())
        return first();
    if (m_highlight + 1 < static_cast<int>(m_rows.size())) {
        ++m_highlight;
        return Result::success();
    }
    std::vector<Record> more;
    if (Result r = read(&m_rows.back(), Direction::Forward, false, 1, more); !r)
        return r;
    // At the end of the range the page and highlight stay as they are.
    if (more.empty()) {
        m_atEnd = true;
        return Result::success();
    }
    m_rows.push_back(std::move(more.front()));
    if (static_cast<int>(m_rows.size()) > m_pageSize)
        m_rows.erase(m_rows.begin());
    m_highlight = static_cast<int>(m_rows.size()) - 1;
    return finish();
}

Result BrowsePager::priorRecord()
{
    if (m_rows.empty())
        return first();
    if (m_highlight > 0) {
        --m_highlight;
        return Result::success();
    }
    std::vector<Record> more;
    if (Result r = read(&m_rows.front(), Direction::Backward, false, 1, more); !r)
        return r;
    if (more.empty()) {
        m_atStart = true;
        return Result::success();
    }
    m_rows.insert(m_rows.begin(), std::move(more.front()));
    if (static_cast<int>(m_rows.size()) > m_pageSize)
        m_rows.pop_back();
    m_highlight = 0;
    return finish();
}

Result BrowsePager::nextPage()
{
    if (m_rows.empty())
        return first();
    std::vector<Record> more;
    if (Result r = read(&m_rows.back(), Direction::Forward, false, m_pageSize, more); !r)
        return r;
    if (more.empty()) {
        m_highlight = static_cast<int>(m_rows.size()) - 1;
        m_atEnd = true;
        return Result::success();
    }
    m_rows.insert(m_rows.end(), more.begin(), more.end());
    const int excess = static_cast<int>(m_rows.size()) - m_pageSize;
    // Surplus rows leave at the top, so the page stays full: 10 rows and 3 new ones keep the last
    // 10. The highlight keeps its row number, not its record.
    if (excess > 0)
        m_rows.erase(m_rows.begin(), m_rows.begin() + excess);
    return finish();
}

Result BrowsePager::priorPage()
{
    if (m_rows.empty())
        return first();
    std::vector<Record> more;
    if (Result r = read(&m_rows.front(), Direction::Backward, false, m_pageSize, more); !r)
        return r;
    if (more.empty()) {
        m_highlight = 0;
        m_atStart = true;
        return Result::success();
    }
    // The new rows come nearest first, hence the reversed insert; the surplus is then cut from the
    // bottom.
    m_rows.insert(m_rows.begin(), more.rbegin(), more.rend());
    if (static_cast<int>(m_rows.size()) > m_pageSize)
        m_rows.erase(m_rows.begin() + m_pageSize, m_rows.end());
    return finish();
}

// Goes to the first row at or after the typed value, whether or not it begins with it. With Adams
// and Brown, typing "Az" highlights Brown and leaves matched false. matched may be null.
Result BrowsePager::locate(std::string_view typed, bool* matched)
{
    if (matched)
        *matched = false;
    const int field = locatorField();
    if (field < 0 || typed.empty())
        return Result::success();
    Record anchor = rangeAnchor();
    // A text the field cannot hold begins no stored value: stay where we are.
    const Result set = m_file.def().field(field).type == FieldType::Text ? anchor.setText(field, typed)
                                                                         : anchor.setFromInput(field, typed);
    if (!set)
        return Result::success();
    if (Result r = buildAround(anchor, 0); !r)
        return r;
    if (matched && !m_rows.empty())
        *matched = beginsWith(*highlightedRecord(), field, typed);
    return Result::success();
}

// Falls back to the first page when the id is not positive, cannot be looked up, is not found or
// lies outside the range.
Result BrowsePager::showRecord(std::int64_t id)
{
    if (id <= 0 || idKeyOf(m_file.def()) < 0)
        return first();
    Result r = fetchById(m_file, id);
    if (!r) {
        if (r.status() == Status::NotFound)
            return first();
        return r;
    }
    const Record found = m_file.record();
    if (!inRange(found))
        return first();
    return buildAround(found, 0);
}

// With a usable id the page is rebuilt around that record at the current highlight row. Otherwise,
// or if it is gone or out of range, the page is reread from its old top row.
Result BrowsePager::refresh(std::int64_t id)
{
    if (id > 0 && idKeyOf(m_file.def()) >= 0) {
        Result r = fetchById(m_file, id);
        if (r) {
            const Record found = m_file.record();
            if (inRange(found))
                return buildAround(found, m_highlight);
        } else if (r.status() != Status::NotFound) {
            return r;
        }
    }
    if (m_rows.empty())
        return first();
    const Record top = m_rows.front();
    const int highlight = m_highlight;
    std::vector<Record> rows;
    if (Result r = read(&top, Direction::Forward, true, m_pageSize, rows); !r)
        return r;
    std::vector<Record> before;
    if (Result r = read(&top, Direction::Backward, false, m_pageSize - static_cast<int>(rows.size()), before); !r)
        return r;
    m_rows.assign(before.rbegin(), before.rend());
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    // Rows added above push the highlight down by their number, keeping it on the same place in
    // the list: row 5 becomes 7 when 2 are added.
    m_highlight = highlight + static_cast<int>(before.size());
    return finish();
}

// Row numbers outside the page go to the nearest row, and an empty page ignores the call, as there
// is no valid row to clamp to.
void BrowsePager::highlight(int row)
{
    if (!m_rows.empty())
        m_highlight = std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
}

}  // namespace nr4::windows
