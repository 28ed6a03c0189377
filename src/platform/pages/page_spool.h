#pragma once

#include "platform/pages/page.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nr4::pages {

// Keeps a report's pages in an anonymous temporary file as they are made, so
// that a long report holds one page in memory, and hands them out again
// numbered ("%Page", "%Pages") and repeated for every copy. Without a
// temporary file (none can be made) the pages are kept in memory.
class PageSpool : public PageSink {
public:
    PageSpool();
    ~PageSpool() override;
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    bool accept(Page&& page) override;
    // Why the temporary file failed, as the system tells it.
    std::string error() const override { return m_error; }

    // The pages kept.
    int pages() const { return m_pages; }
    // Hands every page to the sink, numbered, copies times over (at least
    // once), then finishes the sink. False when the sink or the file failed.
    bool send(PageSink& sink, int copies);
    // Whether the pages are in a file (rather than in memory).
    bool spooled() const { return m_file != nullptr; }

private:
    bool fail();

    std::FILE* m_file = nullptr;
    std::vector<Page> m_kept;  // without a file
    std::string m_buffer;
    std::unordered_map<std::string, std::uint32_t> m_names;  // of the pages written
    std::map<int, int> m_pagesOfRun;
    int m_pages = 0;
    std::string m_error;
};

}  // namespace nr4::pages
