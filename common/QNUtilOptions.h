#pragma once
#include <string>

// Command-line option lookup. Argument 0 takes part in the search; names match without regard
// to letter case; an option's value is the argument after it.
namespace QNUtil {

int GetParamIndex(int argc, const char* const* argv, const std::string& name);
bool GetOptBool(int argc, const char* const* argv, const std::string& name);
std::string GetOptStr(int argc, const char* const* argv, const std::string& name, const std::string& defaultValue);
int GetOptInt(int argc, const char* const* argv, const std::string& name, int defaultValue);

} // namespace QNUtil
