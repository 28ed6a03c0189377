#pragma once

#include "shell/help_viewer.h"
#include "shell/link_label_widget.h"
#include "shell/menu_commands.h"

#include <QWidget>

#include <string>

class QLineEdit;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace nr4::shell {

struct DesktopContext;
class HelpBrowser;

// The help pages built into the program, ":/help/en/" and ":/help/fr/", read
// the first time they are asked for (on the GUI thread).
const HelpSet& builtInHelpSet(Language language);

// The help viewer: a window of its own beside the frame, so that the help
// stays readable next to the form it explains. Its buttons speak the
// language of its help set.
class HelpViewerWindow : public QWidget {
public:
    explicit HelpViewerWindow(const HelpSet& set, UrlOpener opener = {}, QWidget* parent = nullptr);

    const HelpSet& helpSet() const { return m_set; }
    void showEntry(HelpEntry entry, const std::string& topic = {});
    // Follows an address as a click on it in the page would.
    void followLink(const QUrl& url);

    // The place shown now: a page name, "Index" or "Search".
    std::string place() const;
    QTextBrowser* browser() const;
    QLineEdit* searchField() const { return m_query; }

private:
    void go(const std::string& place, const std::string& query = {}, const std::string& fragment = {});
    void search();
    void placeChanged(const QUrl& url);

    const HelpSet& m_set;
    UrlOpener m_opener;
    HelpBrowser* m_browser = nullptr;
    QLineEdit* m_query = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
};

// Opens the help set named by helpFile ("NR4Help08.chm", "NR4Aide08.chm"; a
// name the program does not ship means the set of the interface language) on
// its contents, index, search page or a topic. There is one viewer per set:
// asking again brings it forward, moved to what was asked.
HelpViewerWindow* openHelp(DesktopContext& ctx, const std::string& helpFile, HelpEntry entry,
                           const std::string& topic = {});

// The frame's help opener: its help commands and the topics windows ask for.
void openHelpCommand(DesktopContext& ctx, const std::string& helpFile, CommandKind kind, const std::string& topic);

// A window's help: the topic in the help file of the interface language now.
void showHelpTopic(DesktopContext& ctx, const std::string& topic);

// Closes the viewers; the frame calls it when it closes.
void closeHelpWindows();

}  // namespace nr4::shell
