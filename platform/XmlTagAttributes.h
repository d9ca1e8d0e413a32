#pragma once

#include <cstddef>
#include <string_view>

// What the parser's own checks would make quadratic, counted by a linear scan before them.
struct MarkupCounts {
    // The most attributes (namespace declarations included) that one start tag writes:
    // libxml2 compares each attribute of a tag with every earlier one.
    std::size_t mostAttributesInOneTag = 0;
    // The most values that one attribute declaration lists, names or notations
    // ("(a|b|c)"): libxml2 compares each with every earlier one of the list.
    std::size_t mostValuesInOneList = 0;
};

// Counts in markup read as UTF-8 (or any encoding that writes markup characters in ASCII).
// An attribute is counted by its '=' outside quotes after any "<name", wherever it stands (the
// parser reads on past an error); a listed value by the '(' or '|' before it in a declaration,
// with comments, processing instructions and quoted literals skipped.
MarkupCounts CountMarkup(std::string_view markup);
