/*
 * Collects small system and text helpers: printf-style formatting, random bytes, sleeping, kernel
 * version parsing, and conversions between text, flags and bytes. Version and size texts are built
 * with format(), which measures its output before writing it. The functions share no state apart
 * from the random pool, which each thread has for itself.
 */
#include "common/QNUtilSystem.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <sys/utsname.h>

#include <cryptopp/osrng.h>

#include "common/QNException.h"

namespace QNUtil {

std::string OSVer::toNSString() const
{
    return format("%d.%d.%d-%s", major, minor, minor2, cpu == CPU::PowerPC ? "ppc" : "intel");
}

QNBytes randomData(std::size_t n)
{
    // One pool per thread, seeded from the operating system's entropy source when the thread
    // first asks: names made from it can be neither guessed nor repeated by calls in one instant.
    thread_local CryptoPP::AutoSeededRandomPool pool;
    QNBytes out(n);
    if (n > 0)
        pool.GenerateBlock(out.data(), out.size());
    return out;
}

// Each step divides by 1024 until the number drops below 1024, so 1536 gives "1.50 KB". Negative
// counts take the first branch and print as bytes.
std::string stringFromDataSize(std::int32_t bytes)
{
    if (bytes < 1024)
        return format("%i bytes", bytes);
    float size = static_cast<float>(bytes) / 1024.0f;
    if (size < 1024.0f)
        return format("%1.2f KB", static_cast<double>(size));
    size /= 1024.0f;
    if (size < 1024.0f)
        return format("%1.2f MB", static_cast<double>(size));
    size /= 1024.0f;
    return format("%1.2f GB", static_cast<double>(size));
}

void milliSleep(int milliseconds)
{
    timespec delay{0, static_cast<long>(milliseconds) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into delay, so
    // the loop sleeps only for the rest.
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) { }
}

// Reads up to three numbers joined by dots and ignores what follows: "5.15.0-91-generic" gives 5,
// 15, 0. Fields not reached stay 0, so "6.1-rc2" gives 6, 1, 0.
OSVer parseOSRelease(std::string_view release)
{
    OSVer version;
    int* fields[] = {&version.major, &version.minor, &version.minor2};
    std::size_t index = 0;
    for (int* field : fields) {
        int value = 0;
        bool any = false;
        // The bound stops a field after six significant digits, well before an int could overflow.
        while (index < release.size() && release[index] >= '0' && release[index] <= '9' && value < 100000) {
            value = value * 10 + (release[index++] - '0');
            any = true;
        }
        *field = any ? value : 0;
        if (index >= release.size() || release[index] != '.')
            break;
        ++index;
    }
    version.cpu = static_cast<CPU::Type>(cpuType());
    return version;
}

OSVer getOSVer()
{
    utsname name{};
    if (::uname(&name) != 0) {
        // errno is saved at once, because later calls may change it.
        const int error = errno;
        throw QNException(QNExceptionName::kOSError, error, format("%s : %d", "get os version failed.", error));
    }
    return parseOSRelease(name.release);
}

int cpuType()
{
    return CPU::Intel;
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // vsnprintf uses up its argument list, so the measuring pass works on a copy and the writing
    // pass on the original.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<std::size_t>(length));
        // The extra byte is for the terminating zero, which lands on the string's own terminator.
        // A negative length, meaning a formatting error, leaves the result empty.
        std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    }
    va_end(args);
    return out;
}

std::string stringWithBool(bool flag)
{
    return flag ? "true" : "false";
}

bool toBool(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text.front();
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::optional<std::string> stringWithData(const QNBytes& data)
{
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (i < n) {
        const std::uint8_t c = data[i];
        std::size_t extra = 0;
        // min is the smallest code point that needs this sequence length. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong; E2 82 AC decodes to 0x20AC, above 0x800, and
        // passes.
        std::uint32_t min = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1, min = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, min = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return std::nullopt;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // data is refused before it is read.
        if (i + extra >= n)
            return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((data[i + k] & 0xc0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (data[i + k] & 0x3f);
        }
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;
        i += extra + 1;
    }
    return std::string(data.begin(), data.end());
}

} // namespace QNUtil
