/*
 * Holds back a report's pages until the page total of each run is known, then plays them to a sink
 * with that total filled in. accept() packs a page into bytes and appends them to a temporary
 * file, while recording the highest page number of the page's run. send() rewinds, unpacks one
 * page at a time, passes it through numberPage() and hands it to the sink. Totals are final only
 * once the last page is in, so accepting comes before sending. Both directions share one buffer,
 * and the first storage error stops all later calls.
 */
#include "platform/report/page_spool.h"

#include "platform/report/report_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace nr4::report {
namespace {

// A page's bytes: its fields in their order, numbers as 32 bits, texts after their length.
class Writer {
public:
    explicit Writer(std::string& out)
        : m_out(out)
    {
    }
    void number(std::int64_t value)
    {
        // The bytes stay in the machine's own order, which is enough because the same process
        // reads them back.
        const auto v = static_cast<std::int32_t>(value);
        m_out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(const std::string& value)
    {
        // The length goes first, so a text may hold any byte: "abc" takes 4 + 3 = 7 bytes.
        number(static_cast<std::int64_t>(value.size()));
        m_out.append(value);
    }

private:
    std::string& m_out;
};

// Walks the bytes Writer made. Fields carry no tags, so calls must come in exactly the order they
// were written; running past the end throws.
class Reader {
public:
    Reader(const char* at, const char* end)
        : m_at(at)
        , m_end(end)
    {
    }
    std::int32_t number()
    {
        std::int32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::string text()
    {
        const auto size = static_cast<std::size_t>(number());
        // A negative length turns into a huge size_t, so this one test refuses it as well as a
        // length beyond the bytes left.
        if (size > static_cast<std::size_t>(m_end - m_at))
            throw std::runtime_error("short page");
        std::string value(m_at, size);
        m_at += size;
        return value;
    }
    bool done() const { return m_at == m_end; }

private:
    void take(void* to, std::size_t size)
    {
        if (size > static_cast<std::size_t>(m_end - m_at))
            throw std::runtime_error("short page");
        // Copied rather than read through a cast pointer: after a text of 3 bytes the next number
        // no longer lies on a 4-byte boundary.
        std::memcpy(to, m_at, size);
        m_at += size;
    }
    const char* m_at;
    const char* m_end;
};

// Written ahead of each item's fields, so decode() knows which fields follow.
enum Kind : std::int32_t { KindText, KindImage, KindBox, KindLine };

// Field order here and in decode() must match, so a field added to one needs the same place in the
// other.
void encode(const Page& page, std::string& out)
{
    out.clear();
    Writer w(out);
    w.number(page.width);
    w.number(page.height);
    w.number(page.number);
    w.number(page.run);
    w.number(static_cast<std::int64_t>(page.items.size()));
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            w.number(KindText);
            w.text(t->name);
            w.text(t->text);
            w.number(t->x);
            w.number(t->y);
            w.number(t->width);
            w.number(static_cast<std::int32_t>(t->align));
            w.text(t->font.family);
            w.number(t->font.pointSize);
            w.number(t->font.bold ? 1 : 0);
            w.number(t->whole ? 1 : 0);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            w.number(KindImage);
            w.text(i->name);
            w.text(i->resource);
            w.number(i->x);
            w.number(i->y);
            w.number(i->width);
            w.number(i->height);
        } else if (const auto* b = std::get_if<BoxItem>(&item)) {
            w.number(KindBox);
            w.number(b->x);
            w.number(b->y);
            w.number(b->width);
            w.number(b->height);
            w.number(static_cast<std::int32_t>(b->rgb));
        } else {
            // The last branch takes whatever is left: an item type added without its own branch
            // would make std::get throw.
            const auto& l = std::get<LineItem>(item);
            w.number(KindLine);
            w.number(l.x1);
            w.number(l.y1);
            w.number(l.x2);
            w.number(l.y2);
            w.number(l.thickness);
        }
    }
}

Page decode(const std::string& bytes)
{
    Reader r(bytes.data(), bytes.data() + bytes.size());
    Page page;
    page.width = r.number();
    page.height = r.number();
    page.number = r.number();
    page.run = r.number();
    const auto count = static_cast<std::size_t>(r.number());
    page.items.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        switch (r.number()) {
        case KindText: {
            TextItem t;
            t.name = r.text();
            t.text = r.text();
            t.x = r.number();
            t.y = r.number();
            t.width = r.number();
            t.align = static_cast<Align>(r.number());
            t.font.family = r.text();
            t.font.pointSize = r.number();
            t.font.bold = r.number() != 0;
            t.whole = r.number() != 0;
            page.items.emplace_back(std::move(t));
            break;
        }
        case KindImage: {
            ImageItem i;
            i.name = r.text();
            i.resource = r.text();
            i.x = r.number();
            i.y = r.number();
            i.width = r.number();
            i.height = r.number();
            page.items.emplace_back(std::move(i));
            break;
        }
        case KindBox: {
            BoxItem b;
            b.x = r.number();
            b.y = r.number();
            b.width = r.number();
            b.height = r.number();
            // Undoes the signed cast in encode(): 0xFF000000 is stored as -16777216 and comes back
            // as 0xFF000000.
            b.rgb = static_cast<std::uint32_t>(r.number());
            page.items.emplace_back(b);
            break;
        }
        case KindLine: {
            LineItem l;
            l.x1 = r.number();
            l.y1 = r.number();
            l.x2 = r.number();
            l.y2 = r.number();
            l.thickness = r.number();
            page.items.emplace_back(l);
            break;
        }
        default: throw std::runtime_error("unknown item");
        }
    }
    // Bytes left over mean the two field orders disagree, so the page is refused rather than shown
    // wrongly.
    if (!r.done())
        throw std::runtime_error("long page");
    return page;
}

}  // namespace

