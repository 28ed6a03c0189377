#pragma once

#include "platform/files/safe_file.h"

#include "platform/pages/page.h"

#include <filesystem>
#include <memory>
#include <string>

class QFile;

// Writes pages of the page model as PDF 1.4 objects of its own: texts in the
// standard Courier and Helvetica fonts (WinAnsiEncoding, with the widths the
// renderer measures, so every position and cut holds), boxes and lines as
// vector operators, and each form image as a form object of its own paths
// and captions (the captions in the same standard fonts, kerned as the
// renderer sets them, and marked as the form's so that a reader takes out
// only the page's texts), or, for art beyond the plain subset the program's
// forms are drawn in, as a bitmap in the fax coding of the standard. Either
// is made once per process and copied into every file that shows it.
namespace nr4::qt {

class PdfSink : public pages::PageSink {
public:
    PdfSink(std::filesystem::path file, std::string title = {});
    ~PdfSink() override;

    bool accept(pages::Page&& page) override;
    bool finish() override;
    std::string error() const override { return m_error; }
    const std::filesystem::path& file() const { return m_file; }
    int pages() const { return m_pages; }

    struct State;

private:
    bool start();
    bool put(const std::string& bytes);
    bool flushBuffer();
    bool writeImage(const pages::ImageItem& item, const std::string& key);
    bool writePage(const pages::Page& page, const std::string& content);
    void discard();

    std::filesystem::path m_file;
    std::string m_title;
    std::unique_ptr<files::SafeFile> m_out;
    std::unique_ptr<State> m_state;
    std::string m_error;
    int m_pages = 0;
    bool m_done = false;
};

}  // namespace nr4::qt
