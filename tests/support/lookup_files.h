#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#ifndef NR4_LOOKUP_DIR
#error "the test program is built without the directory of the lookup files the build made"
#endif

namespace nr4::testing {

// The lookup files the build made, copied into a start-up directory; the
// French one too unless french is false.
inline void copyLookupFiles(const std::filesystem::path& dir, bool french = true)
{
    for (const char* name : {"English.TPS", "French.TPS"}) {
        if (!french && std::string_view(name) == "French.TPS")
            continue;
        const auto built = std::filesystem::path(NR4_LOOKUP_DIR) / name;
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::filesystem::copy_file(built, dir / name, std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace nr4::testing
