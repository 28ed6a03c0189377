/*
 * Turns the operator's corrections of the print position into label offsets and repeats test
 * prints until the real print or a cancel. The two changes go from AlignmentChoice, in hundredths
 * of an inch, through a nine-character answer text to readAlignmentAnswer, which gives
 * thousandths. runAlignmentLoop starts from the stored offsets, adds the changes of each answer
 * and hands the sum to the print step. The new offsets are written to the settings once the
 * operator asks for the real print.
 */
#include "forms/alignment.h"

#include "shell/texts.h"

#include <algorithm>
#include <charconv>

namespace nr4::forms {
namespace {

using shell::Text;

constexpr int answerBase = 3000;
constexpr int maxChange = 100;  // hundredths: one inch either way

int clampChange(int hundredths) { return std::clamp(hundredths, -maxChange, maxChange); }

// The clamp keeps the sum within 2000 to 4000, so a change takes exactly four digits and needs no
// minus sign: -250 gives "2750", 0 gives "3000".
std::string fourDigits(int thousandths)
{
    const int value = std::clamp(thousandths, -1000, 1000) + answerBase;
    auto text = std::to_string(value);
    return std::string(4 - std::min<std::size_t>(4, text.size()), '0') + text;
}

std::optional<int> change(std::string_view digits)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "27a0"
    // is refused instead of being read as 27.
    if (ec != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value - answerBase;
}

}  // namespace

LabelOffsets readLabelOffsets(const settings::IniFile& ini)
{
    const auto x = ini.readInt(labelsSection, "LaserXpos", 0);
    const auto y = ini.readInt(labelsSection, "LaserYpos", 0);
    return {static_cast<int>(std::clamp<long>(x, minOffsetX, maxOffset)),
            static_cast<int>(std::clamp<long>(y, minOffsetY, maxOffset))};
}

// An offset of 900 moved by 250 stops at 1000, and the 150 cut off is not remembered for the next
// change.
LabelOffsets shiftedOffsets(LabelOffsets offsets, int dx, int dy)
{
    return {std::clamp(offsets.x + dx, minOffsetX, maxOffset), std::clamp(offsets.y + dy, minOffsetY, maxOffset)};
}

std::string alignmentAnswerText(const AlignmentAnswer& answer)
{
    if (answer.action == AlignmentAction::Cancel)
        return "Cancel   ";
    return std::string(answer.action == AlignmentAction::TestPrint ? "0" : "1") + fourDigits(answer.dx)
        + fourDigits(answer.dy);
}

std::optional<AlignmentAnswer> readAlignmentAnswer(std::string_view text)
{
    if (text.substr(0, 6) == "Cancel")
        return AlignmentAnswer{};
    if (text.size() != 9 || (text[0] != '0' && text[0] != '1'))
        return std::nullopt;
    const auto dx = change(text.substr(1, 4));
    const auto dy = change(text.substr(5, 4));
    if (!dx || !dy)
        return std::nullopt;
    return AlignmentAnswer{text[0] == '0' ? AlignmentAction::TestPrint : AlignmentAction::PrintData, *dx, *dy};
}

void AlignmentChoice::setHorizontal(int hundredths) { m_horizontal = clampChange(hundredths); }
void AlignmentChoice::setVertical(int hundredths) { m_vertical = clampChange(hundredths); }

std::string AlignmentChoice::answer(AlignmentAction action) const
{
    // 25 and -10 with TestPrint become 250 and -100, so the text is "032502900".
    return alignmentAnswerText({action, m_horizontal * 10, m_vertical * 10});
}

AlignmentCaptions alignmentCaptions(Language l)
{
    auto t = [l](const char* en, const char* fr) { return Text{en, fr}.in(l); };
    AlignmentCaptions c;
    c.title = t("Alignment - Change in Inches", "Alignement - Modification en pouces");
    c.left = t("Left", "Gauche");
    c.right = t("Right (+)", "Droite (+)");
    c.up = t("Up", "En haut");
    c.down = t("Down (+)", "En bas (+)");
    c.note = t("Do not use cumulative values", "Ne pas utiliser des valeurs cumulatives");
    c.cancel = t("&Cancel", "&Annuler");
    c.testPrint = t("Print &Xs && 9s", "Imprimer des &X et des 9");
    c.printData = t("Print &Data", "Imprimer &données");
    return c;
}

ui::RunEnd runAlignmentLoop(settings::IniFile& ini, const AlignmentSteps& steps)
{
    auto offsets = readLabelOffsets(ini);
    for (;;) {
        const auto answer = readAlignmentAnswer(steps.ask ? steps.ask() : std::string());
        // A window closed by Escape or its close box is a Cancel.
        if (!answer || answer->action == AlignmentAction::Cancel)
            return ui::RunEnd::Cancelled;
        // Changes add up over the rounds: from 100, a test with 50 and a print with 20 end at 170.
        // The operator therefore enters just what is still wrong after the last test.
        offsets = shiftedOffsets(offsets, answer->dx, answer->dy);
        if (answer->action == AlignmentAction::PrintData)
            break;
        steps.print(offsets, true);
    }
    // Written before the real print, so how that print ends has no influence on them.
    ini.write(labelsSection, "LaserXpos", std::to_string(offsets.x));
    ini.write(labelsSection, "LaserYpos", std::to_string(offsets.y));
    return steps.print(offsets, false);
}

}  // namespace nr4::forms
