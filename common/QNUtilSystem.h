#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/QNTypes.h"

namespace QNUtil {

namespace CPU {
enum Type { Intel = 1, PowerPC = 2 };
}

struct OSVer {
    int major = 0;
    int minor = 0;
    int minor2 = 0;
    CPU::Type cpu = CPU::Intel;
    // "%d.%d.%d-intel" (or "-ppc")
    std::string toNSString() const;
};

// n bytes from a per-thread Crypto++ pool seeded by the operating system (AutoSeededRandomPool).
QNBytes randomData(std::size_t n);
// "%i bytes", "%1.2f KB", "%1.2f MB", "%1.2f GB".
std::string stringFromDataSize(std::int32_t bytes);
// Sleeps below one second only (the delay is passed as nanoseconds).
void milliSleep(int milliseconds);
// The running kernel's release read as major.minor.patch; raises "QNOSErrorException".
OSVer getOSVer();
OSVer parseOSRelease(std::string_view release);
int cpuType();

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "true" / "false"
std::string stringWithBool(bool flag);
// True when the first character is T, t, Y or y.
bool toBool(std::string_view text);
// The bytes as UTF-8 text, nullopt when they are not valid UTF-8.
std::optional<std::string> stringWithData(const QNBytes& data);

} // namespace QNUtil
