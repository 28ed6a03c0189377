#pragma once

#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/records/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace nr4::windows {

// The key that names a record by its id (the field kept as the row id), or -1.
int idKeyOf(const records::FileDef& def);
// Reads the record with this id into the file's buffer.
records::Result fetchById(records::RecordFile& file, std::int64_t id);

// The visible page of a list over one key of a record file, and the moves of
// a list's keys and toolbar. Only the rows of the page (and one row beyond
// either end, to know whether there is more) are read, whatever the size of
// the file; between moves no statement is left open, so the list holds no
// read lock while the user looks at it.
class BrowsePager {
public:
    BrowsePager(records::RecordFile& file, int key, int pageSize = 10);

    records::RecordFile& file() { return m_file; }
    int key() const { return m_key; }
    int pageSize() const { return m_pageSize; }

    // Rows limited to those whose first components key components equal
    // values' (one payer's recipients). Takes effect at the next move. Every key
    // the list switches to must begin with the same range fields.
    void setRange(int components, const records::Record& values);
    int rangeComponents() const { return m_rangeComponents; }
    // Rows limited further to those keep accepts (an empty function keeps
    // all). A refused row is passed over as if it were not on file: pages fill
    // with the accepted rows around it. Takes effect at the next move.
    void setFilter(std::function<bool(const records::Record&)> keep) { m_keep = std::move(keep); }
    bool filtered() const { return static_cast<bool>(m_keep); }
    // The key component that typing locates on: the first after the range.
    int locatorField() const;

    // Another order or page height; the highlighted record stays highlighted.
    records::Result setKey(int key);
    records::Result setPageSize(int rows);

    records::Result first();
    records::Result last();
    records::Result nextRecord();
    records::Result priorRecord();
    records::Result nextPage();
    records::Result priorPage();
    // Highlights the first row whose locator begins with text, without regard
    // to case or accents; with none, the row that would follow it. matched
    // tells which.
    records::Result locate(std::string_view text, bool* matched = nullptr);
    // Shows the record with this id highlighted (the current operator on
    // opening); the first page when it is not on file or not in the range. A
    // record the filter refuses is not shown: the page is built where it would
    // be, with the accepted row that follows it (else the one before) highlighted.
    records::Result showRecord(std::int64_t id);
    // Reads the page again after an insert, change or delete. With an id the
    // record with that id is highlighted at the same place on the page, else the
    // page stays where it was and the rows after a deleted row move up.
    records::Result refresh(std::int64_t id = 0);
    // Highlights a row of the page (a mouse click); nothing is read.
    void highlight(int row);

    const std::vector<records::Record>& rows() const { return m_rows; }
    bool empty() const { return m_rows.empty(); }
    int highlighted() const { return m_rows.empty() ? -1 : m_highlight; }
    const records::Record* highlightedRecord() const;
    // Nothing before the first row, nothing after the last row of the page.
    bool atStart() const { return m_atStart; }
    bool atEnd() const { return m_atEnd; }

    // Records read so far, to show that a move reads only a page (refused rows
    // included).
    std::int64_t rowsRead() const { return m_rowsRead; }

private:
    enum class Direction { Forward, Backward };
    // Up to n records after (or before) anchor in key order; inclusive takes
    // the anchor's own key values too. Without an anchor, from the start (or end).
    records::Result read(const records::Record* anchor, Direction direction, bool inclusive, int n,
                         std::vector<records::Record>& out);
    // A page with anchor (or the first record after its values) at row
    // preferred when there are rows enough around it.
    records::Result buildAround(const records::Record& anchor, int preferred);
    records::Result finish();
    bool sameKeyValues(const records::Record& a, const records::Record& b) const;
    bool inRange(const records::Record& row) const;
    records::Record rangeAnchor() const;

    records::RecordFile& m_file;
    int m_key;
    int m_pageSize;
    int m_rangeComponents = 0;
    records::Record m_rangeValues;
    std::function<bool(const records::Record&)> m_keep;
    std::vector<records::Record> m_rows;
    int m_highlight = 0;
    bool m_atStart = true;
    bool m_atEnd = true;
    std::int64_t m_rowsRead = 0;
};

}  // namespace nr4::windows
