/*
 * Decodes and encodes UTF-8, converts it to and from Windows-1252, and compares text without
 * regard to case or accents. decode is the strict reader and byteFor tells whether a character has
 * a Windows-1252 byte; isWindows1252, toWindows1252 and firstForeignCharacter are loops over that
 * pair, with skipAscii passing plain runs quickly. kHighBytes and byteFor must remain inverses, or
 * text would change on a round trip. For comparison, makeFoldTable builds kFold at compile time,
 * and FoldCursor turns text into weights that compareFolded sets against each other.
 */
#include "platform/text/windows1252.h"

#include "platform/text/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace nr4::text {

namespace {

// Code points of bytes 0x80-0x9F. The unassigned bytes stand for the C1 control
// of the same value, so every byte has exactly one character and back.
constexpr std::array<char32_t, 32> kHighBytes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The same five values stand for themselves in kHighBytes, so the two lists have to change
// together.
constexpr bool isUnassigned(char32_t cp) { return cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D; }

// The Windows-1252 byte of a code point, or -1 when it has none.
inline int byteFor(char32_t cp)
{
    // ASCII and 0xA0 to 0xFF have the same number in both sets. Other values from 0x80 to 0x9F end
    // at -1: U+0080 has no byte, because byte 0x80 is the euro sign.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) || isUnassigned(cp))
        return static_cast<int>(cp);
    // The reverse of kHighBytes: its entry 0 is 0x20AC, which comes back here as 0x80.
    switch (cp) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return -1;
    }
}

struct Decoded {
    char32_t cp = 0;
    int length = 0;  // 0: malformed at this byte
};

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF, no
// truncated sequence, no stray continuation byte.
inline Decoded decode(const unsigned char* p, const unsigned char* end)
{
    // Read before end is looked at, so callers must pass at least one byte.
    const unsigned char b0 = *p;
    if (b0 < 0x80)
        return {b0, 1};
    const auto avail = end - p;
    // The length is tested before the byte is read, so a sequence cut short is refused without
    // reading past end. lo and hi narrow the range for the second byte where the lead byte
    // requires it.
    auto cont = [&](int k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return k < avail && p[k] >= lo && p[k] <= hi;
    };
    // 0xC0 and 0xC1 could only start overlong forms of ASCII and are left out. The bytes C3 A9
    // give (3 << 6) | 0x29 = 0xE9, the letter é.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (cont(1))
            return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F)), 2};
        return {};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After 0xE0 a second byte under 0xA0 would encode a value below U+0800, which is
        // overlong; after 0xED one above 0x9F would encode a surrogate.
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (cont(1, lo, hi) && cont(2))
            return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)), 3};
        return {};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        // The same for four bytes: 0xF0 followed by less than 0x90 is overlong, and 0xF4 followed
        // by more than 0x8F lies beyond U+10FFFF.
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (cont(1, lo, hi) && cont(2) && cont(3))
            return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6)
                                          | (p[3] & 0x3F)),
                    4};
        return {};
    }
    // Left are 0x80 to 0xC1 and 0xF5 to 0xFF, which cannot start a character.
    return {};
}

inline const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Skips ASCII eight bytes at a time; most stored fields are nothing else.
inline std::size_t skipAscii(const unsigned char* p, std::size_t i, std::size_t n)
{
    while (i + 8 <= n) {
        std::uint64_t word;
        // memcpy because p + i need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, 8);
        // The mask holds the top bit of each of the eight bytes, so byte order does not matter. It
        // tells only that one is not ASCII; the loop below finds which.
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

}  // namespace

Utf8Character decodeUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const auto d = decode(bytesOf(utf8), bytesOf(utf8) + utf8.size());
    return {d.cp, d.length};
}

