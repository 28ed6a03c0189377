/*
 * Writes pages of the page model as a PDF file, placing texts with the same measurements the page
 * renderer uses. PdfSink opens the file at the first accept(), turns each page into a content
 * stream, and leaves the shared fonts, resources, page list and cross-reference table to finish().
 * Form images become either PDF operators, when ArtReader can read the whole SVG, or a bitmap
 * packed by FaxCoder; the result is cached for the process and written once per file and size.
 * Object numbers may be handed out before the objects are written, but each one needs its offset
 * recorded before the table is built.
 */
#include "platform/qt/pdf_file.h"

#include "platform/qt/page_renderer.h"
#include "platform/text/windows1252.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace nr4::qt {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

// PDF points per thousandth of an inch.
constexpr double pt = 72.0 / 1000.0;

// PDF numbers take no exponent, so values are written with up to three decimals and no idle zeros:
// 612 gives "612" and 0.72 gives "0.72". Tiny values are made plain zero first, which avoids "-0".
// The decimal point stops the first loop, so the zeros of 100 survive.
std::string num(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", std::abs(v) < 0.0005 ? 0.0 : v);
    std::string s(buffer);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// The standard fonts: Courier for the fixed-pitch families, Helvetica for the
// others, upright, then slanted (the form art's italic captions).
constexpr std::array<const char*, 8> baseFonts{"Courier",           "Courier-Bold",         "Helvetica",
                                               "Helvetica-Bold",    "Courier-Oblique",      "Courier-BoldOblique",
                                               "Helvetica-Oblique", "Helvetica-BoldOblique"};

bool fixedPitch(const std::string& family)
{
    // A search inside the name, so a list such as "Courier New, monospace" and the replacement
    // "Liberation Mono" both count as fixed-pitch.
    return family.find("Courier") != std::string::npos || family.find("Mono") != std::string::npos;
}

// Index into baseFonts: Courier New is 0, its bold 1, Arial 2, its bold 3. The slanted faces, 4 to
// 7, are used only by form art.
int fontIndex(const pages::Font& f) { return (fixedPitch(f.family) ? 0 : 2) + (f.bold ? 1 : 0); }

// The advance of each Windows-1252 byte from 32 on, in thousandths of the font
// size, as the renderer measures them: a reader places each glyph by these.
// A slanted face advances as its upright one.
using Advances = std::array<int, 224>;

const Advances& advances(int index)
{
    // Measured once per process. At 72 points the font is 1000 units high, so an advance in
    // thousandths of an inch is also one in thousandths of the size; a pitch of 0.6 gives 600.
    static std::once_flag once;
    static std::array<Advances, 4> table;
    std::call_once(once, [] {
        for (int i = 0; i < 4; ++i) {
            const pages::Font reference{i < 2 ? "Courier New" : "Arial", 72, i % 2 == 1};
            const double size = fontPixelSize(reference);
            for (int c = 32; c <= 255; ++c) {
                const auto utf8 = text::fromWindows1252(std::string(1, static_cast<char>(c)));
                table[static_cast<std::size_t>(i)][static_cast<std::size_t>(c - 32)] = static_cast<int>(
                    std::lround(textAdvance(reference, QString::fromStdString(utf8)) * 1000.0 / size));
            }
        }
    });
    // Slanted fonts 4 to 7 fold onto their upright faces: Helvetica-Oblique, 6, uses the table of
    // 2.
    return table[static_cast<std::size_t>(index % 4)];
}

// The Widths array of each font, written once per process.
const std::string& widths(int index)
{
    static std::once_flag once;
    static std::array<std::string, 4> arrays;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < arrays.size(); ++i) {
            const auto& table = advances(static_cast<int>(i));
            auto& out = arrays[i];
            out = "[";
            for (std::size_t c = 0; c < table.size(); ++c) {
                out += std::to_string(table[c]);
                // A line break after each sixteenth number keeps the lines short; the PDF reads it
                // as a blank.
                out += c % 16 == 15 ? '\n' : ' ';
            }
            out += ']';
        }
    });
    return arrays[static_cast<std::size_t>(index % 4)];
}

// Windows-1252 bytes as a PDF string; a character outside it prints as '?'.
std::string pdfString(const QString& text)
{
    const auto utf8 = text.toStdString();
    std::string bytes;
    // The whole text is converted in one go when it can be. Only when that fails is it taken
    // character by character, to find which ones to replace.
    if (auto whole = text::toWindows1252(utf8)) {
        bytes = std::move(*whole);
    } else {
        for (const QChar* p = text.constData(); p < text.constData() + text.size(); ++p) {
            // The two halves of a surrogate pair are one character and must be converted together,
            // so the pair prints as a single question mark and not two.
            const int n = p->isHighSurrogate() && p + 1 < text.constData() + text.size() ? 2 : 1;
            const auto one = text::toWindows1252(QString(p, n).toStdString());
            bytes += one ? *one : std::string("?");
            p += n - 1;
        }
    }
    std::string out = "(";
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Parentheses and backslashes have a meaning inside a PDF string and get a backslash
        // before them. Control bytes are written in octal, so a tab becomes a backslash and 011;
        // bytes from 128 up go out as they are.
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        } else {
            out += c;
        }
    }
    out += ')';
    return out;
}

// A text string of the document information, in UTF-16 with its byte order mark.
std::string infoString(const std::string& utf8)
{
    const QString s = QString::fromStdString(utf8);
    std::string out = "<FEFF";
    char hex[8];
    // Four hex digits per UTF-16 unit, so "A" becomes 0041. A character beyond the basic plane is
    // already two units in the string and comes out as its surrogate pair.
    for (QChar c : s) {
        std::snprintf(hex, sizeof hex, "%04X", c.unicode());
        out += hex;
    }
    out += '>';
    return out;
}

