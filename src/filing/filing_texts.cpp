/*
 * Builds the labels that messages use for payers and recipients, shows the return's notices and
 * drives a step's progress window. The two label functions differ only in the fields they hand to
 * labelOf.
 */
#include "filing/filing_texts.h"

#include "platform/text/windows1252.h"
#include "store/recipient_file.h"
#include "store/payer_file.h"

#include <algorithm>

namespace nr4::filing {
namespace {

std::string labelOf(const records::Record& r, records::FieldRef nameField, records::FieldRef userIdField)
{
    std::string name(text::trimRight(r.text(nameField)));
    const std::string id(text::trimRight(r.text(userIdField)));
    // A record without a name is still told apart by its row id: row 12 gives "#12", or "#12 (AB)"
    // when its user identifier is AB.
    if (name.empty())
        name = "#" + std::to_string(r.number(r.def().rowIdField()));
    return id.empty() ? name : name + " (" + id + ")";
}

}  // namespace

std::string payerLabel(const records::Record& payer)
{
    return labelOf(payer, store::pyr("SLIPNAME_01"), store::pyr("USER_ID"));
}
std::string recipientLabel(const records::Record& recipient)
{
    return labelOf(recipient, store::emp("NAME_01"), store::emp("USER_ID"));
}

void showNotice(ui::Ui& ui, Language language, const shell::Text& text, const text::Placeholders& values)
{
    ui.show(ui::notice(returnTitle.in(language), text::replacePlaceholders(text.in(language), values),
                       ui::Beep::Exclamation));
}

StepProgress::StepProgress(ui::Ui& ui, Language language)
    : m_progress(ui.progress(progressTitle.in(language)))
{
    update(0, 0);
}

// The bar moves on every call, the text only on a new whole percentage: 5 of 8 shows 62. A total
// of 0 counts as 0 percent, and more done than the total stays at 100.
void StepProgress::update(long long done, long long total)
{
    if (!m_progress)
        return;
    m_progress->setProgress(done, total);
    const int percent = total > 0 ? static_cast<int>(std::min<long long>(100, done * 100 / total)) : 0;
    if (percent != m_percent) {
        m_percent = percent;
        // The shared report text, English in both languages.
        m_progress->setText(std::to_string(percent) + "% Completed");
    }
}

}  // namespace nr4::filing
