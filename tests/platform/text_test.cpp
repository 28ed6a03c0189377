/*
 * Pins down how text, numbers and dates cross between the outside form, mostly UTF-8, and the
 * compact form the program keeps: Windows-1252 bytes, scaled integers and yyyymmdd numbers. Most
 * tests walk a table of inputs and expected results and stream the input into the failure text, so
 * a new rule is usually one more row. Fixed tables give the exact mapping, while round trips and
 * the triple loop over the comparison keys check properties that single rows would miss. The tests
 * share no state and can run in any order.
 */
#include "platform/text/date.h"
#include "platform/text/decimal.h"
#include "platform/text/placeholders.h"
#include "platform/text/utf8.h"
#include "platform/text/windows1252.h"
#include "platform/ui/console_ui.h"
#include "platform/ui/message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace nr4::text {
namespace {

// ---------------------------------------------------------------- Windows-1252

// Echoed input never reaches a message with a control character or a byte
// that is not text; everything else stays as it was.
TEST(VisibleText, ControlCharactersAndStrayBytesAreEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Sm\r\nith", "Sm\\r\\nith"},
        {"A\tB", "A\\tB"},
        {"Rue\x1B[2J du Port", "Rue\\x1B[2J du Port"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7F", "del\\x7F"},
        {"next\xC2\x85line", "next\\u0085line"},
        {"M\xFCnchen", "M\\xFCnchen"},
        {"Zo\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \\ok", "Zo\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \\ok"},
        {"\xC3", "\\xC3"},
    };
    for (const auto& [in, shown] : cases)
        EXPECT_EQ(visibleText(in), shown) << in;
    // A message filled with such a value, on the command line.
    EXPECT_EQ(ui::messageLine(ui::notice("Not Found", "Payer Sm\r\nith\x1B[2J|not found.")),
              "Not Found: Payer Sm\\r\\nith\\x1B[2J not found.");
}

// Needs a one-to-one mapping over all 256 values, including the zero byte and the five that
// Windows-1252 leaves unassigned. If two bytes shared a character, one of them would come back
// changed.
TEST(Windows1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        // Built by count, so byte 0 gives a string of length 1 and not an empty one.
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = fromWindows1252(one);
        EXPECT_TRUE(isWindows1252(utf8)) << "byte " << b;
        EXPECT_EQ(characterCount(utf8), 1u) << "byte " << b;
        EXPECT_EQ(toWindows1252(utf8), one) << "byte " << b;
        // Byte b ends up at index b, so the string opens with 128 ASCII bytes, sixteen full words,
        // before its first non-ASCII one.
        all += one;
    }
    // The whole set at once also crosses the eight-byte ASCII fast path.
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
    // Characters are counted, not bytes: the upper 128 values take two or three UTF-8 bytes each.
    EXPECT_EQ(characterCount(fromWindows1252(all)), 256u);
}

