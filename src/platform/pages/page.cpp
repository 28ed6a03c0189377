/*
 * Looks up a page's items by kind and control name, scanning them in page order. The pointers
 * returned point into the page's own items, so they hold only while the page lives and its items
 * are not changed.
 */
#include "platform/pages/page.h"

namespace nr4::pages {

const TextItem* Page::text(const std::string& name) const
{
    for (const auto& item : items)
        if (const auto* t = std::get_if<TextItem>(&item); t && t->name == name)
            return t;
    return nullptr;
}

std::vector<const TextItem*> Page::texts(const std::string& name) const
{
    std::vector<const TextItem*> found;
    for (const auto& item : items)
        if (const auto* t = std::get_if<TextItem>(&item); t && t->name == name)
            found.push_back(t);
    return found;
}

std::vector<const ImageItem*> Page::images() const
{
    std::vector<const ImageItem*> found;
    for (const auto& item : items)
        if (const auto* i = std::get_if<ImageItem>(&item))
            found.push_back(i);
    return found;
}

}  // namespace nr4::pages
