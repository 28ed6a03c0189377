#pragma once

#include "maintenance/preferences.h"
#include "platform/windows/toolbar_action.h"
#include "platform/windows/window_services.h"
#include "shell/qt_desktop.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace nr4::store {
class FileSet;
}
namespace nr4::qt {
class LookupEntryWidget;
}

namespace nr4::maintenance {

// Preferences: the default province, the green-bar and preview choices and
// the folder of the tax authority's schema packages.
class PreferencesWindow
    : public QWidget
    , public windows::ToolbarTarget {
    Q_OBJECT

public:
    // Opens the window on its own Lookup file; a missing lookup file is
    // reported and the window opens all the same.
    static PreferencesWindow* create(shell::DesktopContext& ctx);

    PreferencesWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files);
    ~PreferencesWindow() override;

    qt::LookupEntryWidget* province() const { return m_province; }
    QCheckBox* greenBar() const { return m_greenBar; }
    QCheckBox* previewForms() const { return m_previewForms; }
    QCheckBox* previewReports() const { return m_previewReports; }
    QLineEdit* schemaFolder() const { return m_schemaFolder; }
    QPushButton* schemaFolderButton() const { return m_schemaBrowse; }
    QPushButton* closeButton() const { return m_close; }

    // "Close": false when the province is refused and the window stays open.
    bool closePreferences();

    bool toolbarAction(windows::ToolbarAction action) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void help();
    // The window's rows and groups, top to bottom.
    QHBoxLayout* buildProvince(Language l);
    QGroupBox* buildGreenBar(Language l);
    QGroupBox* buildPreview(Language l);
    QGroupBox* buildSchema(Language l);

    shell::DesktopContext& m_ctx;
    Language m_language;
    windows::WindowServices m_services;
    std::shared_ptr<store::FileSet> m_files;
    Preferences m_preferences;
    qt::LookupEntryWidget* m_province = nullptr;
    QCheckBox* m_greenBar = nullptr;
    QCheckBox* m_previewForms = nullptr;
    QCheckBox* m_previewReports = nullptr;
    QLineEdit* m_schemaFolder = nullptr;
    QPushButton* m_schemaBrowse = nullptr;
    QPushButton* m_close = nullptr;
    bool m_closed = false;
};

}  // namespace nr4::maintenance