// Bilevel images in the two-dimensional fax coding of the PDF standard
// (CCITTFaxDecode, K -1): each row is coded against the one above, so ruled
// forms and printed captions take a fraction of what Flate makes of them.
class FaxCoder {
public:
    // The rows passed to row() must all be of this width; finish() is called once after the last
    // of them.
    explicit FaxCoder(int width)
        : m_width(width)
    {
    }

    // Changes are the positions where a row turns black (even entries) or white
    // (odd ones), ended by the width twice.
    void row(const std::vector<int>& ref, const std::vector<int>& cur)
    {
        // Coding starts at an imaginary white pixel just left of the row. Position -1, not 0, lets
        // a change at pixel 0 count as lying beyond it.
        int a0 = -1;
        bool white = true;
        std::size_t ia = 0;  // first change of the row at or after a0
        std::size_t ib = 0;
        // Each turn writes one code and moves a0 to the right, until the row is covered. The two
        // width entries at the end of both lists stop the searches and give a1 and b1 a value when
        // no change is left.
        while (a0 < m_width) {
            while (cur[ia] <= a0 && cur[ia] < m_width)
                ++ia;
            const int a1 = cur[ia];
            // b1: the first change of the row above beyond a0 to the colour opposite a0's.
            while (ib > 0 && ref[ib - 1] > a0)
                --ib;
            while (ref[ib] <= a0 && ref[ib] < m_width)
                ++ib;
            // Even entries turn to black, which is what a white a0 looks for. If the entry found
            // is of the wrong kind, the next one is of the right kind.
            if ((ib % 2 == 0) != white && ref[ib] < m_width)
                ++ib;
            const int b1 = ref[ib];
            const int b2 = b1 < m_width ? ref[ib + 1] : m_width;
            // The row above has a whole run that ends before this row changes. The pass code skips
            // it, and the colour stays as it was.
            if (b2 < a1) {
                bits(0b0001, 4);  // pass
                a0 = b2;
            } else if (std::abs(a1 - b1) <= 3) {
                // Indexed by the distance from b1 plus 3. A change straight below the one above is
                // entry 3, a single bit; one two pixels further right is entry 5, six bits.
                static constexpr std::array<std::pair<unsigned, int>, 7> vertical{
                    {{0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7}}};
                const auto& [code, length] = vertical[static_cast<std::size_t>(a1 - b1 + 3)];
                bits(code, length);
                a0 = a1;
                white = !white;
            } else {
                // Too far from the row above, so two runs are written out by length, the current
                // colour first. After both, the colour at a0 is the same again, which is why it is
                // not switched.
                const int a2 = a1 < m_width ? cur[ia + 1] : m_width;
                bits(0b001, 3);  // horizontal
                // At the start of the row a0 is -1, but the run is counted from pixel 0. A row
                // that starts black gives a white run of length 0, which has a code of its own.
                run(a1 - std::max(a0, 0), white);
                run(a2 - a1, !white);
                a0 = a2;
            }
        }
    }

    QByteArray finish()
    {
        // End of block: two end-of-line codes, then the last byte filled.
        bits(0b000000000001, 12);
        // Both codes are needed: a decoder takes the pair, not a single one, as the end of the
        // image.
        bits(0b000000000001, 12);
        if (m_count > 0)
            m_out.append(static_cast<char>((m_bits << (8 - m_count)) & 0xFF));
        m_count = 0;
        return m_out;
    }

private:
    // Appends the lowest length bits of code, highest first. Whole bytes go out at once, so at
    // most seven bits wait in m_bits between calls.
    void bits(unsigned code, int length)
    {
        m_bits = (m_bits << length) | code;
        m_count += length;
        while (m_count >= 8) {
            m_count -= 8;
            m_out.append(static_cast<char>((m_bits >> m_count) & 0xFF));
        }
        // Drops the bits already written, so that only the m_count waiting ones are shifted up by
        // the next code.
        m_bits &= (1u << m_count) - 1;
    }