void appendUtf8(std::string& out, char32_t cp)
{
    // cp must be a real character: surrogates and values above U+10FFFF are not refused here, and
    // decode would reject the bytes they give.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The reverse of decode: 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// Folding of each Windows-1252 byte to one or two bytes: lower case, no accent,
// ligatures spelled out. Bytes that are not letters fold to themselves.
struct Fold {
    // 1 or 2; with 1 the second byte is 0 and not part of the folding.
    std::uint8_t count;
    std::uint8_t bytes[2];
};
using FoldTable = std::array<Fold, 256>;

constexpr FoldTable makeFoldTable()
{
    FoldTable t{};
    // Each byte first folds to itself, so the lines below need to name only the exceptions.
    for (int b = 0; b < 256; ++b)
        t[b] = {1, {static_cast<std::uint8_t>(b), 0}};
    auto one = [&t](int b, char c) { t[b] = {1, {static_cast<std::uint8_t>(c), 0}}; };
    auto two = [&t](int b, const char* s) {
        t[b] = {2, {static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1])}};
    };
    auto range = [&one](int from, int to, char c) {
        for (int b = from; b <= to; ++b)
            one(b, c);
    };
    for (int b = 'A'; b <= 'Z'; ++b)
        one(b, static_cast<char>(b - 'A' + 'a'));
    one(0x83, 'f');  // ƒ
    one(0x8A, 's');  // Š
    one(0x9A, 's');  // š
    two(0x8C, "oe");  // Œ
    two(0x9C, "oe");  // œ
    one(0x8E, 'z');  // Ž
    one(0x9E, 'z');  // ž
    one(0x9F, 'y');  // Ÿ
    // The same letters sit 0x20 apart in the upper (À..Þ) and lower (à..þ) rows.
    for (const int upper : {0xC0, 0xE0}) {
        range(upper + 0x00, upper + 0x05, 'a');  // À Á Â Ã Ä Å
        two(upper + 0x06, "ae");  // Æ
        one(upper + 0x07, 'c');  // Ç
        range(upper + 0x08, upper + 0x0B, 'e');  // È É Ê Ë
        range(upper + 0x0C, upper + 0x0F, 'i');  // Ì Í Î Ï
        one(upper + 0x10, 'd');  // Ð
        one(upper + 0x11, 'n');  // Ñ
        range(upper + 0x12, upper + 0x16, 'o');  // Ò Ó Ô Õ Ö
        // Offset 0x17 has no entry: × and ÷ sit there and are not letters.
        one(upper + 0x18, 'o');  // Ø
        range(upper + 0x19, upper + 0x1C, 'u');  // Ù Ú Û Ü
        one(upper + 0x1D, 'y');  // Ý
        // The rows differ at their ends. In the lower row þ already folds to itself, and 0xFF is
        // ÿ, not a partner of ß, so it is set after the loop.
        if (upper == 0xC0) {
            t[0xDE] = {1, {0xFE, 0}};  // Þ is its own letter: case only
            two(0xDF, "ss");  // ß
        }
    }
    one(0xFF, 'y');  // ÿ
    return t;
}

constexpr FoldTable kFold = makeFoldTable();

// Weights of the folded sequence; 0 marks its end. Windows-1252 characters come
// first, then the others by code point, then stray bytes of malformed UTF-8.
constexpr std::uint32_t kForeignBase = 0x200;
// Lies above the weight of the highest code point, and kForeignBase above the highest folded
// weight, 0x100, so the three groups cannot overlap.
constexpr std::uint32_t kMalformedBase = kForeignBase + 0x110000;

// Hands out the weights of one text from left to right, ending with 0. It keeps pointers only, so
// the text must outlive it.
class FoldCursor {
public:
    FoldCursor(const unsigned char* p, const unsigned char* end)
        : m_p(p)
        , m_end(end)
    {
    }

    std::uint32_t next()
    {
        // The second half of a two-letter folding: œ gives the weight of o, then on the next call
        // that of e. Weights start at 1, so 0 can mean that nothing is waiting.
        if (m_pending) {
            const auto w = m_pending;
            m_pending = 0;
            return w;
        }
        if (m_p == m_end)
            return 0;
        const unsigned char b = *m_p;
        if (b < 0x80) {
            ++m_p;
            // An ASCII byte folds to exactly one byte, so no decoding is needed. Adding 1 keeps a
            // NUL byte in the text apart from the end mark.
            return 1u + kFold[b].bytes[0];
        }
        const Decoded d = decode(m_p, m_end);
        if (d.length == 0) {
            ++m_p;
            return kMalformedBase + b;
        }
        m_p += d.length;
        const int byte = byteFor(d.cp);
        // Characters outside Windows-1252 are not folded, so their upper and lower case compare as
        // different.
        if (byte < 0)
            return kForeignBase + d.cp;
        const Fold& f = kFold[static_cast<std::size_t>(byte)];
        if (f.count == 2)
            m_pending = 1u + f.bytes[1];
        return 1u + f.bytes[0];
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
    std::uint32_t m_pending = 0;
};

}  // namespace

bool isWindows1252(std::string_view utf8)
{
    const unsigned char* p = bytesOf(utf8);
    const std::size_t n = utf8.size();
    std::size_t i = skipAscii(p, 0, n);
    while (i < n) {
        const Decoded d = decode(p + i, p + n);
        // The length has to be tested as well: a malformed sequence comes back with cp 0, which
        // byteFor would accept as the NUL character.
        if (d.length == 0 || byteFor(d.cp) < 0)
            return false;
        i = skipAscii(p, i + static_cast<std::size_t>(d.length), n);
    }
    return true;
}

std::optional<std::string> toWindows1252(std::string_view utf8)
{
    const unsigned char* p = bytesOf(utf8);
    const std::size_t n = utf8.size();
    std::string out;
    // Enough for the whole result, since no character is longer in Windows-1252 than in UTF-8.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t ascii = skipAscii(p, i, n);
        out.append(utf8.data() + i, ascii - i);
        i = ascii;
        if (i == n)
            break;
        const Decoded d = decode(p + i, p + n);
        const int byte = d.length ? byteFor(d.cp) : -1;
        // One character without a byte refuses the whole text; no partial result or substitute is
        // returned.
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
        i += static_cast<std::size_t>(d.length);
    }
    return out;
}

