#pragma once

#include "shell/qt_desktop.h"

// The Forms menu's slips and summary: selection, printer and copies, then the
// copies printed or previewed.
namespace nr4::forms {

void registerPrintedFormsWindows(shell::WindowRegistry& registry);
void runSlips(shell::DesktopContext& ctx);
void runSummary(shell::DesktopContext& ctx);
// MailingLabelsPayer (job 110) or MailingLabelsRecipient (605, by G:RunMode).
void runLabels(shell::DesktopContext& ctx, int job);

}  // namespace nr4::forms
