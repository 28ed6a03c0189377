#pragma once

#include "selection/tag_list_window.h"

#include "store/tax_year.h"

#include <array>
#include <optional>
#include <string>

class QLabel;

namespace nr4::selection {

// TagPayers: the payers of a job's selection, with the highlighted payer's
// address, counts and notes beside the list.
class TagPayersWindow : public TagListWindow {
    Q_OBJECT

public:
    // nullptr when refused (no operator) or when the files could not be
    // opened; the message was shown. The current payer is tagged when
    // preselect is set, and highlighted.
    static TagPayersWindow* create(shell::DesktopContext& ctx, int job, bool preselect,
                                   std::optional<store::TaxYear> filingTaxYear = {}, std::string returnDataType = {});
    // The same on the payer and recipient files given instead of the data directory's.
    static TagPayersWindow* create(shell::DesktopContext& ctx, SelectionRequest request);

    TagPayersWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection);

protected:
    void highlightChanged(const records::Record* row) override;
    void help() override;
    // The current payer, tagged or not.
    std::int64_t openingHighlight() const override;

private:
    std::array<QLabel*, 6> m_address{};
    QLabel* m_onFile = nullptr;
    QLabel* m_slips = nullptr;
    QLabel* m_notes = nullptr;
};

}  // namespace nr4::selection
