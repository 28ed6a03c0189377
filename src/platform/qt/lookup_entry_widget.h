#pragma once

#include "platform/windows/window_services.h"
#include "platform/records/record_file.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QToolButton;

namespace nr4::qt {

// Where the lookup layout keeps its values; the platform knows no record
// layouts of its own, so the form hands these over.
struct LookupLayout {
    int idField = 0;
    int topicField = 1;
    int codeField = 2;
    int descriptionField = 3;
    int keyById = 0;
    int keyByCode = 1;  // topic, code
    int keyByDescription = 2;  // topic, description
};

// Mode 1: the user types the code and the field matches on the code key;
// mode 2: the user types the description.
enum class LookupMode { Code = 1, Description = 2 };

// A form's entry field bound to one topic of the lookup file: type a code or a
// description, or pick from the list (the button, or F2). A committed value is
// always a row of the topic, with its row id; anything else is refused.
class LookupEntryWidget : public QWidget {
    Q_OBJECT

public:
    // lookup may be a file that failed to open (a missing "French.TPS"): the
    // field then shows the stored code and refuses to commit a new one, with
    // the file's message, while the rest of the form stays usable.
    LookupEntryWidget(std::shared_ptr<records::RecordFile> lookup, LookupLayout layout, std::int64_t topic,
                      LookupMode mode, windows::WindowServices services, QWidget* parent = nullptr);
    ~LookupEntryWidget() override;

    // Shows the row with this id (a stored record); 0 or an id not found
    // leaves the field blank.
    void setRowId(std::int64_t id);
    // Shows the row of the topic with this code (a default); false when none.
    bool setCode(const std::string& code);

    // The committed row: 0 and blanks when none.
    std::int64_t rowId() const { return m_rowId; }
    const std::string& code() const { return m_code; }
    const std::string& description() const { return m_description; }

    // Takes what the user typed: a code (mode 1) or a description (mode 2) of
    // the topic, matched without regard to case or accents. Blank text clears
    // the field when allowBlank. Returns false, leaving the typed text, when
    // nothing matches.
    bool commit();
    void setAllowBlank(bool allow) { m_allowBlank = allow; }
    // Leaving the field with text that names no row puts the committed value
    // back; a window that checks the entry itself when it closes keeps the
    // text instead, marked for correction.
    void setKeepUnmatched(bool keep) { m_keepUnmatched = keep; }
    // Opens the pick list of the topic (by code in mode 1, by description in mode 2).
    void pick();

    // Marks the field for correction (red) or clears the mark.
    void setFlagged(bool flagged);

    QLineEdit* edit() const { return m_edit; }
    QToolButton* button() const { return m_button; }

    // The pick list is a window of its own kind; the program supplies it.
    // It opens on the row that typed begins, in the language and through the
    // Ui of the field's window (services), and returns the chosen row id, or 0
    // when the user closed it.
    using PickList = std::function<std::int64_t(records::RecordFile& lookup, const LookupLayout&, std::int64_t topic,
                                                LookupMode mode, const std::string& typed,
                                                const windows::WindowServices& services, QWidget* parent)>;
    static void setPickList(PickList pickList);

signals:
    // A new row was committed (typed or picked).
    void committed(std::int64_t rowId);

private:
    bool showRow(const records::Record& row);
    // The row the typed text names, left in the lookup buffer.
    bool findTyped(const std::string& typed);
    records::Result ensureOpen();
    bool pickRow();
    void showUnresolved(const std::string& code);
    void setCommitted(std::int64_t id, std::string code, std::string description, std::string display);
    // Enter, Tab and F2 in the entry; true when the key was used up.
    bool keyPressed(int key);
    void focusLeft();

    std::shared_ptr<records::RecordFile> m_lookup;
    LookupLayout m_layout;
    std::int64_t m_topic;
    LookupMode m_mode;
    windows::WindowServices m_services;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_button = nullptr;
    std::int64_t m_rowId = 0;
    std::string m_code;
    std::string m_description;
    bool m_allowBlank = false;
    bool m_keepUnmatched = false;
    std::string m_display;  // the entry's text for the committed value
    bool m_busy = false;  // a pick list or message is up: leaving the entry is not a commit
};

}  // namespace nr4::qt
