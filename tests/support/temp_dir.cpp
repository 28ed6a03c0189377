/*
 * Gives tests a directory of their own and plain byte access to files, which damageSecondHalf()
 * combines to read, alter and rewrite a file.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace nr4::testing {

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path()
            / ("nr4-test-" + std::to_string(rd()) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code ec;
        // False for a name that already exists, so a directory left by another run is never
        // adopted; the next round has a new counter value.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights away from the directory, and without them its entries could not
    // be removed. Errors go into ec because a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void damageSecondHalf(const std::filesystem::path& path)
{
    std::string bytes = readFile(path);
    // The length stays the same: of 5 bytes, those at 2, 3 and 4 are overwritten.
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    writeFile(path, bytes);
}

}  // namespace nr4::testing
