#pragma once
#include <cstdio>
#include <nlohmann/json_fwd.hpp>

// The one JSON document a command prints with --json: indented, ending with a line feed. Text
// that is not valid UTF-8 (a title from an old data file) is written with U+FFFD in its place
// rather than failing; control characters are escaped, so nothing reaches a terminal raw.
namespace JsonOutput {

void Print(std::FILE* out, const nlohmann::json& document);
void Print(std::FILE* out, const nlohmann::ordered_json& document);

} // namespace JsonOutput
