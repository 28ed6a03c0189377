#pragma once

#include "selection/tag_selection.h"
#include "platform/qt/list_window.h"
#include "shell/qt_desktop.h"
#include "platform/ui/ui.h"

#include <functional>
#include <memory>

class QAction;
class QPushButton;

namespace nr4::selection {

// What TagPayers and TagRecipients share: the tag mark column, the commands
// with their context menu, the show-tagged mode, Continue and Cancel. The
// window tells its result once, when it closes: the count, or 0.
class TagListWindow : public qt::ListWindow {
    Q_OBJECT

public:
    TagSelection& selection() { return *m_selection; }
    bool busy() const { return m_busy; }

    // The commands, as the buttons and the context menu run them.
    void tagOne();
    void untagOne();
    void flipOne();
    void tagAll();
    void untagAll();
    void flipAll();
    void previousTag();
    void nextTag();
    void toggleShowTagged();
    void continueSelection();
    void cancel();

    QAction* commandAction(const char* name) const;

    // The declaration every selection list starts from: the title, the tag mark
    // column, the two tabs and Cancel. The window adds its columns.
    static qt::ListDeclaration baseDeclaration(const std::shared_ptr<TagSelection>& selection);

signals:
    void finished(long count);

protected:
    TagListWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection, qt::ListDeclaration declaration);

    // The logic of a window about to open, past its guards; nullptr when
    // refused or when the files could not be opened (the message was shown).
    static std::shared_ptr<TagSelection> prepare(shell::DesktopContext& ctx, SelectionRequest request);
    // Clears the job's tags, preselects and shows the list.
    void begin();
    // The row highlighted when the list opens, once the job's tags are cleared.
    virtual std::int64_t openingHighlight() const { return 0; }

    shell::DesktopContext& context() const { return m_ctx; }
    void closing() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCommands();
    std::int64_t highlightedId() const;
    // Runs a long command with the window held still: wait cursor, controls off.
    template <typename F> void held(F&& f);
    // A walk over many rows as a job: on a worker thread, on a twin of the
    // selection with files of its own, under a progress window with Cancel.
    ui::RunEnd inJob(const std::function<void(TagSelection&, ui::Progress&)>& walk);
    void tellCancelled(ui::RunEnd end, const WalkOutcome& outcome);
    // Prev Tag and Next Tag.
    void nearestTag(bool forward);
    void finish(long count);

    shell::DesktopContext& m_ctx;
    std::shared_ptr<TagSelection> m_selection;
    QPushButton* m_showTagged = nullptr;
    QPushButton* m_continue = nullptr;
    std::vector<QAction*> m_actions;
    bool m_busy = false;
    bool m_finished = false;
};

}  // namespace nr4::selection
