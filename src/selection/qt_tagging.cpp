/*
 * Makes a tagging window behave like a function call: each entry point creates its window, and
 * runWindow shows it and spins a local event loop until the window reports its end. The window's
 * finished signal carries the count and stops the loop.
 */
#include "selection/qt_tagging.h"

#include "selection/tag_payers_window.h"
#include "selection/tag_recipients_window.h"

#include <QEventLoop>

namespace nr4::selection {
namespace {

std::optional<TagOutcome> runWindow(shell::DesktopContext& ctx, TagListWindow* window)
{
    // create gives null when the window could not be opened; the job then ends like a cancelled
    // one.
    if (!window)
        return std::nullopt;
    long count = 0;
    std::vector<std::int64_t> payers;
    QEventLoop loop;
    // Connected before the window is shown. The selected payers are read inside the handler, while
    // the window and its selection still exist; for recipients the list stays empty and only the
    // count is returned.
    QObject::connect(window, &TagListWindow::finished, &loop, [&](long n) {
        count = n;
        if (n > 0 && window->selection().kind() == SelectionKind::Payers) {
            // A selection that cannot be read back (reported already) ends the job.
            if (auto selected = window->selection().selectedPayers())
                payers = std::move(selected).value();
            else
                count = 0;
        }
        loop.quit();
    });
    if (ctx.openDocument)
        ctx.openDocument(window);
    else
        window->show();
    loop.exec();
    if (count <= 0)
        return std::nullopt;
    return TagOutcome{count, std::move(payers)};
}

}  // namespace

std::optional<TagOutcome> tagPayers(shell::DesktopContext& ctx, int job, bool preselect, const ReturnFilter& filter)
{
    return runWindow(ctx, TagPayersWindow::create(ctx, job, preselect, filter.filingTaxYear, filter.dataType));
}

std::optional<TagOutcome> tagPayersIn(shell::DesktopContext& ctx, int job, bool preselect, const std::string& payerFile,
                                      const std::string& recipientFile)
{
    return runWindow(
        ctx, TagPayersWindow::create(ctx, {SelectionKind::Payers, job, preselect, {}, {}, payerFile, recipientFile}));
}

std::optional<TagOutcome> tagRecipients(shell::DesktopContext& ctx, int job)
{
    return runWindow(ctx, TagRecipientsWindow::create(ctx, job));
}

}  // namespace nr4::selection
