#pragma once

#include "platform/pages/output.h"
#include "platform/text/language.h"

#include <filesystem>
#include <functional>

class QWidget;

namespace nr4::qt {

// The desktop's output of reports: printers, a PDF file in their place when
// none is installed, and the preview window.
class QtOutput : public pages::Output {
public:
    // settingsFile: ".\VANTRO.INI", where the preview keeps its window settings.
    QtOutput(Language language, std::filesystem::path settingsFile, std::function<QWidget*()> parent = {});

    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override;
    pages::PreviewEnd preview(pages::Document&& document, const pages::PrintTarget& target,
                              const std::string& title) override;

private:
    Language m_language;
    std::filesystem::path m_settingsFile;
    std::function<QWidget*()> m_parent;
};

}  // namespace nr4::qt
