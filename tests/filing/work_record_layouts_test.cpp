/*
 * Checks the fixed-width record tables of the work files, and the writing and reading of single
 * fields in a record. A layout gives the record's size and its fields by one-based start and
 * length; layoutFault answers with an empty string when the fields cover the record without gap or
 * overlap. A WorkRecord made on a layout takes values through setText, setDigits and setCents,
 * which answer with a FieldFault, and gives them back through raw and number. All but the first
 * test build small layouts of their own, so they hold whatever the real tables contain.
 */
#include "filing/work_record_layouts.h"

#include <gtest/gtest.h>

#include <functional>

namespace nr4::filing {
namespace {

TEST(WorkRecordLayouts, EachTableCoversItsRecordExactly)
{
    EXPECT_EQ(layoutFault(transmitterLayout()), "");
    EXPECT_EQ(layoutFault(slipLayout()), "");
    EXPECT_EQ(layoutFault(summaryLayout()), "");
    EXPECT_EQ(layoutFault(noteLayout()), "");
    EXPECT_EQ(transmitterLayout().recordSize, 452);
    EXPECT_EQ(noteLayout().recordSize, 452);
    EXPECT_EQ(slipLayout().recordSize, 452);
    // A summary is 100 bytes longer than the other three records. Starts count from one, so a
    // group at 453 leaves exactly 452 bytes before it, the size the other records have.
    EXPECT_EQ(summaryLayout().recordSize, 552);
    // The part of a summary that goes into "NR4RCTTAX.001" ends where its extra group begins.
    EXPECT_EQ(summaryLayout().group("KESTRINGROUP").start, 453);
}

TEST(WorkRecordLayouts, TheCoverCheckFindsGapsOverlapsAndShortTables)
{
    // Each table is held against a record of five bytes. The gap leaves byte 3 uncovered (1-2,
    // then 4-5), the overlap covers byte 3 twice (1-3, then 3-5), and the short table stops at
    // byte 4.
    const WorkField gap[] = {{"A", 1, 2, FieldFormat::Text}, {"B", 4, 2, FieldFormat::Text}};
    const WorkField overlap[] = {{"A", 1, 3, FieldFormat::Text}, {"B", 3, 3, FieldFormat::Text}};
    const WorkField shortOnes[] = {{"A", 1, 4, FieldFormat::Text}};
    const WorkField whole[] = {{"A", 1, 2, FieldFormat::Text}, {"B", 3, 3, FieldFormat::Text}};
    // The group takes bytes 2 to 4, so it begins inside field A and ends inside field B. It is
    // paired with the faultless fields, so the fault can come only from the group.
    const WorkField badGroup[] = {{"G", 2, 3, FieldFormat::Text}};
    EXPECT_NE(layoutFault({"X", 5, gap, {}}), "");
    EXPECT_NE(layoutFault({"X", 5, overlap, {}}), "");
    EXPECT_NE(layoutFault({"X", 5, shortOnes, {}}), "");
    EXPECT_EQ(layoutFault({"X", 5, whole, {}}), "");
    EXPECT_NE(layoutFault({"X", 5, whole, badGroup}), "");
}

TEST(WorkRecordLayouts, ValuesAreFormattedIntoTheirFields)
{
    const WorkField text4{"T", 1, 4, FieldFormat::Text};
    const WorkField digits6{"D", 5, 6, FieldFormat::Digits};
    const WorkField cents11{"C", 11, 11, FieldFormat::Cents};
    // The three fields meet end to end: 4 + 6 + 11 bytes make the record size of 21.
    const WorkField fields[] = {text4, digits6, cents11};
    const WorkLayout layout{"X", 21, fields, {}};

    struct Case {
        const char* what;
        const WorkField* field;
        std::function<FieldFault(WorkRecord&)> set;
        FieldFault fault;
        std::string bytes;
    };
    // Text that is too long is cut, but a number that is too long is refused: 1234567 needs seven
    // digits where six fit, and 100,000,000,000 cents need twelve where eleven fit.
    const Case cases[] = {
        {"text padded", &text4, [&](WorkRecord& r) { return r.setText(text4, "AB"); }, FieldFault::None, "AB  "},
        {"text cut", &text4, [&](WorkRecord& r) { return r.setText(text4, "CANADA"); }, FieldFault::None, "CANA"},
        {"accented letter is one Windows-1252 byte", &text4, [&](WorkRecord& r) { return r.setText(text4, "Éte"); },
         FieldFault::None, "\xC9te "},
        {"controls become blanks", &text4, [&](WorkRecord& r) { return r.setText(text4, "a\tb\n"); }, FieldFault::None,
         "a b "},
        {"no Windows-1252 byte", &text4, [&](WorkRecord& r) { return r.setText(text4, "Ω"); },
         FieldFault::NotWindows1252, "    "},
        {"digits zero-filled", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, 123); }, FieldFault::None,
         "000123"},
        {"digits from text", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, std::string_view(" 42 ")); },
         FieldFault::None, "000042"},
        {"blank text is zero", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, std::string_view("   ")); },
         FieldFault::None, "000000"},
        {"leading zeros do not count", &digits6,
         [&](WorkRecord& r) { return r.setDigits(digits6, std::string_view("0000123456")); }, FieldFault::None,
         "123456"},
        {"digits too large", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, 1234567); },
         FieldFault::TooLarge, "      "},
        {"digits negative", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, -1); }, FieldFault::Negative,
         "      "},
        {"negative text", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, std::string_view("-5")); },
         FieldFault::Negative, "      "},
        {"not a number", &digits6, [&](WorkRecord& r) { return r.setDigits(digits6, std::string_view("12 45")); },
         FieldFault::NotANumber, "      "},
        {"cents", &cents11, [&](WorkRecord& r) { return r.setCents(cents11, text::Money::fromCents(123456)); },
         FieldFault::None, "00000123456"},
        {"largest stored amount fits", &cents11,
         [&](WorkRecord& r) { return r.setCents(cents11, text::Money::fromCents(99'999'999'999)); }, FieldFault::None,
         "99999999999"},
        {"amount too large", &cents11,
         [&](WorkRecord& r) { return r.setCents(cents11, text::Money::fromCents(100'000'000'000)); },
         FieldFault::TooLarge, "           "},
        {"negative amount", &cents11, [&](WorkRecord& r) { return r.setCents(cents11, text::Money::fromCents(-5)); },
         FieldFault::Negative, "           "},
    };
    for (const auto& c : cases) {
        // A new record for each case means that the blanks expected after a fault are those of an
        // untouched field, with no digits of the refused value left in it.
        WorkRecord record(layout);
        EXPECT_EQ(c.set(record), c.fault) << c.what;
        EXPECT_EQ(record.raw(*c.field), c.bytes) << c.what;
        EXPECT_EQ(record.bytes().size(), 21u) << c.what;
    }
}

TEST(WorkRecordLayouts, NumbersReadBackWithBlanksAsZero)
{
    const WorkField digits6{"D", 1, 6, FieldFormat::Digits};
    const WorkField fields[] = {digits6};
    const WorkLayout layout{"X", 6, fields, {}};
    // An empty field and an unreadable one must stay apart: six blanks read as 0, while a letter
    // or a minus sign gives nullopt, which a caller cannot take for an amount of zero.
    EXPECT_EQ(WorkRecord(layout, "000120").number(digits6), 120);
    EXPECT_EQ(WorkRecord(layout, "      ").number(digits6), 0);
    EXPECT_EQ(WorkRecord(layout, "  12  ").number(digits6), 12);
    EXPECT_EQ(WorkRecord(layout, "12A456").number(digits6), std::nullopt);
    EXPECT_EQ(WorkRecord(layout, "-00001").number(digits6), std::nullopt);
}

}  // namespace
}  // namespace nr4::filing
