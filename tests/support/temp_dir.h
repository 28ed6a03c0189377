#pragma once

#include <filesystem>

namespace nr4::testing {

// A fresh folder under the system's temporary directory, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file exactly as given; reads a file back whole.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// Overwrites the second half of a file with garbage. A record file of many
// records so damaged still opens (its schema is at the start), but reading or
// counting all its records fails.
void damageSecondHalf(const std::filesystem::path& path);

}  // namespace nr4::testing
