#include "interchange/csv_reader.h"

#include "platform/text/utf8.h"
#include "platform/text/windows1252.h"

#include <algorithm>

namespace nr4::interchange {
namespace {

constexpr std::size_t chunk = 1 << 20;

bool wellFormedUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto c = text::decodeUtf8(s.substr(i));
        if (c.length == 0)
            return false;
        i += static_cast<std::size_t>(c.length);
    }
    return true;
}

}  // namespace

std::size_t Utf8Evidence::add(std::string_view bytes, bool atEnd)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!atEnd && bytes.size() - i < 4)
            return i;  // a sequence the next bytes may complete
        const auto c = text::decodeUtf8(bytes.substr(i));
        if (c.length == 0) {
            notUtf8 = true;
            ++i;
        } else {
            utf8Characters = true;
            i += static_cast<std::size_t>(c.length);
        }
    }
    return i;
}

CsvEncoding Utf8Evidence::encoding() const
{
    return notUtf8 && !utf8Characters ? CsvEncoding::Windows1252 : CsvEncoding::Utf8;
}

char detectSeparator(const std::string& firstLine)
{
    int counts[3] = {0, 0, 0};
    constexpr char candidates[3] = {';', '\t', ','};
    bool quoted = false;
    for (char c : firstLine) {
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '\n')
            break;
        for (int k = 0; k < 3; ++k)
            if (c == candidates[k])
                ++counts[k];
    }
    const int best = static_cast<int>(std::max_element(counts, counts + 3) - counts);
    return counts[best] > 0 ? candidates[best] : ',';
}

CsvReader::Opened CsvReader::open(const std::filesystem::path& file)
{
    if (m_in.is_open())
        m_in.close();
    m_in.clear();
    m_buffer.clear();
    m_pos = 0;
    m_consumed = 0;
    m_line = 1;
    std::error_code ec;
    m_size = std::filesystem::file_size(file, ec);
    if (ec)
        return Opened::CannotRead;
    m_in.open(file, std::ios::binary);
    if (!m_in)
        return Opened::CannotRead;
    m_raw16.clear();
    m_encoding = CsvEncoding::Utf8;
    m_mixed = false;
    if (!fill() && m_in.bad())
        return Opened::CannotRead;
    if (m_buffer.rfind("\xFF\xFE", 0) == 0 || m_buffer.rfind("\xFE\xFF", 0) == 0) {
        // Read from here on as UTF-16, the buffer too; the progress counts UTF-8 bytes, about half the file's.
        m_encoding = m_buffer[0] == '\xFF' ? CsvEncoding::Utf16LE : CsvEncoding::Utf16BE;
        std::string raw = m_buffer.substr(2);
        m_buffer.clear();
        appendUtf16(raw.data(), raw.size(), m_in.eof());
        m_size = m_size / 2;
    }
    if (m_buffer.find('\0') != std::string::npos)
        return Opened::NotText;
    if (m_encoding != CsvEncoding::Utf8) {
        m_separator = detectSeparator(m_buffer.substr(0, std::min<std::size_t>(m_buffer.size(), 65536)));
        return Opened::Ok;
    }
    if (m_buffer.rfind("\xEF\xBB\xBF", 0) == 0) {
        m_encoding = CsvEncoding::Utf8WithBom;
        m_pos = 3;
        m_consumed = 3;
    } else if (!weighEncoding(file)) {
        return Opened::CannotRead;
    }
    m_separator = detectSeparator(m_buffer.substr(m_pos, std::min<std::size_t>(m_buffer.size() - m_pos, 65536)));
    return Opened::Ok;
}

