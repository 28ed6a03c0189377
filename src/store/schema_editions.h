#pragma once

#include <array>
#include <string_view>

// Which edition of the tax authority's XML schemas a tax year's return is
// held against, and the name of the edition's entry file. The authority
// publishes each edition as a package; the folder is the one the package is
// kept under in the schema folder of the preferences.
namespace nr4::store {

struct SchemaEdition {
    int taxYear = 0;
    std::string_view folder;  // "2016-11"
    // The entry file, in the order looked for: the authority's packages of
    // 2016 and 2017 name it "layout-topologie.xsd", a package trimmed to the
    // NR4 return "nr4-layout.xsd".
    std::array<std::string_view, 2> entries;
};

inline constexpr SchemaEdition schemaEditions[] = {
    {2016, "2016-11", {"nr4-layout.xsd", "layout-topologie.xsd"}},
    {2017, "2017-10", {"nr4-layout.xsd", "layout-topologie.xsd"}},
    {2025, "1.26", {"T619_NR4.xsd", {}}},
};

// The edition of a tax year; nothing when none is known.
constexpr const SchemaEdition* schemaEditionOf(int taxYear)
{
    for (const auto& e : schemaEditions)
        if (e.taxYear == taxYear)
            return &e;
    return nullptr;
}

}  // namespace nr4::store
