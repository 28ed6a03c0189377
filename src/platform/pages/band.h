#pragma once

#include "platform/pages/page.h"

#include <string>
#include <string_view>
#include <vector>

namespace nr4::pages {

// One control of a band: a text or an image at a place relative to the band,
// hidden, shown and moved while the report runs.
struct Control {
    Item item;
    bool visible = true;
};

// A band of controls: the form band, a page header or footer, a detail band.
class Band {
public:
    Band() = default;
    explicit Band(int height, int width = 0)
        : m_height(height)
        , m_width(width)
    {
    }

    int height() const { return m_height; }
    int width() const { return m_width; }

    // Adds a text control; its text is set while the report runs.
    TextItem& addText(std::string name, int x, int y, int width = 0, Align align = Align::Left, Font font = {});
    ImageItem& addImage(std::string name, std::string resource, int x, int y, int width, int height);
    void addBox(const BoxItem& box);
    void addLine(const LineItem& line);

    // Controls by name; an unknown name is a fault of the report's code.
    TextItem& text(std::string_view name);
    void setText(std::string_view name, std::string value);
    void setVisible(std::string_view name, bool visible);
    void hide(std::string_view name) { setVisible(name, false); }
    void show(std::string_view name) { setVisible(name, true); }
    bool visible(std::string_view name) const;
    void move(std::string_view name, int x, int y);
    // Shows or hides every control (a band printed empty).
    void setAllVisible(bool visible);

    const std::vector<Control>& controls() const { return m_controls; }

    // The visible controls placed at (left, top) of the page, shifted by the
    // report's position; a positive font size replaces every text's size.
    void placeOn(Page& page, int left, int top, int fontSize) const;

private:
    Control& find(std::string_view name);
    const Control* lookUp(std::string_view name) const;

    int m_height = 0;
    int m_width = 0;
    std::vector<Control> m_controls;
};

}  // namespace nr4::pages
