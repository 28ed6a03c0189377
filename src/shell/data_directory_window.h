/*
 * Declares the two Qt windows for the data directory and the function that registers the main one.
 * Each window holds its logic object as a member, passes the typed text to it and shows the
 * outcome. The controls are plain pointers, set in the constructor and owned by Qt through their
 * parent widget.
 */
#pragma once

#include "platform/windows/toolbar_action.h"
#include "shell/data_directory.h"

#include <QDialog>
#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nr4::shell {

struct DesktopContext;
class WindowRegistry;

// CreateNewDir: one entry with the directory to create. Modal; result() is the
// directory created, or the one passed in when cancelled.
class NewDirectoryWindow : public QDialog {
public:
    NewDirectoryWindow(ui::Ui& ui, Language language, std::string passedIn, QWidget* parent = nullptr);

    // Hides the int result() of QDialog, which is not virtual: through a QDialog pointer the exit
    // code comes back, not the directory.
    const std::string& result() const { return m_result; }
    QLineEdit* entry() const { return m_entry; }
    QPushButton* doItButton() const { return m_doIt; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

private:
    void doIt();

    // Has to stay declared before m_result: members are built in this order, and the constructor
    // copies passedIn here before moving it into m_result.
    NewDirectory m_logic;
    std::string m_result;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_doIt = nullptr;
    QPushButton* m_cancel = nullptr;
};

// GetDataPath: views, picks or creates the data directory.
class DataPathWindow
    : public QWidget
    , public windows::ToolbarTarget {
public:
    explicit DataPathWindow(DesktopContext& context, QWidget* parent = nullptr);

    DataPathSession& session() { return m_session; }
    QLineEdit* entry() const { return m_entry; }
    QLabel* prompt() const { return m_prompt; }
    QComboBox* yearChoice() const { return m_year; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    bool toolbarAction(windows::ToolbarAction action) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeEntry();
    void showEntry();
    void follow(Step step);
    void closeWindow();
    void createDirectory();

    // Held by reference, so the context has to outlive the window.
    DesktopContext& m_context;
    DataPathSession m_session;
    // Set once closing is decided; closeEvent() then accepts without asking the session.
    bool m_closing = false;
    QLineEdit* m_entry = nullptr;
    QLabel* m_prompt = nullptr;
    QComboBox* m_year = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};

// "?DATAPATH": the frame's "&Datapath" command.
void registerDataDirectoryWindows(WindowRegistry& registry);

}  // namespace nr4::shell
