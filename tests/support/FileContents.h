#pragma once
#include <string>

// The bytes of a whole file ("" when it cannot be read), as tests compare them.
std::string readFile(const std::string& path);
// Replaces the file's bytes.
void writeFile(const std::string& path, const std::string& bytes);
