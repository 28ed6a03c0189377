#include "interchange/csv_reader.h"

#include "platform/text/windows1252.h"

#include <algorithm>

namespace nr4::interchange {
namespace {

constexpr std::size_t chunk = 1 << 20;

// Well-formed UTF-8; a sequence cut by the end of the sample counts as well-formed.
bool wellFormedUtf8(const std::string& s, bool sampleCut)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (len == 0 || (c >= 0xF5))
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return sampleCut;
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

CsvEncoding detectEncoding(const std::string& sample)
{
    if (sample.rfind("\xEF\xBB\xBF", 0) == 0)
        return CsvEncoding::Utf8WithBom;
    return wellFormedUtf8(sample, true) ? CsvEncoding::Utf8 : CsvEncoding::Windows1252;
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
    if (!fill() && m_in.bad())
        return Opened::CannotRead;
    if (m_buffer.find('\0') != std::string::npos)
        return Opened::NotText;
    m_encoding = detectEncoding(m_buffer);
    if (m_encoding == CsvEncoding::Utf8WithBom) {
        m_pos = 3;
        m_consumed = 3;
    }
    m_separator = detectSeparator(m_buffer.substr(m_pos, std::min<std::size_t>(m_buffer.size() - m_pos, 65536)));
    return Opened::Ok;
}

bool CsvReader::fill()
{
    m_buffer.erase(0, m_pos);
    m_pos = 0;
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
        if (!wellFormedUtf8(raw, false))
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
