#pragma once

#include "selection/tag_list_window.h"

class QLabel;

namespace nr4::selection {

// TagRecipients: the current payer's recipients of a job's selection, with
// the highlighted recipient's address and boxes beside the list.
class TagRecipientsWindow : public TagListWindow {
    Q_OBJECT

public:
    // nullptr when refused (no operator, no current payer) or when the files
    // could not be opened; the message was shown.
    static TagRecipientsWindow* create(shell::DesktopContext& ctx, int job);

    TagRecipientsWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection);

protected:
    void highlightChanged(const records::Record* row) override;
    void help() override;

private:
    QLabel* m_address = nullptr;
    std::vector<QLabel*> m_boxes;
};

}  // namespace nr4::selection