// One encoding for the whole file, which every byte must fit: UTF-8 unless
// bytes that are not UTF-8 stand beside no UTF-8 character at all. Read apart
// from the rows, once, stopping as soon as the evidence is mixed.
bool CsvReader::weighEncoding(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    Utf8Evidence evidence;
    std::string bytes;
    std::size_t kept = 0;
    while (!(evidence.notUtf8 && evidence.utf8Characters)) {
        bytes.erase(0, kept);
        const std::size_t have = bytes.size();
        bytes.resize(have + chunk);
        in.read(bytes.data() + have, static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(have + got);
        if (in.bad())
            return false;
        const bool atEnd = got < chunk;
        kept = evidence.add(bytes, atEnd);
        if (atEnd)
            break;
    }
    m_encoding = evidence.encoding();
    m_mixed = evidence.notUtf8 && evidence.utf8Characters;
    return true;
}

void CsvReader::appendUtf16(const char* bytes, std::size_t size, bool atEnd)
{
    m_raw16.append(bytes, size);
    const bool little = m_encoding == CsvEncoding::Utf16LE;
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(m_raw16[at]), b = static_cast<unsigned char>(m_raw16[at + 1]);
        return little ? static_cast<unsigned>(a | b << 8) : static_cast<unsigned>(a << 8 | b);
    };
    const auto put = [this](unsigned cp) {
        if (cp < 0x80) {
            m_buffer.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            m_buffer.push_back(static_cast<char>(0xC0 | cp >> 6));
            m_buffer.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            m_buffer.push_back(static_cast<char>(0xE0 | cp >> 12));
            m_buffer.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            m_buffer.push_back(static_cast<char>(0xF0 | cp >> 18));
            m_buffer.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            m_buffer.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    std::size_t i = 0;
    while (i + 1 < m_raw16.size()) {
        const unsigned u = unit(i);
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= m_raw16.size() && !atEnd)
                break;  // its pair is in the next chunk
            const unsigned low = i + 3 < m_raw16.size() ? unit(i + 2) : 0;
            if (low >= 0xDC00 && low < 0xE000) {
                put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
                continue;
            }
        }
        // A lone surrogate is no text: a byte UTF-8 never holds marks the row as holding bad bytes.
        if (u >= 0xD800 && u < 0xE000)
            m_buffer.push_back('\xFF');
        else
            put(u);
        i += 2;
    }
    m_raw16.erase(0, i);
    if (atEnd && !m_raw16.empty()) {
        m_buffer.push_back('\xFF');  // half a unit at the end of the file
        m_raw16.clear();
    }
}

bool CsvReader::fill()
{
    m_buffer.erase(0, m_pos);
    m_pos = 0;
    if (m_encoding == CsvEncoding::Utf16LE || m_encoding == CsvEncoding::Utf16BE) {
        std::string raw(chunk, '\0');
        m_in.read(raw.data(), static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(m_in.gcount());
        const std::size_t had = m_buffer.size();
        appendUtf16(raw.data(), got, got < chunk);
        return m_buffer.size() > had;
    }
    const std::size_t have = m_buffer.size();
    m_buffer.resize(have + chunk);
    m_in.read(m_buffer.data() + have, static_cast<std::streamsize>(chunk));
    const auto got = static_cast<std::size_t>(m_in.gcount());
    m_buffer.resize(have + got);
    return got > 0;
}

inline int CsvReader::peek()
{
    if (m_pos >= m_buffer.size() && !fill())
        return -1;
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

inline int CsvReader::get()
{
    if (m_pos >= m_buffer.size() && !fill())
        return -1;
    ++m_consumed;
    return static_cast<unsigned char>(m_buffer[m_pos++]);
}

void CsvReader::finishField(CsvRow& row, std::string& raw)
{
    if (raw.find('\0') != std::string::npos)
        row.badText = true;
    // The row's strings are kept from row to row so that reading a row allocates little.
    if (m_fields == row.fields.size())
        row.fields.emplace_back();
    auto& field = row.fields[m_fields++];
    if (m_encoding == CsvEncoding::Windows1252) {
        field = text::fromWindows1252(raw);
    } else {
        if (!wellFormedUtf8(raw))
            row.badText = true;
        field.assign(raw);
    }
    raw.clear();
}

bool CsvReader::next(CsvRow& row)
{
    m_fields = 0;
    row.badText = false;
    row.unterminatedQuote = false;
    row.line = m_line;
    if (peek() < 0) {
        row.fields.clear();
        return false;
    }
    std::string& raw = m_raw;
    raw.clear();
    bool quoted = false;
    bool wasQuoted = false;
    for (;;) {
        const int c = get();
        if (c < 0) {
            row.unterminatedQuote = quoted;
            finishField(row, raw);
            row.fields.resize(m_fields);
            return true;
        }
        if (quoted) {
            if (c == '"') {
                if (peek() == '"') {
                    get();
                    raw.push_back('"');
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++m_line;
                raw.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c == '"' && raw.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        }
        if (c == m_separator) {
            finishField(row, raw);
            wasQuoted = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && peek() == '\n')
                get();
            ++m_line;
            finishField(row, raw);
            row.fields.resize(m_fields);
            return true;
        }
        raw.push_back(static_cast<char>(c));
    }
}

}  // namespace nr4::interchange
