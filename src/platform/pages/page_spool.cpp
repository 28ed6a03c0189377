/*
 * Holds a report's pages until all are in, then sends them to a sink as often as copies are asked
 * for. accept() writes each page to a temporary file as a size followed by its encoded bytes, and
 * notes the highest page number of each numbering run; send() reads them back and gives that
 * number to numberPage(). Without a temporary file the pages stay in memory. Names are stored once
 * for the whole file, so pages can be decoded only from the first one on, in order. Once a file
 * operation has failed, both calls refuse.
 */
#include "platform/pages/page_spool.h"

#include "platform/pages/report_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace nr4::pages {
namespace {

// A page's bytes: its fields in their order, numbers as variable-length
// integers, texts after their length; control names, font families and image
// resources, which repeat on every page, by their index in a table that grows
// as they first appear.
using Names = std::unordered_map<std::string, std::uint32_t>;

class Writer {
public:
    Writer(std::string& out, Names& names)
        : m_out(out)
        , m_names(names)
    {
    }
    // Seven bits go into each byte, lowest first, with the high bit set while more follow. Zig-zag
    // turns -1 into 1 and 300 into 600, which is written as the two bytes D8 04.
    void number(std::int64_t value)
    {
        // Zig-zag: small negative numbers stay short.
        auto v = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
        while (v >= 0x80) {
            m_out.push_back(static_cast<char>(v | 0x80));
            v >>= 7;
        }
        m_out.push_back(static_cast<char>(v));
    }
    void text(const std::string& value)
    {
        number(static_cast<std::int64_t>(value.size()));
        m_out.append(value);
    }
    // A 0 announces a new name, whose text follows; a known one is written as its index plus 1.
    // The first name of the file gets index 0 and is written as 1 from then on.
    void name(const std::string& value)
    {
        if (const auto it = m_names.find(value); it != m_names.end()) {
            number(it->second + 1);
            return;
        }
        number(0);
        text(value);
        m_names.emplace(value, static_cast<std::uint32_t>(m_names.size()));
    }

private:
    std::string& m_out;
    Names& m_names;
};

// Reads what Writer wrote, throwing std::runtime_error where the bytes do not fit. It keeps
// pointers into the string, which must stay unchanged while the reader is in use.
class Reader {
public:
    Reader(const std::string& bytes, std::vector<std::string>& names)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
        , m_names(names)
    {
    }
    std::int64_t number()
    {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            // A 64-bit value takes ten bytes at most, the last at shift 63; a longer chain is
            // refused before the shift gets too wide.
            if (m_at == m_end || shift > 63)
                throw std::runtime_error("short page");
            const auto byte = static_cast<unsigned char>(*m_at++);
            v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80)
                break;
        }
        // Undoes the zig-zag: 600 gives 300 back, and 1 gives -1.
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }
    int small() { return static_cast<int>(number()); }
    std::string text()
    {
        const auto size = static_cast<std::size_t>(number());
        // Compared with the bytes left, not by moving the pointer first; a negative size has
        // become a huge one here and is refused as well.
        if (size > static_cast<std::size_t>(m_end - m_at))
            throw std::runtime_error("short page");
        std::string value(m_at, size);
        m_at += size;
        return value;
    }
    std::string name()
    {
        const auto index = static_cast<std::size_t>(number());
        if (index == 0) {
            m_names.push_back(text());
            return m_names.back();
        }
        if (index > m_names.size())
            throw std::runtime_error("unknown name");
        return m_names[index - 1];
    }
    bool done() const { return m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
    std::vector<std::string>& m_names;
};

// Written ahead of each item's fields, so that decode() knows which ones follow.
enum Kind : std::int32_t { KindText, KindImage, KindBox, KindLine };

