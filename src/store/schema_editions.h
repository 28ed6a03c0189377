#pragma once

#include <string_view>
#include <vector>

// Which edition of the tax authority's XML schemas a tax year's return is
// held against, and the name of the edition's entry file, as the year's
// description gives them. The authority publishes each edition as a package;
// the folder is the one the package is kept under in the schema folder of the
// preferences.
namespace nr4::store {

struct SchemaEdition {
    int taxYear = 0;
    std::string_view folder;  // "2016-11"
    // The entry file, in the order looked for: the authority's packages of
    // 2016 and 2017 name it "layout-topologie.xsd", a package trimmed to the
    // NR4 return "nr4-layout.xsd".
    std::vector<std::string_view> entries;
};

// The editions of the described years, by year.
const std::vector<SchemaEdition>& schemaEditions();
// The edition of a tax year; nothing when none is known.
const SchemaEdition* schemaEditionOf(int taxYear);

}  // namespace nr4::store
