#include "interchange/csv_reader.h"

#include "platform/text/windows1252.h"

#include <QStringDecoder>

#include <algorithm>

namespace nr4::interchange {
namespace {

constexpr std::size_t chunk = 1 << 20;

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool wellFormedUtf8(std::string_view s)
{
    if (isAscii(s))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return !decoder.hasError();
}

// What bytes without a byte order mark tell of their encoding, given chunk by
// chunk in their order: a sequence cut by a chunk's end is completed by the next.
class Utf8Evidence {
public:
    void add(std::string_view bytes)
    {
        const QString text = m_decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        // Bytes that are not UTF-8 decode to NUL, below every character of two bytes or more.
        if (!m_utf8Characters)
            m_utf8Characters = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
    }
    // A sequence the end of the file cut short is no UTF-8: a line break after it says so.
    void finish() { add("\n"); }
    bool utf8Characters() const { return m_utf8Characters; }
    bool notUtf8() const { return m_decoder.hasError(); }
    bool mixed() const { return notUtf8() && utf8Characters(); }
    CsvEncoding encoding() const
    {
        return notUtf8() && !utf8Characters() ? CsvEncoding::Windows1252 : CsvEncoding::Utf8;
    }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull};
    bool m_utf8Characters = false;
};

}  // namespace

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
    // max_element returns the first of equal counts, so one semicolon and one comma give the
    // semicolon; a line with none of the three gives a comma.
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
    std::string bytes(chunk, '\0');
    while (!evidence.mixed()) {
        in.read(bytes.data(), static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (in.bad())
            return false;
        evidence.add(std::string_view(bytes.data(), got));
        if (got < chunk) {
            evidence.finish();
            break;
        }
    }
    m_encoding = evidence.encoding();
    m_mixed = evidence.mixed();
    return true;
}

void CsvReader::appendUtf16(const char* bytes, std::size_t size, bool atEnd)
{
    m_raw16.append(bytes, size);
    std::size_t whole = m_raw16.size() & ~std::size_t{1};
    // A first half of a pair at the end waits for its second in the next chunk.
    if (!atEnd && whole >= 2) {
        const auto a = static_cast<unsigned char>(m_raw16[whole - 2]),
                   b = static_cast<unsigned char>(m_raw16[whole - 1]);
        if (QChar::isHighSurrogate(m_encoding == CsvEncoding::Utf16LE ? (a | b << 8) : (a << 8 | b)))
            whole -= 2;
    }
    // Every unit decodes to one QChar, a lone surrogate included, which is no
    // text: a byte UTF-8 never holds marks the row as holding bad bytes.
    QStringDecoder decoder(m_encoding == CsvEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(QByteArrayView(m_raw16.data(), static_cast<qsizetype>(whole)));
    qsizetype from = 0;
    const auto putText = [&](qsizetype to) {
        const QByteArray utf8 = QStringView(text).mid(from, to - from).toUtf8();
        m_buffer.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        putText(i);
        m_buffer.push_back('\xFF');
        from = i + 1;
    }
    putText(text.size());
    m_raw16.erase(0, whole);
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
    // Unsigned, so that the byte 0xFF comes back as 255 and not as the -1 that means the end.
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
    // A line break at the end of the file ends the last row and starts no new one, because nothing
    // follows it here.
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
            // Drops strings left from a longer earlier row.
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
                // A CR LF inside quotes counts as one line, for only the LF is counted; both stay
                // in the field.
                if (c == '\n')
                    ++m_line;
                raw.push_back(static_cast<char>(c));
            }
            continue;
        }
        // A quote opens a quoted field only at its start, so 5" stays as written, while "a""b"
        // reads as a"b.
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
            // The peek may read the next chunk, so a CR LF split between two chunks still ends one
            // row.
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
