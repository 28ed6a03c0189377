#pragma once

#include "platform/settings/ini_file.h"
#include "platform/text/language.h"
#include "platform/ui/run_end.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Form alignment of the mailing labels: the shift of the print position that
// the operator finds with test prints, FnAlignment apart from its widgets, and
// the loop of test prints before the real one.
namespace nr4::forms {

// Section "Labels" of "Kestrin.ini": every label setting, both label jobs.
inline constexpr const char* labelsSection = "Labels";

// The print offsets in thousandths of an inch; positive moves right and down.
struct LabelOffsets {
    int x = 0;
    int y = 0;
    bool operator==(const LabelOffsets&) const = default;
};

inline constexpr int minOffsetX = -250;
inline constexpr int minOffsetY = -198;
inline constexpr int maxOffset = 1000;

// "LaserXpos" and "LaserYpos", each kept within its range.
LabelOffsets readLabelOffsets(const settings::IniFile& ini);
// The offsets moved by a change (thousandths), kept within -250..1000 across and -198..1000 down.
LabelOffsets shiftedOffsets(LabelOffsets offsets, int dx, int dy);

enum class AlignmentAction { Cancel, TestPrint, PrintData };

// FnAlignment's answer: the button and the two changes in thousandths of an inch.
struct AlignmentAnswer {
    AlignmentAction action = AlignmentAction::Cancel;
    int dx = 0;
    int dy = 0;
};

// The window's nine characters: "0" (test) or "1" (data), then each change as
// 1000 x inches + 3000 in four digits; "Cancel" padded to nine.
std::string alignmentAnswerText(const AlignmentAnswer& answer);
// Nothing for a text that is no answer of the three buttons.
std::optional<AlignmentAnswer> readAlignmentAnswer(std::string_view text);

// FnAlignment's logic: two changes from -1.00 to 1.00 inch, in hundredths,
// both 0.00 when it opens.
class AlignmentChoice {
public:
    explicit AlignmentChoice(Language language)
        : m_language(language)
    {
    }
    Language language() const { return m_language; }
    int horizontal() const { return m_horizontal; }  // hundredths of an inch
    int vertical() const { return m_vertical; }
    void setHorizontal(int hundredths);
    void setVertical(int hundredths);
    // The answer text of a button.
    std::string answer(AlignmentAction action) const;

private:
    Language m_language;
    int m_horizontal = 0;
    int m_vertical = 0;
};

struct AlignmentCaptions {
    std::string title, left, right, up, down, note, cancel, testPrint, printData;
};
AlignmentCaptions alignmentCaptions(Language language);

// The loop: the offsets of "Labels" plus each change; a test print, or the
// real print after storing the offsets; Cancel (or an answer of none of the
// three buttons) ends it storing nothing. print takes the offsets and whether
// it is a test, and returns how the report ended; the loop returns how the
// real print ended, or Cancelled.
struct AlignmentSteps {
    std::function<std::string()> ask;  // FnAlignment
    std::function<ui::RunEnd(LabelOffsets offsets, bool test)> print;
};
ui::RunEnd runAlignmentLoop(settings::IniFile& ini, const AlignmentSteps& steps);

}  // namespace nr4::forms
