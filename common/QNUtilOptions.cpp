/*
 * Finds options by a linear scan in which the first match wins, and reads values from the argument
 * that follows. The getters all build on GetParamIndex; a missing name or value gives the caller's
 * default.
 */
#include "common/QNUtilOptions.h"

#include <strings.h>

namespace QNUtil {

int GetParamIndex(int argc, const char* const* argv, const std::string& name)
{
    for (int i = 0; i < argc; ++i)
        if (argv[i] && ::strcasecmp(argv[i], name.c_str()) == 0)
            return i;
    return -1;
}

bool GetOptBool(int argc, const char* const* argv, const std::string& name)
{
    return GetParamIndex(argc, argv, name) >= 0;
}

std::string GetOptStr(int argc, const char* const* argv, const std::string& name, const std::string& defaultValue)
{
    const int index = GetParamIndex(argc, argv, name);
    // The value is not checked for being an option itself: in "-a -b", the value of "-a" is "-b".
    if (index < 0 || index + 1 >= argc || !argv[index + 1])
        return defaultValue;
    return argv[index + 1];
}

int GetOptInt(int argc, const char* const* argv, const std::string& name, int defaultValue)
{
    const int index = GetParamIndex(argc, argv, name);
    if (index < 0 || index + 1 >= argc || !argv[index + 1])
        return defaultValue;
    // Leading digits (after an optional sign); 0 when there are none.
    const char* p = argv[index + 1];
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    // Stopping at ten billion keeps the long long from overflowing, however many digits follow.
    while (*p >= '0' && *p <= '9' && value < 10'000'000'000LL)
        value = value * 10 + (*p++ - '0');
    // The negative limit is one larger, so "-3000000000" gives -2147483648 and "3000000000" gives
    // 2147483647.
    if (value > 2147483647LL)
        value = negative ? 2147483648LL : 2147483647LL;
    return static_cast<int>(negative ? -value : value);
}

} // namespace QNUtil
