#pragma once

#include <string>
#include <vector>

// The year descriptions built into the program, ":/years/*.year".
namespace nr4::years {

struct YearFile {
    std::string name;  // "2016.year"
    std::string text;
    bool unreadable = false;
};

// Every built-in description, by name.
std::vector<YearFile> builtInYearFiles();

}  // namespace nr4::years