// The order of the fields is the whole format: a field added or moved here must be added or moved
// in decode() too. out is emptied for each page, but names carries over from page to page.
void encode(const Page& page, std::string& out, Names& names)
{
    out.clear();
    Writer w(out, names);
    w.number(page.width);
    w.number(page.height);
    w.number(page.number);
    w.number(page.run);
    w.number(static_cast<std::int64_t>(page.items.size()));
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            w.number(KindText);
            w.name(t->name);
            w.text(t->text);
            w.number(t->x);
            w.number(t->y);
            w.number(t->width);
            w.number(static_cast<int>(t->align));
            w.name(t->font.family);
            w.number(t->font.pointSize);
            w.number(t->font.bold ? 1 : 0);
            w.number(t->whole ? 1 : 0);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            w.number(KindImage);
            w.name(i->name);
            w.name(i->resource);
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
            w.number(b->rgb);
        } else {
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

Page decode(const std::string& bytes, std::vector<std::string>& names)
{
    Reader r(bytes, names);
    Page page;
    page.width = r.small();
    page.height = r.small();
    page.number = r.small();
    page.run = r.small();
    const auto count = static_cast<std::size_t>(r.number());
    page.items.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        switch (r.small()) {
        case KindText: {
            TextItem t;
            t.name = r.name();
            t.text = r.text();
            t.x = r.small();
            t.y = r.small();
            t.width = r.small();
            t.align = static_cast<Align>(r.small());
            t.font.family = r.name();
            t.font.pointSize = r.small();
            t.font.bold = r.number() != 0;
            t.whole = r.number() != 0;
            page.items.emplace_back(std::move(t));
            break;
        }
        case KindImage: {
            ImageItem i;
            i.name = r.name();
            i.resource = r.name();
            i.x = r.small();
            i.y = r.small();
            i.width = r.small();
            i.height = r.small();
            page.items.emplace_back(std::move(i));
            break;
        }
        case KindBox: {
            BoxItem b;
            b.x = r.small();
            b.y = r.small();
            b.width = r.small();
            b.height = r.small();
            // Read with number() rather than small(), since a 32-bit colour may not fit an int.
            b.rgb = static_cast<std::uint32_t>(r.number());
            page.items.emplace_back(b);
            break;
        }
        case KindLine: {
            LineItem l;
            l.x1 = r.small();
            l.y1 = r.small();
            l.x2 = r.small();
            l.y2 = r.small();
            l.thickness = r.small();
            page.items.emplace_back(l);
            break;
        }
        default: throw std::runtime_error("unknown item");
        }
    }
    // Bytes left over mean that encode() and decode() disagree about the fields.
    if (!r.done())
        throw std::runtime_error("long page");
    return page;
}

}  // namespace

// A null file is no error: accept() then keeps the pages in memory, and send() takes them from
// there.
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

// Takes its message from errno, so call it right after the failed operation. The message also
// stops later calls to accept() and send().
bool PageSpool::fail()
{
    m_error = std::strerror(errno);
    return false;
}

bool PageSpool::accept(Page&& page)
{
    if (!m_error.empty())
        return false;
    // A run seen for the first time starts at 0. Pages 1, 2 and 3 of a run leave 3 here.
    auto& last = m_pagesOfRun[page.run];
    if (last < page.number)
        last = page.number;
    ++m_pages;
    if (!m_file) {
        m_kept.push_back(std::move(page));
        return true;
    }
    encode(page, m_buffer, m_names);
    const auto size = static_cast<std::uint32_t>(m_buffer.size());
    if (std::fwrite(&size, sizeof size, 1, m_file) != 1
        || (size > 0 && std::fwrite(m_buffer.data(), size, 1, m_file) != 1))
        return fail();
    return true;
}

// Sends whole copies one after another (1, 2, 1, 2), with a single finish() after the last. When
// the sink refuses a page, finish() is not called and the reason stays with the sink, not in
// m_error.
bool PageSpool::send(PageSink& sink, int copies)
{
    if (!m_error.empty())
        return false;
    if (copies < 1)
        copies = 1;
    for (int copy = 0; copy < copies; ++copy) {
        if (!m_file) {
            for (const auto& kept : m_kept) {
                // A copy, because the sink may move from the page it gets, while the kept one is
                // needed for the next copy.
                Page page = kept;
                numberPage(page, m_pagesOfRun[page.run]);
                if (!sink.accept(std::move(page)))
                    return false;
            }
            continue;
        }
        // The C library requires a flush or a seek between writing and reading the same stream.
        // Going back to the start is also what lets each further copy read the file again.
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
            return fail();
        // The table of names grows again as the pages are read.
        std::vector<std::string> names;
        for (int n = 0; n < m_pages; ++n) {
            std::uint32_t size = 0;
            if (std::fread(&size, sizeof size, 1, m_file) != 1)
                return fail();
            m_buffer.resize(size);
            if (size > 0 && std::fread(m_buffer.data(), size, 1, m_file) != 1)
                return fail();
            Page page;
            try {
                page = decode(m_buffer, names);
            } catch (const std::runtime_error&) {
                // A page that does not decode sets no errno, so fail() is given one to make its
                // message from.
                errno = EIO;
                return fail();
            }
            numberPage(page, m_pagesOfRun[page.run]);
            if (!sink.accept(std::move(page)))
                return false;
        }
        // Writing may go on after a read only from the end.
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            return fail();
    }
    return sink.finish();
}

}  // namespace nr4::pages