std::string fromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Each byte has a character, so this direction cannot fail. 0x80 becomes U+20AC, three
        // bytes in UTF-8, so the result may outgrow the reserved size.
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, b < 0xA0 ? kHighBytes[b - 0x80] : char32_t{b});
    }
    return out;
}

std::size_t characterCount(std::string_view utf8)
{
    // A malformed byte counts as one character, as it would show as one.
    const unsigned char* p = bytesOf(utf8);
    const std::size_t n = utf8.size();
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t ascii = skipAscii(p, i, n);
        count += ascii - i;
        i = ascii;
        if (i == n)
            break;
        const Decoded d = decode(p + i, p + n);
        // A malformed sequence moves on by one byte, so each byte that cannot be decoded is
        // counted by itself.
        i += d.length ? static_cast<std::size_t>(d.length) : 1;
        ++count;
    }
    return count;
}

std::string firstForeignCharacter(std::string_view utf8)
{
    const unsigned char* p = bytesOf(utf8);
    const std::size_t n = utf8.size();
    std::size_t i = skipAscii(p, 0, n);
    while (i < n) {
        const Decoded d = decode(p + i, p + n);
        if (d.length == 0)
            return "\xEF\xBF\xBD";  // U+FFFD: the malformed bytes cannot be shown as they are
        if (byteFor(d.cp) < 0)
            return std::string(utf8.substr(i, static_cast<std::size_t>(d.length)));
        i = skipAscii(p, i + static_cast<std::size_t>(d.length), n);
    }
    return {};
}

std::string_view trimRight(std::string_view utf8)
{
    // Only the plain space is cut, not tabs or no-break spaces. The result is a view into the
    // caller's text.
    const auto last = utf8.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : utf8.substr(0, last + 1);
}

std::string_view trimBlanks(std::string_view utf8)
{
    utf8 = trimRight(utf8);
    const auto first = utf8.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : utf8.substr(first);
}

bool fitsShape(std::string_view value, std::string_view shape)
{
    if (value.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char v = value[i];
        // A shape character other than 'A' and '9' stands for a letter or a digit, not for itself:
        // "A99" takes "B07" and refuses "BB7".
        const bool fits = shape[i] == 'A' ? isAsciiLetter(v)
            : shape[i] == '9'             ? isAsciiDigit(v)
                                          : isAsciiLetter(v) || isAsciiDigit(v);
        if (!fits)
            return false;
    }
    return true;
}

std::string_view firstCharacters(std::string_view utf8, std::size_t count)
{
    std::size_t i = 0;
    while (i < utf8.size() && count > 0) {
        ++i;
        // Continuation bytes have the form 10xxxxxx and go with the byte before them, so the cut
        // does not split a character. A count beyond the text returns all of it.
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            ++i;
        --count;
    }
    return utf8.substr(0, i);
}

std::string_view foldedByte(unsigned char byte)
{
    const Fold& f = kFold[byte];
    // Points into kFold, which lasts as long as the program. The length comes from count, as the
    // bytes have no end mark.
    return {reinterpret_cast<const char*>(f.bytes), f.count};
}

int compareFolded(std::string_view a, std::string_view b)
{
    const unsigned char* pa = bytesOf(a);
    const unsigned char* pb = bytesOf(b);
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();

    // ASCII on both sides: one byte is one folded unit, so positions stay aligned.
    std::size_t i = 0;
    for (; i < common; ++i) {
        const unsigned char ca = pa[i];
        const unsigned char cb = pb[i];
        // Stops at the first position where either side is not ASCII. Everything before it folded
        // equal, so both cursors can start at the same index.
        if ((ca | cb) & 0x80)
            break;
        if (ca != cb) {
            // Only bytes that differ need folding: 'A' and 'a' both give 'a', and the loop goes
            // on.
            const auto fa = kFold[ca].bytes[0];
            const auto fb = kFold[cb].bytes[0];
            if (fa != fb)
                return fa < fb ? -1 : 1;
        }
    }
    // One text is used up and equal so far, so the shorter sorts first, whatever the longer
    // continues with.
    if (i == common)
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);

    FoldCursor ka(pa + i, pa + a.size());
    FoldCursor kb(pb + i, pb + b.size());
    for (;;) {
        // "cœur" and "coeur" part at index 1; from there both cursors yield o, e, u, r and then 0,
        // so the texts compare equal.
        const std::uint32_t wa = ka.next();
        const std::uint32_t wb = kb.next();
        // A text that ends first yields 0, below each real weight, and so sorts first.
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (wa == 0)
            return 0;
    }
}

}  // namespace nr4::text