// A round trip alone would still pass if two entries were swapped in both directions, so fixed
// pairs are compared here as well.
TEST(Windows1252, BytesMapToTheirCharacters)
{
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // From 0xA0 up the code point equals the byte, as 0xE9 is U+00E9. Below that, 0x80 to 0x9F
    // hold characters from elsewhere in Unicode, such as 0x80 for U+20AC. The unassigned bytes
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D take the C1 control of the same number: 0x81 becomes U+0081,
    // encoded C2 81.
    const Case cases[] = {
        {0x41, "A"},        {0x80, "\u20AC"},   {0x81, "\xC2\x81"}, {0x8A, "\u0160"}, {0x8C, "\u0152"},
        {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"}, {0x92, "\u2019"}, {0x96, "\u2013"},
        {0x99, "\u2122"},   {0x9C, "\u0153"},   {0x9D, "\xC2\x9D"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"},
        {0xE9, "\u00E9"},   {0xFF, "\u00FF"},
    };
    for (const auto& c : cases) {
        // The cast to int makes a failure print the byte as a number instead of a raw character.
        EXPECT_EQ(fromWindows1252(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
        EXPECT_EQ(toWindows1252(c.utf8), std::string(1, static_cast<char>(c.byte))) << int(c.byte);
    }
}

TEST(Windows1252, AcceptsWhatHasAByte)
{
    // Empty text is acceptable and converts to an empty string, which is different from the
    // missing value that signals refusal. The last row passes its length, 3 + 1 + 4 = 8, to keep
    // what follows the zero byte.
    const std::vector<std::string> accepted = {
        "",
        "plain ASCII text that is longer than one eight-byte word",
        "\u20AC 12",
        "\u0153uvre \u0152UVRE",
        "Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e, \u00C7a \u00E0 l\u2019\u0178",
        "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",  // the unassigned bytes' C1 controls
        std::string("nul\0byte", 8),
    };
    for (const std::string& text : accepted) {
        EXPECT_TRUE(isWindows1252(text)) << text;
        EXPECT_TRUE(toWindows1252(text).has_value()) << text;
        // An empty result means that nothing foreign was found.
        EXPECT_EQ(firstForeignCharacter(text), "") << text;
    }
    EXPECT_EQ(toWindows1252("\u0153 \u20AC"), "\x9C \x80");
}

TEST(Windows1252, RefusesCharactersWithoutAByteAndMalformedText)
{
    struct Case {
        const char* what;
        std::string text;
        // What firstForeignCharacter must return: the character itself when it is well formed, or
        // U+FFFD when the bytes do not decode.
        std::string foreign;
    };
    const std::string replacement = "\uFFFD";
    // U+0080 and U+0092 are refused although U+0081 is accepted, because bytes 0x80 and 0x92
    // already stand for the euro and a quote; taking the controls too would give two characters
    // one byte. The overlong rows are longer spellings of a shorter code, as C0 AF would decode to
    // 0x2F, the slash. ED A0 80 would be U+D800, a surrogate, and F4 90 80 80 would be U+110000,
    // one past the last code point.
    const std::vector<Case> cases = {
        {"omega", "\u03A9", "\u03A9"},
        {"emoji", "\U0001F600", "\U0001F600"},
        {"CJK", "\u4E2D", "\u4E2D"},
        {"A macron", "\u0100", "\u0100"},
        {"C1 control whose byte is the euro", "\xC2\x80", "\xC2\x80"},
        {"C1 control whose byte is a quote", "\xC2\x92", "\xC2\x92"},
        {"truncated two-byte", "\xC3", replacement},
        {"truncated euro", "\xE2\x82", replacement},
        {"truncated emoji", "\xF0\x9F\x98", replacement},
        {"stray continuation", "\x80", replacement},
        {"invalid byte", "\xFF", replacement},
        {"overlong slash", "\xC0\xAF", replacement},
        {"overlong three-byte", "\xE0\x80\xAF", replacement},
        {"overlong four-byte", "\xF0\x80\x80\xAF", replacement},
        {"surrogate", "\xED\xA0\x80", replacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", replacement},
        {"lead byte then ASCII", "\xC3(", replacement},
    };
    for (const auto& c : cases) {
        // Alone, at the start of an eight-byte word, and after other non-ASCII text.
        for (const std::string& text :
             {c.text, "01234567" + c.text + "01234567", "long ASCII prefix \u00E9 " + c.text + " tail"}) {
            // The placements also change how a truncated sequence ends: alone it runs into the end
            // of the text, in the second it is followed by the digit 0, and in the third by a
            // space. The three functions must agree in each case.
            EXPECT_FALSE(isWindows1252(text)) << c.what;
            EXPECT_FALSE(toWindows1252(text).has_value()) << c.what;
            EXPECT_EQ(firstForeignCharacter(text), c.foreign) << c.what;
        }
    }
}

TEST(Windows1252, FirstForeignCharacterIsTheFirstOne)
{
    // The é is passed over because it has a byte, and the search stops at the omega without
    // reaching the later character.
    EXPECT_EQ(firstForeignCharacter("Caf\u00E9 \u03A9 et \u4E2D"), "\u03A9");
    EXPECT_EQ(firstForeignCharacter("0123456789\u4E2D\u03A9"), "\u4E2D");
}

TEST(Windows1252, CharacterCount)
{
    struct Case {
        const char* text;
        std::size_t count;
    };
    // The mixed row takes 1 + 2 + 3 + 4 = 10 bytes but counts as 4. The last one has sixteen ASCII
    // characters, two whole words, followed by a two-byte one, giving 17.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\u00E9", 1},
        {"\u20AC", 1},
        {"\U0001F600", 1},
        {"a\u00E9\u20AC\U0001F600", 4},
        {"0123456789abcdef\u00E9", 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
}

// Only the space character is cut: a trailing tab stays, and so do leading and inner spaces. Text
// made up of spaces becomes empty.
TEST(Windows1252, TrimRightRemovesTrailingSpacesOnly)
{
    EXPECT_EQ(trimRight("ab  "), "ab");
    EXPECT_EQ(trimRight("   "), "");
    EXPECT_EQ(trimRight(""), "");
    EXPECT_EQ(trimRight("  a b"), "  a b");
    EXPECT_EQ(trimRight("a\t"), "a\t");
    EXPECT_EQ(trimRight("\u00E9 "), "\u00E9");
}

// ---------------------------------------------------------------- compareFolded

TEST(CompareFolded, CaseAndAccentsAreIgnored)
{
    // Folding drops case and accents, and a ligature or sharp s expands to two letters, so strings
    // of different lengths can be equal: "straße" and "STRASSE" both become "strasse". Thorn loses
    // only its case. Characters that do not fold, and malformed bytes, still equal themselves.
    const std::pair<const char*, const char*> equal[] = {
        {"", ""},
        {"ABC", "abc"},
        {"\u00C9mile", "emile"},
        {"Zo\u00E9", "zoe"},
        {"\u00E0\u00E2\u00E4\u00C0\u00C1\u00C5", "aaaaaa"},
        {"\u00E8\u00EA\u00EB\u00C9", "EEEE"},
        {"\u00EE\u00EF\u00F4\u00F6\u00F9\u00FB\u00FC", "iioouuu"},
        {"\u00E7\u00C7\u00F1\u00D1", "ccnn"},
        {"\u00FD\u00DD\u00FF\u0178", "yyyy"},
        {"\u0160\u00E1rka", "sarka"},
        {"\u017D\u017E", "zz"},
        {"\u00DE\u00FE", "\u00FE\u00DE"},
        {"\u0152UVRE", "oeuvre"},
        {"\u0153", "OE"},
        {"\u00C6sop", "aesop"},
        {"stra\u00DFe", "STRASSE"},
        {"abcdefgh\u00E9ijk", "ABCDEFGHEIJK"},
        {"\u03A9", "\u03A9"},
        {"\xFF\xFE", "\xFF\xFE"},
    };
    // Both argument orders are tried because an expansion may occur on either side.
    for (const auto& [a, b] : equal) {
        EXPECT_EQ(compareFolded(a, b), 0) << a << " vs " << b;
        EXPECT_EQ(compareFolded(b, a), 0) << b << " vs " << a;
    }
}

// Folded text is compared position by position, so "æx" against "aey" is "aex" against "aey" and x
// decides. Characters with a Windows-1252 byte come before those without one, whatever their code
// points: the euro, U+20AC, precedes U+0100, and thorn precedes U+0080. An earlier difference
// outranks a malformed byte, so "abc" stays below "abd" followed by FF.
TEST(CompareFolded, Ordering)
{
    // Each pair is strictly ordered first < second.
    const std::pair<const char*, const char*> less[] = {
        {"a", "B"},
        {"B", "c"},
        {"abc", "abcd"},
        {"", "a"},
        {"Zo\u00E9", "zoes"},
        {"\u00E9", "f"},
        {"d", "\u00C9"},
        {"\u00FF", "z"},
        {"\u00E6x", "aey"},  // the expansion keeps its place in the sequence
        {"aex", "\u00E6y"},
        {"\u00DF", "st"},
        {"z", "\u03A9"},  // outside Windows-1252 after every folded character
        {"\u20AC", "\u0100"},
        {"\u00FE", "\xC2\x80"},
        {"\u03A9", "\u4E2D"},  // then by code point
        {"\u4E2D", "\U0001F600"},
        {"\U0001F600", "\xC3"},  // malformed bytes last, by byte
        {"a\xFE", "a\xFF"},
        {"abc", "abd\xFF"},
    };
    for (const auto& [a, b] : less) {
        EXPECT_EQ(compareFolded(a, b), -1) << a << " < " << b;
        EXPECT_EQ(compareFolded(b, a), 1) << b << " > " << a;
    }
}

// Sorting and ordered containers rely on these properties. The keys deliberately include groups
// that compare equal, such as "ae", "æ" and "Æ", along with prefixes, characters outside
// Windows-1252 and malformed bytes. With 45 keys the innermost body is reached 45 × 45 × 45 =
// 91,125 times, so each added key costs noticeably more.
TEST(CompareFolded, IsAStrictWeakOrder)
{
    const std::vector<std::string> keys = {
        "",       " ",      "a",      "A",       "\u00E0",     "ab",     "AB",     "a b",        "ae",
        "\u00E6", "\u00C6", "aef",    "\u00E6f", "b",          "e",      "\u00E9", "\u00C9",     "ef",
        "oe",     "\u0153", "OE",     "\u0152",  "o",          "oz",     "s",      "ss",         "\u00DF",
        "st",     "y",      "\u0178", "\u00FF",  "z",          "\u00FE", "\u20AC", "~",          "\u03A9",
        "\u4E2D", "\xC3",   "\xFF",   "a\xC3",   "\u00E9\xC3", "0",      "9",      "abcdefghij", "ABCDEFGHI\u00C9",
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& x : keys) {
        EXPECT_EQ(compareFolded(x, x), 0) << x;
        for (const auto& y : keys) {
            const int xy = compareFolded(x, y);
            // ASSERT leaves the test at the first failure; EXPECT could print thousands of
            // messages for a single broken rule.
            ASSERT_TRUE(xy == -1 || xy == 0 || xy == 1) << x << " vs " << y;
            // Swapping the arguments must flip the sign, and equality must hold both ways.
            ASSERT_EQ(xy, -sign(compareFolded(y, x))) << x << " vs " << y;
            for (const auto& z : keys) {
                const int yz = compareFolded(y, z);
                // Transitivity of both < and equivalence, and their mixes.
                if (xy <= 0 && yz <= 0) {
                    // One strict step makes the whole chain strict: "a" equals "A" and "A" is
                    // below "ab", so "a" must be below "ab". Two equal steps must give equality.
                    // Chains that go downwards need no branch, since the loops also visit the same
                    // keys in reverse order.
                    const int expected = (xy < 0 || yz < 0) ? -1 : 0;
                    ASSERT_EQ(compareFolded(x, z), expected) << x << " / " << y << " / " << z;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- decimals

struct ParseCase {
    const char* text;
    // Total digits allowed, counting the decimal places. With 11 and 2, nine digits remain before
    // the decimal mark, so 999999999.99 fits and 1000000000.00 does not.
    int precision;
    int scale;
    // True selects the French form: the comma is the decimal mark and a space, plain or no-break,
    // separates groups.
    bool comma;
    DecimalError error;
    // The value times ten to the power of scale: 1234.56 at scale 2 is 123456.
    std::int64_t units;
};

TEST(Decimal, Parse)
{
    using E = DecimalError;
    // A group separator must stand between two digits, but the group size is not checked: English
    // "1,23.4" is 123.40, and "12,5" is 125.00 where French reads 12.50. Nothing is rounded:
    // surplus decimals pass only if they are zeros, so "1.230" gives 123 and "1.235" is an error.
    // Leading zeros do not use up precision. Nineteen nines would exceed a 64-bit integer and must
    // be reported as too many digits, not wrap around.
    const ParseCase cases[] = {
        // English
        {"1234.56", 11, 2, false, E::None, 123456},
        {"-12", 11, 2, false, E::None, -1200},
        {"+7", 11, 2, false, E::None, 700},
        {" 7 ", 11, 2, false, E::None, 700},
        {"\t7\t", 11, 2, false, E::None, 700},
        {"1,234.5", 11, 2, false, E::None, 123450},
        {"1,234,567", 11, 0, false, E::None, 1234567},
        {"1,23.4", 11, 2, false, E::None, 12340},
        {"0.05", 11, 2, false, E::None, 5},
        {"-0.05", 11, 2, false, E::None, -5},
        {".5", 11, 2, false, E::None, 50},
        {"12.", 11, 2, false, E::None, 1200},
        {"-0.00", 11, 2, false, E::None, 0},
        {"1.230", 11, 2, false, E::None, 123},
        {"1.2300000000000000000000", 11, 2, false, E::None, 123},
        {"000000000000001.00", 11, 2, false, E::None, 100},
        {"999999999.99", 11, 2, false, E::None, 99999999999},
        {"-999999999.99", 11, 2, false, E::None, -99999999999},
        {"999999999999999999", 18, 0, false, E::None, 999999999999999999},
        {"42", 30, 2, false, E::None, 4200},
        {"", 11, 2, false, E::Empty, 0},
        {"   ", 11, 2, false, E::Empty, 0},
        {"1.235", 11, 2, false, E::TooManyDecimals, 0},
        {"1.5", 11, 0, false, E::TooManyDecimals, 0},
        {"1000000000.00", 11, 2, false, E::TooManyDigits, 0},
        {"1234", 5, 2, false, E::TooManyDigits, 0},
        {"9999999999999999999", 18, 0, false, E::TooManyDigits, 0},
        {"99999999999999999999999999", 18, 2, false, E::TooManyDigits, 0},
        {"-", 11, 2, false, E::NotANumber, 0},
        {".", 11, 2, false, E::NotANumber, 0},
        {"abc", 11, 2, false, E::NotANumber, 0},
        {"1.2,3", 11, 2, false, E::NotANumber, 0},
        {"1.2.3", 11, 2, false, E::NotANumber, 0},
        {",123", 11, 2, false, E::NotANumber, 0},
        {"123,", 11, 2, false, E::NotANumber, 0},
        {"1,,234", 11, 2, false, E::NotANumber, 0},
        {"1,.5", 11, 2, false, E::NotANumber, 0},
        {"-,5", 11, 2, false, E::NotANumber, 0},
        {"1 234", 11, 2, false, E::NotANumber, 0},
        {"1e5", 11, 2, false, E::NotANumber, 0},
        {"--1", 11, 2, false, E::NotANumber, 0},
        {"- 1", 11, 2, false, E::NotANumber, 0},
        {"1-", 11, 2, false, E::NotANumber, 0},
        {"12,5", 11, 2, false, E::None, 12500},  // a comma is only ever a separator in English
        // French
        {"1 234,56", 11, 2, true, E::None, 123456},
        {"1\u00A0234,56", 11, 2, true, E::None, 123456},
        {"1\u202F234\u202F567,5", 11, 2, true, E::None, 123456750},
        {"1234,56", 11, 2, true, E::None, 123456},
        {"-12,5", 11, 2, true, E::None, -1250},
        {"\u00A05\u00A0", 11, 2, true, E::None, 500},
        {",5", 11, 2, true, E::None, 50},
        {"1,230", 11, 2, true, E::None, 123},
        {"12,345", 11, 2, true, E::TooManyDecimals, 0},
        {"1 000 000 000,00", 11, 2, true, E::TooManyDigits, 0},
        {"1.234,56", 11, 2, true, E::NotANumber, 0},
        {"1234.56", 11, 2, true, E::NotANumber, 0},
        {"1  234", 11, 2, true, E::NotANumber, 0},
        {"1 234,5 6", 11, 2, true, E::NotANumber, 0},
        {"1,2,3", 11, 2, true, E::NotANumber, 0},
        {"", 11, 2, true, E::Empty, 0},
    };
    for (const auto& c : cases) {
        const DecimalParse p = parseDecimal(c.text, c.precision, c.scale, c.comma);
        // The form is named because the same text can have two outcomes: "1234.56" parses in
        // English and is not a number in French.
        EXPECT_EQ(p.error, c.error) << '"' << c.text << '"' << (c.comma ? " (French)" : "");
        EXPECT_EQ(p.ok(), c.error == DecimalError::None) << c.text;
        if (c.error == DecimalError::None) {
            // Compared only on success; the zeros in the error rows are placeholders, not a
            // promise about units after a failure.
            EXPECT_EQ(p.units, c.units) << '"' << c.text << '"';
        }
    }
}

TEST(Decimal, Format)
{
    struct Case {
        std::int64_t units;
        int scale;
        bool grouped;
        Language language;
        const char* text;
    };
    // Small values are padded so that a digit precedes the mark: 5 at scale 2 is "0.05" and 7 at
    // scale 4 is "0.0007". Scale 0 writes no mark, and no separator follows the sign in "-123".
    // The smallest 64-bit value is included because its magnitude, 9,223,372,036,854,775,808, is
    // one more than the type can hold as a positive number.
    const Case cases[] = {
        {123456, 2, true, Language::English, "1,234.56"},
        {-123456, 2, true, Language::English, "-1,234.56"},
        {123456, 2, false, Language::English, "1234.56"},
        {123456, 2, true, Language::French, "1\u00A0234,56"},
        {-123456, 2, false, Language::French, "-1234,56"},
        {5, 2, true, Language::English, "0.05"},
        {-5, 2, true, Language::English, "-0.05"},
        {0, 2, true, Language::English, "0.00"},
        {0, 0, true, Language::English, "0"},
        {99999, 2, true, Language::English, "999.99"},
        {100000, 2, true, Language::English, "1,000.00"},
        {1234567, 0, true, Language::English, "1,234,567"},
        {1234567, 0, true, Language::French, "1\u00A0234\u00A0567"},
        {-123, 0, true, Language::English, "-123"},
        {7, 4, true, Language::English, "0.0007"},
        {std::numeric_limits<std::int64_t>::min(), 0, true, Language::English, "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::max(), 2, false, Language::English, "92233720368547758.07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDecimal(c.units, c.scale, c.grouped, c.language), c.text) << c.units;
}

TEST(Decimal, FormattedTextParsesBack)
{
    const std::int64_t values[] = {0, 1, -1, 99, 100, 123456, -123456, 99999999999, -100000000000};
    for (const std::int64_t v : values) {
        for (const Language language : {Language::English, Language::French}) {
            for (const bool grouped : {false, true}) {
                const std::string text = formatDecimal(v, 2, grouped, language);
                // The comma flag has to follow the language used for formatting. Precision is 18
                // because the last value, -1000000000.00, has twelve digits and would be refused
                // at 11.
                const DecimalParse p = parseDecimal(text, 18, 2, language == Language::French);
                EXPECT_TRUE(p.ok()) << text;
                EXPECT_EQ(p.units, v) << text;
            }
        }
    }
}

TEST(Decimal, FitsDecimal)
{
    EXPECT_TRUE(fitsDecimal(99999999999, 11));
    EXPECT_TRUE(fitsDecimal(-99999999999, 11));
    // The limit is ten to the power of precision, exclusive, on both sides of zero: eleven nines
    // fit in 11 digits and the next integer does not.
    EXPECT_FALSE(fitsDecimal(100000000000, 11));
    EXPECT_FALSE(fitsDecimal(-100000000000, 11));
    EXPECT_TRUE(fitsDecimal(0, 1));
    EXPECT_FALSE(fitsDecimal(std::numeric_limits<std::int64_t>::min(), 18));
    EXPECT_FALSE(fitsDecimal(std::numeric_limits<std::int64_t>::max(), 18));
    // Any 64-bit value has at most 19 digits, so at this precision even the smallest one fits.
    EXPECT_TRUE(fitsDecimal(std::numeric_limits<std::int64_t>::min(), 19));
}

TEST(Money, ParseAndFormat)
{
    EXPECT_EQ(Money::parse("1,234.56"), Money::fromCents(123456));
    // The third argument selects the French form, so this is 12.50; read as English it would be
    // 125.00.
    EXPECT_EQ(Money::parse("12,5", 11, true), Money::fromCents(1250));
    EXPECT_EQ(Money::parse("999999999.99"), Money::fromCents(99999999999));
    // Two decimals are counted even when none are typed, so this amount needs 12 digits. It fails
    // at the default precision and passes on the next line, which asks for 12.
    EXPECT_FALSE(Money::parse("1000000000"));
    EXPECT_TRUE(Money::parse("1000000000", 12));
    EXPECT_FALSE(Money::parse("1.005"));
    // A blank amount gives no value, not zero, unlike a blank date, which parseDate turns into 0.
    EXPECT_FALSE(Money::parse(""));
    EXPECT_FALSE(Money::parse("abc"));
    EXPECT_EQ(Money::fromCents(-123456).format(), "-1,234.56");
    EXPECT_EQ(Money::fromCents(123456).format(true, Language::French), "1\u00A0234,56");
}

// ---------------------------------------------------------------- dates

TEST(Date, Validity)
{
    struct Case {
        long date;
        bool valid;
    };
    // Zero is valid and stands for a blank date. The accepted years run from 1801 to 9999, so 123,
    // which would be day 23 of month 1 in year 0, is refused. 1900 is no leap year because it
    // divides by 100 but not by 400, while 2000 divides by both.
    const Case cases[] = {
        {0, true},          {20161231, true},  {20160229, true},   {20000229, true},  {19000229, false},
        {20170229, false},  {20160230, false}, {20161301, false},  {20160001, false}, {20160100, false},
        {20160431, false},  {20160430, true},  {18010101, true},   {18001231, false}, {99991231, true},
        {100000101, false}, {123, false},      {-20160101, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidDate(c.date), c.valid) << c.date;
}

TEST(Date, MakeAndFormat)
{
    // The parts are packed as 2016 × 10000 + 2 × 100 + 29 = 20160229.
    EXPECT_EQ(makeDate(2016, 2, 29), 20160229);
    EXPECT_EQ(makeDate(2015, 2, 29), std::nullopt);
    EXPECT_EQ(makeDate(1800, 12, 31), std::nullopt);
    EXPECT_EQ(makeDate(10000, 1, 1), std::nullopt);
    EXPECT_EQ(makeDate(2016, 0, 1), std::nullopt);
    EXPECT_EQ(formatIsoDate(20161231), "2016-12-31");
    EXPECT_EQ(formatIsoDate(18010102), "1801-01-02");
    // The blank date is shown as empty text, which parseDate reads back as 0.
    EXPECT_EQ(formatIsoDate(0), "");
}

TEST(Date, Parse)
{
    struct Case {
        const char* text;
        // Separates two outcomes: 0 for blank text and nullopt for text that is not a date.
        std::optional<long> date;
    };
    // Outer spaces are ignored, but the fields have fixed widths of 4, 2 and 2, and the separators
    // must be absent or both the same, either a hyphen or a slash. "+2016123" has eight characters
    // yet fails because a sign is not a digit. "00000000" is refused even though the number 0 is
    // valid: only blank text may mean no date.
    const Case cases[] = {
        {"2016-12-31", 20161231},
        {"20161231", 20161231},
        {"2016/12/31", 20161231},
        {" 2016-02-29 ", 20160229},
        {"", 0},
        {"   ", 0},
        {"2016-02-30", std::nullopt},
        {"20161301", std::nullopt},
        {"2016-12/31", std::nullopt},
        {"2016-1-31", std::nullopt},
        {"16-12-31", std::nullopt},
        {"2016123", std::nullopt},
        {"abcdefgh", std::nullopt},
        {"2016-12-3x", std::nullopt},
        {"00000000", std::nullopt},
        {"2016.12.31", std::nullopt},
        {"+2016123", std::nullopt},
        {"2016-12-31x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDate(c.text), c.date) << '"' << c.text << '"';
}

// ---------------------------------------------------------------- placeholders

TEST(Placeholders, Replace)
{
    // "File" is a prefix of "FileError" and is listed first, so replacement by list order would
    // give a wrong result. The third value contains placeholder text itself.
    const Placeholders values = {
        {"File", "NR4P160.TPS"},
        {"FileError", "disk full"},
        {"Name", "x%FileError%File"},
    };
    struct Case {
        const char* text;
        const char* result;
    };
    // The longest matching name wins: "%FileErrors" uses FileError and keeps the s, while
    // "%FileErro" can only match File and keeps "Erro". Names are case-sensitive, and an unknown
    // one stays as written. A doubled percent sign is not an escape: in "%%File" the first sign is
    // kept and the second starts the placeholder.
    const Case cases[] = {
        {"%File: %FileError", "NR4P160.TPS: disk full"},
        {"%FileErrors", "disk fulls"},
        {"%FileErro", "NR4P160.TPSErro"},
        {"%File%File", "NR4P160.TPSNR4P160.TPS"},
        {"[%Name]", "[x%FileError%File]"},  // a value is never scanned again
        {"%Unknown and %file stay", "%Unknown and %file stay"},
        {"100% sure, %%File", "100% sure, %NR4P160.TPS"},
        {"ends with %", "ends with %"},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replacePlaceholders(c.text, values), c.result) << c.text;
    // With no values to insert, the text comes back unchanged.
    EXPECT_EQ(replacePlaceholders("%File", {}), "%File");
}

}  // namespace
TEST(Date, TimeOfDayIsHoursMinutesAndSecondsOfTwoDigits)
{
    // 50709 is 14 × 3600 + 5 × 60 + 9, and 86399 is the last second of a day.
    const std::pair<long, const char*> cases[] = {{0, "00:00:00"}, {50709, "14:05:09"}, {86399, "23:59:59"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(timeOfDayText(seconds), text) << seconds;
    // This reads the clock, so only the range can be checked: 0 up to, but not including, 86400.
    const long now = secondsSinceMidnight();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 86400);
}

}  // namespace nr4::text
