#pragma once

#include "interchange/import_problems.h"
#include "interchange/recipient_columns.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nr4::shell {
struct DesktopContext;
class WindowRegistry;
}  // namespace nr4::shell

namespace nr4::interchange {

// The problems an import found, by row and column: copied, printed, and, when
// they are only warnings, the user goes on or stops.
class ProblemsDialog : public QDialog {
public:
    ProblemsDialog(const ProblemList& problems, bool errors, bool byElement, Language language,
                   QWidget* parent = nullptr, std::function<void(const std::string& topic)> showHelp = {});
    QTableWidget* table() const { return m_table; }
    QString copyText() const;
    // What Print... prints: the title and the list as a table.
    QString printedHtml() const;

private:
    void print();

    ProblemList m_problems;
    bool m_byElement;
    Language m_language;
    QTableWidget* m_table = nullptr;
};

// "Import recipients...": the file, its first rows under the columns they
// fill (any heading can be matched by hand; the choice is remembered), and
// whether rows already on file change their recipient.
class ImportRecipientsWindow : public QWidget {
public:
    ImportRecipientsWindow(shell::DesktopContext& ctx, std::int64_t payerId, QWidget* parent = nullptr);

    QLineEdit* fileEntry() const { return m_file; }
    QTableWidget* preview() const { return m_preview; }
    QCheckBox* updateBox() const { return m_update; }
    QPushButton* importButton() const { return m_import; }
    // Reads the file's headings and first rows into the preview.
    bool loadFile();
    ColumnMapping mapping() const;
    void runImport();

private:
    shell::DesktopContext& m_ctx;
    std::int64_t m_payerId;
    Language m_language;
    std::vector<std::string> m_headings;
    std::vector<QComboBox*> m_columns;
    QLineEdit* m_file = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_preview = nullptr;
    QCheckBox* m_update = nullptr;
    QPushButton* m_import = nullptr;
};

// "Import an NR4 XML return...": the file, then the import.
class ImportXmlWindow : public QWidget {
public:
    explicit ImportXmlWindow(shell::DesktopContext& ctx, QWidget* parent = nullptr);
    QLineEdit* fileEntry() const { return m_file; }
    void runImport();

private:
    shell::DesktopContext& m_ctx;
    Language m_language;
    QLineEdit* m_file = nullptr;
    QPushButton* m_import = nullptr;
};

void registerInterchangeWindows(shell::WindowRegistry& registry);

}  // namespace nr4::interchange
