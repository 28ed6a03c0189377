#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The page model every printed form and report produces: letter pages of
// positioned items, in thousandths of an inch from the page's top left corner.
namespace nr4::pages {

inline constexpr int letterWidth = 8500;
inline constexpr int letterHeight = 11000;

enum class Align { Left, Right, Center };

struct Font {
    std::string family = "Courier New";
    int pointSize = 10;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

// A line of text whose top left corner is at (x, y). With a width the text
// is kept inside it (aligned there, cut where it runs over; a text kept whole
// is set smaller instead, on the same baseline).
struct TextItem {
    std::string name;  // the control it came from, for finding it again
    std::string text;  // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;  // 0: as wide as the text
    Align align = Align::Left;
    Font font;
    bool whole = false;  // amounts: never cut
    bool operator==(const TextItem&) const = default;
};

// An SVG image of the program's resources, drawn into the rectangle.
struct ImageItem {
    std::string name;
    std::string resource;  // ":/forms/NR4Slip14.svg"
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ImageItem&) const = default;
};

struct BoxItem {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t rgb = 0xE0E0E0;
    bool operator==(const BoxItem&) const = default;
};

struct LineItem {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    int thickness = 10;
    bool operator==(const LineItem&) const = default;
};

using Item = std::variant<TextItem, ImageItem, BoxItem, LineItem>;

struct Page {
    int width = letterWidth;
    int height = letterHeight;
    int number = 1;  // within its numbering run
    int run = 0;  // numbering runs start again at 1 after a restart
    std::vector<Item> items;

    // The first text item of that control name, or null.
    const TextItem* text(const std::string& name) const;
    std::vector<const TextItem*> texts(const std::string& name) const;
    std::vector<const ImageItem*> images() const;
};

// Pages kept together: for the preview, for page-of-pages numbering, copies.
struct Document {
    std::vector<Page> pages;
};

// Where pages go as they are produced. A sink that returns false stops the
// report (a printer or file that failed); error() says why.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual bool accept(Page&& page) = 0;
    // After the last page: completes the output. False when that failed.
    virtual bool finish() { return true; }
    virtual std::string error() const { return {}; }
};

// Keeps every page, for the preview and for finishing a report's pages.
class DocumentSink : public PageSink {
public:
    bool accept(Page&& page) override
    {
        m_document.pages.push_back(std::move(page));
        return true;
    }
    Document& document() { return m_document; }
    Document take() { return std::move(m_document); }

private:
    Document m_document;
};

// Hands each page of a document to a sink, in order.
bool sendDocument(const Document& document, PageSink& sink);

}  // namespace nr4::pages
