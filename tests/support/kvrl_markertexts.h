#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Marker texts that a CSV file and an EDF annotation find hard to hold, for
// the tests of the marker sidecar and of the export formats.
namespace kvrl::test
{

// Named hostile texts: separators, quotes, line breaks, every control
// character, backslash escapes that must not be decoded, multi-byte UTF-8,
// a very long text.
struct tHostileText
{
    const char* name;
    std::string text;
};
std::vector<tHostileText> hostileMarkerTexts();

// The text of the n-th marker of a long run: one of the hostile kinds, made
// unique by n, so that a reader can tell every marker from every other.
std::string markerRunText(uint64_t n);

} // namespace kvrl::test