PageSpool::PageSpool()
    // Removed by the system when closed, or when the program ends however it ends.
    : m_file(std::tmpfile())
{
}

PageSpool::~PageSpool()
{
    if (m_file)
        std::fclose(m_file);
}

// Must run right after the failing call, before anything else changes errno. The text it stores
// also marks the spool as failed for accept() and send().
bool PageSpool::fail()
{
    m_error = std::strerror(errno);
    return false;
}

bool PageSpool::accept(Page&& page)
{
    if (!m_error.empty())
        return false;
    // The highest number counts, not the latest: pages 1, 2, 3 of a run leave 3, in whatever order
    // they arrive.
    auto& last = m_pagesOfRun[page.run];
    if (last < page.number)
        last = page.number;
    ++m_pages;
    // Having no temporary file is not an error; the pages then stay in memory.
    if (!m_file) {
        m_kept.push_back(std::move(page));
        return true;
    }
    encode(page, m_buffer);
    const auto size = static_cast<std::uint32_t>(m_buffer.size());
    // Each record is its length, then its bytes: a page without items has five numbers, so 4 + 20
    // = 24 bytes.
    if (std::fwrite(&size, sizeof size, 1, m_file) != 1
        || (size > 0 && std::fwrite(m_buffer.data(), size, 1, m_file) != 1))
        return fail();
    return true;
}

bool PageSpool::send(PageSink& sink, int copies)
{
    if (!m_error.empty())
        return false;
    if (copies < 1)
        copies = 1;
    // Copies go out as whole sets: three pages twice gives 1 2 3 1 2 3.
    for (int copy = 0; copy < copies; ++copy) {
        if (!m_file) {
            for (const auto& kept : m_kept) {
                // Works on a copy, since numbering changes the page and the sink takes it over,
                // while the next set needs the original.
                Page page = kept;
                numberPage(page, m_pagesOfRun[page.run]);
                if (!sink.accept(std::move(page)))
                    return false;
            }
            continue;
        }
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
            return fail();
        // Counts pages instead of reading to the end of the file, so a file that ends early is a
        // failure and not a shorter report.
        for (int n = 0; n < m_pages; ++n) {
            std::uint32_t size = 0;
            if (std::fread(&size, sizeof size, 1, m_file) != 1)
                return fail();
            m_buffer.resize(size);
            if (size > 0 && std::fread(m_buffer.data(), size, 1, m_file) != 1)
                return fail();
            Page page;
            try {
                page = decode(m_buffer);
            } catch (const std::runtime_error&) {
                // A decoding error sets no errno, so fail() is given one to describe.
                errno = EIO;
                return fail();
            }
            numberPage(page, m_pagesOfRun[page.run]);
            // A refusal by the sink leaves m_error alone: the spool itself has not failed.
            if (!sink.accept(std::move(page)))
                return false;
        }
        // Writing may go on after a read only from the end.
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            return fail();
    }
    // Called once, after the last copy, so all sets belong to the same job.
    return sink.finish();
}

}  // namespace nr4::report
