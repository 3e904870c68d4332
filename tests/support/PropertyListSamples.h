#pragma once
#include <cstddef>
#include <string>

// Property lists of any size and nesting, written byte by byte (without libplist, which cannot
// build them without the recursion they are meant to test).
namespace PropertyListSamples {

// A dictionary holding a dictionary under "k", `depth` dictionaries in all, in the XML form.
std::string NestedXml(std::size_t depth);
// The same in the binary form ("bplist00").
std::string NestedBinary(std::size_t depth);
// One dictionary of `keys` keys ("k0", "k1", ...) with empty string values, in the XML form.
std::string ManyKeysXml(std::size_t keys);

} // namespace PropertyListSamples