    // Writes a run as make-up codes for multiples of 64 and one ending code for the rest. A white
    // run of 1000 is the make-up code for 960, entry 14, and the ending code for 40.
    void run(int length, bool white)
    {
        using Code = std::pair<unsigned short, unsigned char>;
        // Each entry is the code's value and its length in bits. The length is needed because many
        // codes start with zeros that the value alone would not show; the index is the run length
        // itself.
        static constexpr std::array<Code, 64> whiteEnds{{
            {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
            {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
            {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
            {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
            {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
            {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
            {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
            {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
        }};
        static constexpr std::array<Code, 64> blackEnds{{
            {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
            {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
            {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
            {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
            {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
            {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
            {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
            {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
        }};
        // Make-up codes for 64 to 1728, by length / 64 - 1.
        static constexpr std::array<Code, 27> whiteMakeUps{{
            {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
            {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
            {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
        }};
        static constexpr std::array<Code, 27> blackMakeUps{{
            {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13}, {0x6D, 13},
            {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13},
            {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
        }};
        // Make-up codes for 1792 to 2560, the same for both colours.
        static constexpr std::array<Code, 13> longMakeUps{{
            {0x08, 11},
            {0x0C, 11},
            {0x0D, 11},
            {0x12, 12},
            {0x13, 12},
            {0x14, 12},
            {0x15, 12},
            {0x16, 12},
            {0x17, 12},
            {0x1C, 12},
            {0x1D, 12},
            {0x1E, 12},
            {0x1F, 12},
        }};
        // 2560 is the longest make-up code. The loop stops below 2624 because one more code and an
        // ending code cover what is left: 2600 takes the last long code and the ending code for
        // 40.
        while (length >= 2560 + 64) {
            bits(longMakeUps.back().first, longMakeUps.back().second);
            length -= 2560;
        }
        if (length >= 64) {
            // Entries 0 to 26 stand for 64 to 1728 and depend on the colour; from 27 on, for 1792
            // and up, the table is shared.
            const int index = length / 64 - 1;
            const auto& code = index < 27 ? (white ? whiteMakeUps : blackMakeUps)[static_cast<std::size_t>(index)]
                                          : longMakeUps[static_cast<std::size_t>(index - 27)];
            bits(code.first, code.second);
            length %= 64;
        }
        // Written even when nothing is left over, since a run is complete only with an ending
        // code: exactly 64 is a make-up code and the code for 0.
        const auto& code = (white ? whiteEnds : blackEnds)[static_cast<std::size_t>(length)];
        bits(code.first, code.second);
    }

    int m_width;
    QByteArray m_out;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// The form art drawn by the PDF's own operators: its boxes and rules as
// paths, its captions in the standard fonts, read from the SVG subset the
// program's art is written in. Art with anything beyond it (another element,
// attribute, unit, colour or font) is not read, and is shown as a bitmap.
class ArtReader {
public:
    // The operators in the art's units, y up; nothing when the art holds more than the subset.
    std::optional<std::string> read(const QByteArray& svg)
    {
        // Goes through the elements in document order and adds operators to m_out as it does. One
        // refusal drops the whole art, so a partial drawing is not returned. The output and pen
        // state stay in the object, so each reader takes a single file.
        QXmlStreamReader xml(svg);
        bool root = true;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            const auto attributes = xml.attributes();
            // The first element must be the svg itself with a usable view box, because the height
            // from that box is needed to turn the y axis round for all that follows.
            if (root) {
                if (name != u"svg"
                    || !allowed(attributes, {"version"_L1, "baseProfile"_L1, "width"_L1, "height"_L1, "viewBox"_L1})
                    || !viewBox(attributes.value("viewBox"_L1)))
                    return std::nullopt;
                root = false;
            } else if (name == u"title" || name == u"desc") {
                xml.skipCurrentElement();
            } else if (name == u"rect") {
                // Nothing inside: an element there is an error of the reader.
                if (!rect(attributes))
                    return std::nullopt;
                // Moves on to the end of the element. A child element raises a reader error, which
                // ends the loop and is caught after it.
                xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else if (name == u"line") {
                // Nothing inside: an element there is an error of the reader.
                if (!line(attributes))
                    return std::nullopt;
                xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else if (name == u"text") {
                // Plain text only: a nested element is an error of the reader.
                const QString content = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (xml.hasError() || !text(attributes, content))
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
        }
        // Covers malformed XML, child elements where none belong, and input without any element.
        if (xml.hasError() || root)
            return std::nullopt;
        endText();
        // The captions belong to the form: a reader that takes the text out of
        // the file finds only what the program printed on it.
        return "/Span << /ActualText () >> BDC\n" + m_out + "EMC\n";
    }

    // Set by read() and meaningful once it has returned operators: the size of the art's box, and
    // which of the eight fonts its captions use.
    double width = 0;
    double height = 0;
    std::array<bool, 8> fonts{};

private:
    using Names = std::initializer_list<QLatin1StringView>;

    // An attribute this code does not know could change the look of the art, so it refuses the
    // element. A plain id is harmless and passes; an attribute with a namespace does not.
    static bool allowed(const QXmlStreamAttributes& attributes, Names names)
    {
        for (const auto& a : attributes) {
            if (a.namespaceUri().isEmpty() && a.name() == u"id")
                continue;
            if (!a.namespaceUri().isEmpty()
                || std::none_of(names.begin(), names.end(), [&](QLatin1StringView n) { return a.name() == n; }))
                return false;
        }
        return true;
    }

    // A unit makes the conversion fail, so "10" is read and "10mm" is refused. The finite check is
    // there because Qt also converts "inf" and "nan".
    static std::optional<double> number(QStringView text)
    {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
    }

    // A missing attribute takes the fallback; one that is present but unreadable gives nothing, so
    // that the caller refuses the art instead of drawing it with a default.
    static std::optional<double> number(const QXmlStreamAttributes& a, QLatin1StringView name, double fallback)
    {
        return a.hasAttribute(name) ? number(a.value(name)) : std::optional(fallback);
    }

    // Numbers parted by blanks or commas, as in "0 0 850,1100". Empty text gives an empty list,
    // not a failure, so callers check the count themselves.
    static std::optional<std::vector<double>> numbers(QStringView text)
    {
        std::vector<double> out;
        for (const auto part : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
            const auto v = number(part);
            if (!v)
                return std::nullopt;
            out.push_back(*v);
        }
        return out;
    }

    struct Shown {
        std::string operators;  // Tj, or TJ with the pairs' kerning
        double advance = 0;  // in thousandths of the size
    };

    // The caption as the art's renderer sets it: its glyphs at the advances of
    // the file's widths, moved where the font's kerning pulls a pair closer.
    static Shown shownText(const QString& words, const std::string& bytes, int font)
    {
        // Decodes the index that text() builds: 0 and 1 fixed, 2 and 3 proportional, odd ones
        // bold, 4 and up slanted. At 1000 pixels, lengths in the layout are thousandths of the
        // size, the unit of the widths table.
        QFont face(QString::fromLatin1(font % 4 < 2 ? "Courier New" : "Arial"));
        face.setPixelSize(1000);
        face.setBold(font % 2 == 1);
        face.setItalic(font >= 4);
        face.setHintingPreference(QFont::PreferNoHinting);
        QTextLayout layout(words, face);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        Shown out;
        std::string run;
        std::vector<std::pair<std::string, long>> parts;  // text, then the move after it
        double placed = 0;  // where the file's widths put the next glyph
        const auto& table = advances(font);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            run += bytes[i];
            // Bytes below 32 would fall before the start of the table; text() refuses them before
            // it calls this. Each byte also matches one character of words, so i serves for both.
            placed += table[static_cast<unsigned char>(bytes[i]) - 32u];
            const double wanted = line.cursorToX(static_cast<int>(i + 1));
            // Compares where the widths lead with where the layout puts the next glyph. If they
            // lead to 667 and the layout wants 593, the move is 74; in a TJ array a positive
            // number moves to the left.
            const long move = std::lround(placed - wanted);
            // A move after the last glyph would shift nothing. Only the rounded move is taken off,
            // so the fraction left over is carried on and rounding does not add up along a long
            // caption.
            if (move != 0 && i + 1 < bytes.size()) {
                parts.emplace_back(run, move);
                run.clear();
                placed -= static_cast<double>(move);
            }
        }
        out.advance = line.naturalTextWidth();
        parts.emplace_back(run, 0);
        // Without any move a plain Tj is enough; otherwise the pieces and the moves between them
        // go into one TJ array.
        if (parts.size() == 1) {
            out.operators = literal(parts.front().first) + " Tj";
            return out;
        }
        out.operators = "[";
        for (const auto& [text, move] : parts) {
            out.operators += literal(text);
            if (move != 0)
                out.operators += std::to_string(move);
        }
        out.operators += "] TJ";
        return out;
    }

    // Windows-1252 bytes as a PDF string.
    static std::string literal(const std::string& bytes)
    {
        // Goes back to Unicode only because pdfString, which does the escaping, takes a QString;
        // it then turns the text into the same bytes again.
        return pdfString(QString::fromStdString(text::fromWindows1252(bytes)));
    }

    // The box must start at 0, 0: coordinates are turned with the height alone, and an offset
    // would need a shift that is not made. A size of zero is refused, as accept() divides by it.
    bool viewBox(QStringView text)
    {
        const auto box = numbers(text);
        if (!box || box->size() != 4 || (*box)[0] != 0 || (*box)[1] != 0 || (*box)[2] <= 0 || (*box)[3] <= 0)
            return false;
        width = (*box)[2];
        height = (*box)[3];
        return true;
    }

    // "none", or an RGB colour as the PDF's three numbers.
    static std::optional<std::string> paint(const QXmlStreamAttributes& a, QLatin1StringView name, const char* fallback)
    {
        // Three outcomes that callers tell apart: no value for a colour outside the subset, an
        // empty string for "none", and otherwise the three numbers.
        const QString value = a.hasAttribute(name) ? a.value(name).trimmed().toString() : QString::fromLatin1(fallback);
        if (value == u"none")
            return std::string();
        QString hex = value == u"black" ? QStringLiteral("#000000") : value;
        // The short form doubles each digit: "#f80" becomes "#ff8800", which comes out as 1 0.533
        // 0. Named colours other than black fail the check below.
        if (hex.size() == 4 && hex.startsWith(u'#'))
            hex = QStringLiteral("#") + hex[1] + hex[1] + hex[2] + hex[2] + hex[3] + hex[3];
        bool ok = hex.size() == 7 && hex.startsWith(u'#');
        const unsigned rgb = ok ? QStringView(hex).mid(1).toUInt(&ok, 16) : 0;
        if (!ok)
            return std::nullopt;
        return num(((rgb >> 16) & 0xFF) / 255.0) + ' ' + num(((rgb >> 8) & 0xFF) / 255.0) + ' '
            + num((rgb & 0xFF) / 255.0);
    }

    // Sets the pen of a stroke; false when its attributes are beyond the subset.
    bool pen(const QXmlStreamAttributes& a, const std::string& colour)
    {
        // Width and dashes are checked before anything is written. An empty dash list is refused,
        // and a missing width is 1, the default of SVG.
        const auto w = number(a, "stroke-width"_L1, 1);
        std::string dash = "[] 0 d";
        if (a.hasAttribute("stroke-dasharray"_L1) && a.value("stroke-dasharray"_L1).trimmed() != u"none") {
            const auto lengths = numbers(a.value("stroke-dasharray"_L1));
            if (!lengths || lengths->empty())
                return false;
            dash = "[";
            for (double l : *lengths)
                dash += num(l) + ' ';
            dash += "] 0 d";
        }
        if (!w || *w < 0)
            return false;
        setting(m_stroke, colour + " RG");
        setting(m_width, num(*w) + " w");
        setting(m_dash, dash);
        return true;
    }

    // Writes an operator only when it differs from the one in force. This relies on m_out being
    // the only place where these settings change.
    void setting(std::string& current, const std::string& wanted)
    {
        if (current != wanted)
            m_out += wanted + '\n';
        current = wanted;
    }

    bool rect(const QXmlStreamAttributes& a)
    {
        if (!allowed(a,
                     {"x"_L1, "y"_L1, "width"_L1, "height"_L1, "fill"_L1, "stroke"_L1, "stroke-width"_L1,
                      "stroke-dasharray"_L1}))
            return false;
        // Missing positions and sizes count as 0, a missing fill as black and a missing stroke as
        // none, following SVG.
        const auto x = number(a, "x"_L1, 0), y = number(a, "y"_L1, 0), w = number(a, "width"_L1, 0),
                   h = number(a, "height"_L1, 0);
        const auto fill = paint(a, "fill"_L1, "#000"), stroke = paint(a, "stroke"_L1, "none");
        if (!x || !y || !w || !h || !fill || !stroke || *w < 0 || *h < 0)
            return false;
        // Nothing to see, yet still within the subset: the rectangle is left out and reading goes
        // on.
        if ((fill->empty() && stroke->empty()) || *w == 0 || *h == 0)
            return true;
        // Paths are not allowed inside a PDF text object, so an open one is closed first.
        endText();
        if (!fill->empty())
            setting(m_fill, *fill + " rg");
        if (!stroke->empty() && !pen(a, *stroke))
            return false;
        const std::string paintOp = fill->empty() ? "S" : stroke->empty() ? "f" : "B";
        // The operator re starts at the lower left corner: in art 1100 high, a box at y 100 with
        // height 50 gets y 950. A dash left over from an earlier element also takes the other
        // branch, which for a mere fill gives the same area.
        if (m_dash == "[] 0 d") {
            m_out += num(*x) + ' ' + num(height - *y - *h) + ' ' + num(*w) + ' ' + num(*h) + " re " + paintOp + '\n';
        } else {
            // A dashed outline starts at the top left corner and runs right, as the renderer draws it.
            const std::string left = num(*x), right = num(*x + *w), top = num(height - *y),
                              bottom = num(height - *y - *h);
            m_out += left + ' ' + top + " m " + right + ' ' + top + " l " + right + ' ' + bottom + " l " + left + ' '
                + bottom + " l h " + paintOp + '\n';
        }
        return true;
    }

    bool line(const QXmlStreamAttributes& a)
    {
        if (!allowed(
                a,
                {"x1"_L1, "y1"_L1, "x2"_L1, "y2"_L1, "fill"_L1, "stroke"_L1, "stroke-width"_L1, "stroke-dasharray"_L1}))
            return false;
        const auto x1 = number(a, "x1"_L1, 0), y1 = number(a, "y1"_L1, 0), x2 = number(a, "x2"_L1, 0),
                   y2 = number(a, "y2"_L1, 0);
        const auto stroke = paint(a, "stroke"_L1, "none");
        if (!x1 || !y1 || !x2 || !y2 || !stroke)
            return false;
        // A line without a stroke colour is invisible but valid. Its fill is accepted as an
        // attribute and not used, since a line has no inside.
        if (stroke->empty())
            return true;
        endText();
        if (!pen(a, *stroke))
            return false;
        m_out += num(*x1) + ' ' + num(height - *y1) + " m " + num(*x2) + ' ' + num(height - *y2) + " l S\n";
        return true;
    }

    bool text(const QXmlStreamAttributes& a, const QString& content)
    {
        // Puts the caption through checks on its attributes, then measures it, finds its start
        // from anchor and rotation, and writes it with a text matrix of its own.
        if (!allowed(a,
                     {"x"_L1, "y"_L1, "font-family"_L1, "font-size"_L1, "font-weight"_L1, "font-style"_L1,
                      "text-anchor"_L1, "transform"_L1, "fill"_L1}))
            return false;
        const auto x = number(a, "x"_L1, 0), y = number(a, "y"_L1, 0);
        // Required: the art says how large its captions are.
        const double size = a.hasAttribute("font-size"_L1) ? number(a.value("font-size"_L1)).value_or(0) : 0;
        const auto fill = paint(a, "fill"_L1, "#000");
        if (!x || !y || size <= 0 || !fill)
            return false;
        // The families the standard fonts stand for.
        const std::string family = a.value("font-family"_L1).toString().toStdString();
        // The proportional families must match exactly, so a list such as "Arial, sans-serif" is
        // refused and that art becomes a bitmap.
        const bool fixed = fixedPitch(family);
        if (!fixed && family != "Arial" && family != "Helvetica" && family != "sans-serif")
            return false;
        const auto weight = a.value("font-weight"_L1);
        const auto style = a.value("font-style"_L1);
        const bool bold = weight == u"bold" || weight == u"700";
        const bool italic = style == u"italic" || style == u"oblique";
        if ((!bold && !weight.isEmpty() && weight != u"normal" && weight != u"400")
            || (!italic && !style.isEmpty() && style != u"normal"))
            return false;
        // The order of baseFonts: a bold italic Arial is 2 + 1 + 4 = 7, Helvetica-BoldOblique.
        const int font = (fixed ? 0 : 2) + (bold ? 1 : 0) + (italic ? 4 : 0);
        double angle = 0;  // degrees, clockwise on the page as in the art
        double cx = 0, cy = 0;
        if (a.hasAttribute("transform"_L1)) {
            static const QRegularExpression rotate(
                QStringLiteral(R"(^\s*rotate\(\s*([-+0-9.eE]+)(?:[\s,]+([-+0-9.eE]+)[\s,]+([-+0-9.eE]+))?\s*\)\s*$)"));
            const auto m = rotate.match(a.value("transform"_L1));
            if (!m.hasMatch())
                return false;
            const auto r = number(m.capturedView(1));
            // The pattern takes the two centre numbers together or not at all; without them the
            // turn is about 0, 0. Other transforms do not match and refuse the art.
            const auto rx = m.capturedLength(2) ? number(m.capturedView(2)) : std::optional(0.0);
            const auto ry = m.capturedLength(3) ? number(m.capturedView(3)) : std::optional(0.0);
            if (!r || !rx || !ry)
                return false;
            angle = *r;
            cx = *rx;
            cy = *ry;
        }
        // White space as the art's text takes it: runs as one blank, none at the ends.
        const QString words = content.simplified();
        if (words.isEmpty())
            return true;
        // Unlike page texts, where a question mark stands in, a caption with a character outside
        // Windows-1252 refuses the art, so the bitmap can show it properly.
        const auto bytes = text::toWindows1252(words.toStdString());
        if (!bytes)
            return false;
        for (char c : *bytes)
            if (static_cast<unsigned char>(c) < 32)
                return false;
        const auto shown = shownText(words, *bytes, font);
        // From thousandths of the size to the art's units: a length of 2500 at size 12 is 30, so a
        // middle anchor starts 15 to the left of x.
        const double advance = shown.advance * size / 1000.0;
        const auto anchor = a.value("text-anchor"_L1);
        if (!anchor.isEmpty() && anchor != u"start" && anchor != u"middle" && anchor != u"end")
            return false;
        const double shift = anchor == u"middle" ? advance / 2 : anchor == u"end" ? advance : 0;
        // In the art's frame (y down), the start of the baseline turned about the centre.
        const double radians = angle * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        // The anchor's shift is taken before the turn, so it runs along the rotated baseline. With
        // y down, a turn of 90 about 0, 0 takes the point 100, 0 to 0, 100, further down the page.
        const double sx = *x - shift - cx, sy = *y - cy;
        const double px = cx + c * sx - s * sy, py = cy + s * sx + c * sy;
        // Captions in a row share one text object. Forgetting the font at its start makes the
        // first caption write its own font operator.
        if (!m_inText) {
            m_out += "BT\n";
            m_inText = true;
            m_font = -1;
        }
        setting(m_fill, *fill + " rg");
        if (font != m_font || size != m_size) {
            // Tells the PDF writer that the art needs this font, so that the name written on the
            // next line has an object behind it.
            fonts[static_cast<std::size_t>(font)] = true;
            m_out += "/F" + std::to_string(font + 1) + ' ' + num(size) + " Tf\n";
            m_font = font;
            m_size = size;
        }
        // y up: the turn runs the other way.
        m_out += (angle == 0 ? std::string("1 0 0 1") : num(c) + ' ' + num(-s) + ' ' + num(s) + ' ' + num(c)) + ' '
            + num(px) + ' ' + num(height - py) + " Tm " + shown.operators + '\n';
        return true;
    }

    // Does nothing when no text object is open, so the shapes and the end of reading can call it
    // freely.
    void endText()
    {
        if (m_inText)
            m_out += "ET\n";
        m_inText = false;
    }

    std::string m_out;
    // These are the settings a PDF page starts with, and setting() leaves them unwritten while
    // they hold. The page content must therefore keep its own colour, width and dash changes
    // inside q and Q, or the art would inherit them.
    std::string m_stroke = "0 0 0 RG";
    std::string m_fill = "0 0 0 rg";
    std::string m_width = "1 w";
    std::string m_dash = "[] 0 d";
    bool m_inText = false;
    int m_font = -1;
    double m_size = 0;
};

// A form image as the PDF holds it: made once per process, copied into every
// file that shows it. Art the reader takes is a form object of Flate-compressed
// operators over its box; other art, the bitmap in the fax coding.
struct EncodedImage {
    // Tells which fields count: a vector uses the box size and the fonts, a bitmap the width and
    // height in pixels. The coded bytes serve both and are written to the file unchanged.
    bool vector = false;
    int width = 0;  // of the bitmap, or of the art's box
    int height = 0;
    double boxWidth = 0;
    double boxHeight = 0;
    std::array<bool, 8> fonts{};
    QByteArray coded;
};

std::shared_ptr<const EncodedImage> vectorArt(const pages::ImageItem& item)
{
    // Null when the resource cannot be opened or goes beyond the subset; encodedImage then tries
    // the bitmap.
    QFile file(QString::fromStdString(item.resource));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    ArtReader reader;
    const auto operators = reader.read(file.readAll());
    if (!operators)
        return nullptr;
    auto art = std::make_shared<EncodedImage>();
    art->vector = true;
    art->boxWidth = reader.width;
    art->boxHeight = reader.height;
    art->fonts = reader.fonts;
    // qCompress puts the length before the zlib stream that FlateDecode reads.
    art->coded
        = qCompress(reinterpret_cast<const uchar*>(operators->data()), static_cast<qsizetype>(operators->size()), 9)
              .mid(4);
    return art;
}

std::shared_ptr<const EncodedImage> encodedImage(const pages::ImageItem& item)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const EncodedImage>> cache;
    const std::string key = item.resource + '/' + std::to_string(item.width) + 'x' + std::to_string(item.height);
    // Held while the image is made, so two threads asking for the same form do not both do the
    // work; the second waits and finds it in the cache.
    std::lock_guard lock(mutex);
    auto& entry = cache[key];
    // Operators are preferred, and the bitmap is the fallback. If neither works the entry stays
    // null, so a later call tries again.
    if (!entry && item.width > 0 && item.height > 0)
        entry = vectorArt(item);
    if (!entry) {
        const QImage picture = formPicture(item);
        if (picture.isNull())
            return nullptr;
        const int width = picture.width();
        // Asks the colour table which bit value is black, so the scan below does not depend on the
        // order of the picture's two colours.
        const unsigned blackBit = picture.color(0) == qRgb(0, 0, 0) ? 0 : 1;
        FaxCoder coder(width);
        // The row above the first one counts as all white: no changes, just the width twice.
        std::vector<int> above{width, width};
        std::vector<int> changes;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = picture.constScanLine(y);
            changes.clear();
            bool black = false;
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of each byte. Black pixels 2 to 4 in a row
                // of 8 give the changes 2, 5, 8, 8.
                const bool b = ((line[x >> 3] >> (7 - (x & 7))) & 1) == blackBit;
                if (b != black) {
                    changes.push_back(x);
                    black = b;
                }
            }
            changes.push_back(width);
            changes.push_back(width);
            coder.row(above, changes);
            // This row becomes the reference for the next one; the old list is reused and cleared
            // at the top of the loop.
            std::swap(above, changes);
        }
        auto encoded = std::make_shared<EncodedImage>();
        encoded->width = width;
        encoded->height = picture.height();
        encoded->coded = coder.finish();
        entry = std::move(encoded);
    }
    return entry;
}

}  // namespace

// What the writer has to remember between pages: bytes not yet handed over, the offset of each
// object, and the numbers of the fonts and images already in this file. It exists from start()
// until finish() or discard().
struct PdfSink::State {
    std::string buffer;
    std::size_t written = 0;  // bytes handed to the file before the buffer
    std::vector<std::size_t> offsets;  // of each object by number; [0] unused
    std::vector<int> pageObjects;
    std::array<int, 8> fontObjects{};  // 0 until a page uses the font
    std::map<std::string, std::pair<int, std::shared_ptr<const EncodedImage>>> images;  // by key: object, bytes
    int pagesObject = 0;
    int resourcesObject = 0;

    // Hands out the next number without writing anything, so other objects can refer to it at
    // once. Its offset stays 0 until begin(), which has to come before the cross-reference table.
    int allocate()
    {
        offsets.push_back(0);
        return static_cast<int>(offsets.size() - 1);
    }
    // The offset in the file of the next byte added, whether or not the earlier ones have left the
    // buffer.
    std::size_t position() const { return written + buffer.size(); }
    // Call it only when the object's bytes follow directly, as the offset is taken from the
    // current position.
    void begin(int object)
    {
        offsets[static_cast<std::size_t>(object)] = position();
        buffer += std::to_string(object) + " 0 obj\n";
    }
};

PdfSink::PdfSink(fs::path file, std::string title)
    : m_file(std::move(file))
    , m_title(std::move(title))
{
}

PdfSink::~PdfSink()
{
    // A sink dropped before finish() succeeded gives up its output here.
    if (!m_done)
        discard();
}

void PdfSink::discard()
{
    // The temporary goes with the writer; the target is never touched.
    m_out.reset();
    m_state.reset();
}

bool PdfSink::flushBuffer()
{
    auto& s = *m_state;
    if (s.buffer.empty())
        return true;
    // A failed write says why (a full disk, a file too large).
    if (!m_out->write(s.buffer)) {
        m_error = m_out->error();
        return false;
    }
    // Adding the size before the buffer is cleared keeps position() the same across a flush, so
    // offsets taken before and after agree.
    s.written += s.buffer.size();
    s.buffer.clear();
    return true;
}

bool PdfSink::put(const std::string& bytes)
{
    m_state->buffer += bytes;
    // Bytes gather up to 1 MiB before they are handed over, so a false return may concern data
    // added by earlier calls.
    return m_state->buffer.size() < (1u << 20) || flushBuffer();
}

bool PdfSink::start()
{
    m_out = std::make_unique<files::SafeFile>(m_file, files::SafeFile::Options{.sync = false, .sweep = false});
    if (!m_out->open()) {
        m_error = m_out->error();
        m_out.reset();
        return false;
    }
    m_state = std::make_unique<State>();
    auto& s = *m_state;
    // Object 0 is the head of the free list in a PDF, so real numbers start at 1. The page list
    // becomes 1 and the resources 2; they are reserved now because each page names them, and
    // written in finish().
    s.offsets.push_back(0);
    s.pagesObject = s.allocate();
    s.resourcesObject = s.allocate();
    // A binary comment line tells transfer programs the file is not plain text.
    return put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

bool PdfSink::accept(pages::Page&& page)
{
    // The first error is final. This also keeps a first page that failed halfway from starting the
    // file anew while m_pages is still 0.
    if (!m_error.empty())
        return false;
    if (m_pages == 0 && !start()) {
        discard();
        return false;
    }
    auto& s = *m_state;
    // The page model measures down from the top and PDF up from the bottom, so each y below is
    // taken from this height: 11000 * 0.072 = 792 points for a letter page.
    const double height = page.height * pt;
    std::string content;
    content.reserve(8192);
    int currentFont = -1;
    double currentSize = -1;
    bool inText = false;
    auto endText = [&] {
        if (inText)
            content += "ET\n";
        inText = false;
    };
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<pages::TextItem>(&item)) {
            const auto placed = placeText(*t);
            if (placed.text.isEmpty())
                continue;
            if (!inText) {
                content += "BT\n";
                inText = true;
                currentFont = -1;
            }
            const int f = fontIndex(t->font);
            // Uses the renderer's rounded size, not the nominal one, so that the glyphs fit the
            // measured positions: 10 points is set as 139 units, 139 * 0.072 = 10.008.
            const double size = fontPixelSize(t->font) * pt * placed.scale;
            if (f != currentFont || size != currentSize) {
                // The font gets its number at first use and its object in finish(), so the file
                // lists only fonts that occur in it.
                if (!s.fontObjects[static_cast<std::size_t>(f)])
                    s.fontObjects[static_cast<std::size_t>(f)] = s.allocate();
                content += "/F" + std::to_string(f + 1) + ' ' + num(size) + " Tf\n";
                currentFont = f;
                currentSize = size;
            }
            content += "1 0 0 1 " + num(placed.x * pt) + ' ' + num(height - placed.baseline * pt) + " Tm "
                + pdfString(placed.text) + " Tj\n";
        } else if (const auto* i = std::get_if<pages::ImageItem>(&item)) {
            endText();
            // Must have the form of encodedImage's key: the same art at another size is another
            // picture, and so another object in the file.
            const std::string key = i->resource + '/' + std::to_string(i->width) + 'x' + std::to_string(i->height);
            auto found = s.images.find(key);
            if (found == s.images.end()) {
                if (!writeImage(*i, key))
                    return false;
                found = s.images.find(key);
            }
            // A form object spans its box, a bitmap the unit square.
            const auto& art = *found->second.second;
            // The scale makes the object fill the item: for 8500 units, 612 points, a box 850 wide
            // is scaled by 0.72, while a bitmap's unit square is scaled by 612.
            const double sx = i->width * pt / (art.vector ? art.boxWidth : 1);
            const double sy = i->height * pt / (art.vector ? art.boxHeight : 1);
            content += "q " + num(sx) + " 0 0 " + num(sy) + ' ' + num(i->x * pt) + ' '
                + num(height - (i->y + i->height) * pt) + " cm /Im" + std::to_string(found->second.first) + " Do Q\n";
        } else if (const auto* b = std::get_if<pages::BoxItem>(&item)) {
            // Shapes go outside the text object, and q and Q confine their settings. Texts set no
            // colour of their own and count on the initial black.
            endText();
            content += "q " + num(((b->rgb >> 16) & 0xFF) / 255.0) + ' ' + num(((b->rgb >> 8) & 0xFF) / 255.0) + ' '
                + num((b->rgb & 0xFF) / 255.0) + " rg " + num(b->x * pt) + ' ' + num(height - (b->y + b->height) * pt)
                + ' ' + num(b->width * pt) + ' ' + num(b->height * pt) + " re f Q\n";
        } else if (const auto* l = std::get_if<pages::LineItem>(&item)) {
            endText();
            // Square ends, as the renderer's pen draws them.
            content += "q 2 J " + num(l->thickness * pt) + " w " + num(l->x1 * pt) + ' ' + num(height - l->y1 * pt)
                + " m " + num(l->x2 * pt) + ' ' + num(height - l->y2 * pt) + " l S Q\n";
        }
    }
    endText();

    return writePage(page, content);
}

// The image's object, written once for each size it is drawn at.
bool PdfSink::writeImage(const pages::ImageItem& item, const std::string& key)
{
    auto& s = *m_state;
    auto encoded = encodedImage(item);
    // On failure no number has been handed out yet, so the table has no gap; accept() stops with
    // the error set.
    if (!encoded) {
        m_error = "the form image " + item.resource + " is missing";
        return false;
    }
    // Recorded before writing, which lets accept() find it right after and finish() list it among
    // the resources.
    const auto& [object, bytes] = s.images.emplace(key, std::make_pair(s.allocate(), std::move(encoded))).first->second;
    s.begin(object);
    if (bytes->vector) {
        // Art may use fonts that no page text does. They are numbered here so that finish() writes
        // them too; only numbers are taken, so the object already begun is not disturbed.
        for (std::size_t f = 0; f < bytes->fonts.size(); ++f)
            if (bytes->fonts[f] && !s.fontObjects[f])
                s.fontObjects[f] = s.allocate();
        s.buffer += "<< /Type /XObject /Subtype /Form /BBox [0 0 " + num(bytes->boxWidth) + ' ' + num(bytes->boxHeight)
            + "] /Resources " + std::to_string(s.resourcesObject) + " 0 R /Filter /FlateDecode /Length "
            + std::to_string(bytes->coded.size()) + " >>\nstream\n";
    } else {
        s.buffer += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(bytes->width) + " /Height "
            + std::to_string(bytes->height)
            + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
              "/Columns "
            + std::to_string(bytes->width) + " /Rows " + std::to_string(bytes->height) + " >> /Length "
            + std::to_string(bytes->coded.size()) + " >>\nstream\n";
    }
    // Sends what is waiting first, so that the image's bytes go into an empty buffer instead of
    // growing a full one.
    if (!flushBuffer())
        return false;
    s.buffer.append(bytes->coded.constData(), static_cast<std::size_t>(bytes->coded.size()));
    return put("\nendstream\nendobj\n");
}

bool PdfSink::writePage(const pages::Page& page, const std::string& content)
{
    auto& s = *m_state;
    const double height = page.height * pt;
    const int contents = s.allocate();
    // The content comes as an object of its own, and the page object after it points to it. The
    // length counts the content alone, without the line break before endstream.
    s.begin(contents);
    s.buffer += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n";
    s.buffer += content;
    s.buffer += "\nendstream\nendobj\n";
    const int pageObject = s.allocate();
    s.begin(pageObject);
    s.buffer += "<< /Type /Page /Parent " + std::to_string(s.pagesObject) + " 0 R /MediaBox [0 0 "
        + num(page.width * pt) + ' ' + num(height) + "] /Resources " + std::to_string(s.resourcesObject)
        + " 0 R /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
    // The order of this list is the order of the pages in the document.
    s.pageObjects.push_back(pageObject);
    ++m_pages;
    // Adds nothing, but applies the limit to what was put straight into the buffer above.
    return put({});
}

bool PdfSink::finish()
{
    if (!m_error.empty()) {
        discard();
        return false;
    }
    // With no page accepted the file was not opened and there is no state, so this has to be
    // checked before the state is used.
    if (m_pages == 0) {
        m_error = "no page to write";
        return false;
    }
    auto& s = *m_state;
    std::string fonts;
    // Slots still at 0 belong to fonts that nothing used. The others get their object now, with
    // 224 widths for the bytes 32 to 255, under the names F1 to F8 that the page and art operators
    // use.
    for (std::size_t f = 0; f < s.fontObjects.size(); ++f) {
        if (!s.fontObjects[f])
            continue;
        s.begin(s.fontObjects[f]);
        s.buffer += std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + baseFonts[f]
            + " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths " + widths(static_cast<int>(f))
            + " >>\nendobj\n";
        fonts += "/F" + std::to_string(f + 1) + ' ' + std::to_string(s.fontObjects[f]) + " 0 R ";
    }
    std::string images;
    // The object number doubles as the name, so image object 7 is Im7, just as accept() wrote it.
    for (const auto& [key, image] : s.images)
        images += "/Im" + std::to_string(image.first) + ' ' + std::to_string(image.first) + " 0 R ";
    s.begin(s.resourcesObject);
    s.buffer += "<< /ProcSet [/PDF /Text /ImageB] /Font << " + fonts + ">> /XObject << " + images + ">> >>\nendobj\n";
    s.begin(s.pagesObject);
    s.buffer += "<< /Type /Pages /Count " + std::to_string(m_pages) + " /Kids [";
    for (int p : s.pageObjects)
        s.buffer += std::to_string(p) + " 0 R ";
    s.buffer += "] >>\nendobj\n";
    const int catalog = s.allocate();
    s.begin(catalog);
    s.buffer += "<< /Type /Catalog /Pages " + std::to_string(s.pagesObject) + " 0 R >>\nendobj\n";
    const int info = s.allocate();
    s.begin(info);
    s.buffer += "<< /Creator (NR4) /Producer (NR4)";
    if (!m_title.empty())
        s.buffer += " /Title " + infoString(m_title);
    s.buffer += " >>\nendobj\n";
    // Taken before the table is added, since the trailer has to give the table's own offset.
    const auto xref = s.position();
    s.buffer += "xref\n0 " + std::to_string(s.offsets.size()) + "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t o = 1; o < s.offsets.size(); ++o) {
        // A table entry must be exactly 20 bytes, because readers compute where an entry is from
        // its number: ten digits, a blank, five digits, a blank, the letter, a blank and the line
        // break.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", s.offsets[o]);
        s.buffer += entry;
    }
    s.buffer += "trailer\n<< /Size " + std::to_string(s.offsets.size()) + " /Root " + std::to_string(catalog)
        + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // All bytes have to be handed over before the commit. A failed flush has set the error
    // already, so only a failed commit still needs its reason, and it must be fetched before
    // discard() removes the writer.
    if (!flushBuffer() || !m_out->commit()) {
        if (m_error.empty())
            m_error = m_out->error();
        discard();
        return false;
    }
    m_out.reset();
    // Tells the destructor that the file is complete and there is nothing to give up.
    m_done = true;
    m_state.reset();
    return true;
}

}  // namespace nr4::qt
