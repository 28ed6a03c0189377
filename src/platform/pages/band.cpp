/*
 * Keeps a band's controls in one vector, in the order they were added, and copies the visible ones
 * onto a page in that order. Calls that change a control by name go through find(), which throws
 * std::logic_error for an unknown name, while visible() answers false for one. Positions stay
 * relative to the band until placeOn() adds the offset, and it works on copies, so one band can be
 * placed many times.
 */
#include "platform/pages/band.h"

#include <stdexcept>
#include <type_traits>

namespace nr4::pages {
namespace {

// Boxes and lines carry no name. The static string gives them something to return by reference
// that outlives the call.
const std::string& nameOf(const Item& item)
{
    static const std::string none;
    if (const auto* t = std::get_if<TextItem>(&item))
        return t->name;
    if (const auto* i = std::get_if<ImageItem>(&item))
        return i->name;
    return none;
}

}  // namespace

TextItem& Band::addText(std::string name, int x, int y, int width, Align align, Font font)
{
    TextItem t;
    t.name = std::move(name);
    t.x = x;
    t.y = y;
    t.width = width;
    t.align = align;
    t.font = std::move(font);
    m_controls.push_back({std::move(t), true});
    // The reference points into the vector, so it holds only until the next control is added,
    // which may move them all.
    return std::get<TextItem>(m_controls.back().item);
}

ImageItem& Band::addImage(std::string name, std::string resource, int x, int y, int width, int height)
{
    m_controls.push_back({ImageItem{std::move(name), std::move(resource), x, y, width, height}, true});
    return std::get<ImageItem>(m_controls.back().item);
}

void Band::addBox(const BoxItem& box) { m_controls.push_back({box, true}); }
void Band::addLine(const LineItem& line) { m_controls.push_back({line, true}); }

// Names are not checked for duplicates when added; the control added first is the one found.
const Control* Band::lookUp(std::string_view name) const
{
    for (const auto& c : m_controls)
        if (nameOf(c.item) == name)
            return &c;
    return nullptr;
}

Control& Band::find(std::string_view name)
{
    if (auto* c = const_cast<Control*>(lookUp(name)))
        return *c;
    throw std::logic_error("no control " + std::string(name) + " on the band");
}

TextItem& Band::text(std::string_view name)
{
    auto* t = std::get_if<TextItem>(&find(name).item);
    if (!t)
        throw std::logic_error("control " + std::string(name) + " holds no text");
    return *t;
}

void Band::setText(std::string_view name, std::string value) { text(name).text = std::move(value); }
void Band::setVisible(std::string_view name, bool visible) { find(name).visible = visible; }

bool Band::visible(std::string_view name) const
{
    const auto* c = lookUp(name);
    return c && c->visible;
}

void Band::move(std::string_view name, int x, int y)
{
    auto& item = find(name).item;
    if (auto* t = std::get_if<TextItem>(&item)) {
        t->x = x;
        t->y = y;
    } else if (auto* i = std::get_if<ImageItem>(&item)) {
        i->x = x;
        i->y = y;
    }
}

void Band::setAllVisible(bool visible)
{
    for (auto& c : m_controls)
        c.visible = visible;
}

void Band::placeOn(Page& page, int left, int top, int fontSize) const
{
    for (const auto& c : m_controls) {
        if (!c.visible)
            continue;
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                // The copy keeps the offsets from adding up over calls: with left 250, an item at
                // x 500 lands at 750 each time.
                T placed = item;
                if constexpr (std::is_same_v<T, LineItem>) {
                    placed.x1 += left;
                    placed.x2 += left;
                    placed.y1 += top;
                    placed.y2 += top;
                } else {
                    placed.x += left;
                    placed.y += top;
                }
                // Texts of nothing but spaces are dropped too. The return leaves only the lambda,
                // so the loop goes on with the next control.
                if constexpr (std::is_same_v<T, TextItem>) {
                    if (fontSize > 0)
                        placed.font.pointSize = fontSize;
                    // An empty text leaves nothing on the page.
                    if (placed.text.find_first_not_of(' ') == std::string::npos)
                        return;
                }
                page.items.emplace_back(std::move(placed));
            },
            c.item);
    }
}

}  // namespace nr4::pages
