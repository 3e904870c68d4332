/*
 * Runs the text reader as a child process, collects its whole output through a pipe and turns
 * output and exit status into pages or a reason for having none. extract() first reads until the
 * output ends, a limit is hit or the cancel flag is set, then waits for the exit, and only then
 * interprets the status. One deadline covers both phases. The output is parsed only after a clean
 * exit, so a partial answer is never taken for a document's text.
 */
#include "fulltext/TextExtractor.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "common/ChildProcess.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilLayout.h"
#include "fulltext/ExtractorProtocol.h"

namespace VellumText {

namespace {

using Clock = std::chrono::steady_clock;
namespace Protocol = ExtractorProtocol;

// How often a wait looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelCheck{100};
// How often the end of a reader whose output has ended is looked for.
constexpr std::chrono::milliseconds kExitCheck{1};
// The framing around the text: a line per page.
constexpr std::size_t kFramingBytes = 64;

ExtractedText NotIndexed(std::string reason)
{
    return {ExtractedText::Outcome::NotIndexed, {}, std::move(reason)};
}

// Whole megabytes, rounded down, from 1 MB upwards, otherwise the exact count: 64u << 20 gives "64
// MB" and 1000 gives "1000 bytes".
std::string Size(std::size_t bytes)
{
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// One decimal below ten seconds and none from there on: 1500 ms reads "1.5", 120000 ms reads
// "120".
std::string Seconds(std::chrono::milliseconds time)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(time).count();
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.1f" : "%.0f", seconds);
    return text;
}

// Reads "pages N\n" then N times "page L\n" and L bytes, then "end\n"; false when it is not so.
bool ParsePages(const std::string& output, std::vector<std::string>& pages)
{
    // `at` is the first byte not yet consumed. For "pages 1\npage 2\nhiend\n" it moves to 8, 15,
    // 17 and 21, which is the size, and pages holds "hi". Page text is taken by length, so it may
    // contain newlines or look like framing itself.
    std::size_t at = 0;
    auto line = [&](std::string& text) {
        const std::size_t end = output.find('\n', at);
        if (end == std::string::npos || end - at > kFramingBytes)
            return false;
        text = output.substr(at, end - at);
        at = end + 1;
        return true;
    };
    auto number = [](const std::string& text, const char* prefix, std::size_t& value) {
        const std::size_t length = std::strlen(prefix);
        if (text.compare(0, length, prefix) != 0 || text.size() == length)
            return false;
        value = 0;
        for (std::size_t i = length; i < text.size(); ++i) {
            // Stopping above (SIZE_MAX - 9) / 10 keeps value * 10 + 9 within std::size_t, so a
            // huge number is refused instead of wrapping to a small one.
            if (text[i] < '0' || text[i] > '9' || value > (SIZE_MAX - 9) / 10)
                return false;
            value = value * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        return true;
    };
    std::string header;
    std::size_t count = 0;
    if (!line(header) || !number(header, "pages ", count))
        return false;
    pages.clear();
    for (std::size_t page = 0; page < count; ++page) {
        std::size_t length = 0;
        // line() leaves `at` no further than the end of the output, so the subtraction cannot
        // wrap; comparing with the remainder also avoids an overflow in at + length.
        if (!line(header) || !number(header, "page ", length) || length > output.size() - at)
            return false;
        pages.push_back(output.substr(at, length));
        at += length;
    }
    std::string end;
    // Bytes after "end" make the answer invalid too, just as a missing "end" does.
    return line(end) && end == "end" && at == output.size();
}

} // namespace

TextExtractor::TextExtractor(std::string helperPath, ExtractionLimits limits)
    : m_helperPath(std::move(helperPath)), m_limits(limits)
{ }

std::string TextExtractor::DefaultHelperPath()
{
    // A bundle without its own helpers (one named by --bundle for its resources or library)
    // uses the running program's, as it does for resources.
    const std::string bundled = VellumUtil::GetHelpersPath() + "/" + Protocol::kProgramName;
    const std::string own = VellumUtil::GetProgramPrefix() + "/VellumResource/" + Protocol::kProgramName;
    // The running program's reader is used only when it exists and the bundle's does not. With
    // neither present the bundled path is returned, and that is the one a failed start then names.
    return QNUtil::fileExists(bundled) || !QNUtil::fileExists(own) ? bundled : own;
}

ExtractedText TextExtractor::extract(const std::string& pdfPath, const std::atomic<bool>* cancel) const
{
    // The cast drops fractions, so the added second keeps the processor limit above the wall time:
    // 1500 ms gives 2 and 120000 ms gives 121.
    const auto cpuSeconds = std::chrono::duration_cast<std::chrono::seconds>(m_limits.time).count() + 1;
    const std::vector<std::string> argv = {m_helperPath,
                                           "--max-pages",
                                           std::to_string(m_limits.maxPages),
                                           "--memory-mb",
                                           std::to_string(m_limits.memoryMb),
                                           "--cpu-seconds",
                                           std::to_string(cpuSeconds),
                                           pdfPath};
    ChildProcess::Options options;
    options.output = ChildProcess::Stream::pipe();
    options.error = ChildProcess::Stream::null();
    std::optional<ChildProcess> reader;
    try {
        reader.emplace(argv, options);
    } catch (const std::system_error& e) {
        throw QNException(QNExceptionName::kDesktop, 0,
                          "Cannot start the text reader " + m_helperPath + ": " + std::strerror(e.code().value()));
    }

    const Clock::time_point deadline = Clock::now() + m_limits.time;
    // Leaves room for one framing line per page plus the "pages" and "end" lines: 67108864 + 64 *
    // 20002 = 68388992 bytes with the default limits. It bounds memory while reading; the exact
    // text limit is checked after parsing.
    const std::size_t budget =
        m_limits.maxTextBytes + kFramingBytes * (static_cast<std::size_t>(m_limits.maxPages) + 2);
    std::string output;
    bool timedOut = false;
    bool tooMuch = false;
    char buffer[65536];
    for (;;) {
        if (cancel && cancel->load()) {
            reader->signal(SIGKILL);
            // Waiting after the kill collects the child, which would otherwise stay behind as a
            // zombie.
            reader->wait();
            return {ExtractedText::Outcome::Cancelled, {}, {}};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watched{reader->output(), POLLIN, 0};
        // The wait is cut to kCancelCheck so that the flag is seen about every 100 ms. `left` was
        // rounded down, so the extra millisecond carries the last wait past the deadline instead
        // of just short of it.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min(left, kCancelCheck).count()) + 1);
        if (ready < 0 && errno != EINTR)
            break;
        // Nothing arrived or a signal interrupted the wait: go round again to look at the flag and
        // the deadline.
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(reader->output(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero is the end of the output. A read error ends the loop as well, and the exit status
        // and the parser then decide what the output is worth.
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.size() > budget) {
            tooMuch = true;
            break;
        }
    }
    // The output ended (or was given up): the reader has exited or is about to.
    std::optional<int> status;
    // Skipped once a limit was hit, since that reader is killed below. A cancel leaves the loop
    // with no status and neither limit flag set, which is how the code below recognises it.
    while (!timedOut && !tooMuch && !status) {
        if (cancel && cancel->load())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // Its output has ended, so it is exiting: look often rather than sleep through it.
        status = reader->waitFor(std::chrono::milliseconds(0));
        if (!status)
            std::this_thread::sleep_for(std::min(left, kExitCheck));
    }
    // No status means that the reader may still be running, after a timeout, too much output or a
    // cancel.
    if (!status) {
        reader->signal(SIGKILL);
        reader->wait();
        if (!timedOut && !tooMuch)
            return {ExtractedText::Outcome::Cancelled, {}, {}};
    }
    if (timedOut)
        return NotIndexed("reading its text took longer than " + Seconds(m_limits.time) + " seconds");
    if (tooMuch)
        return NotIndexed("it holds more than " + Size(m_limits.maxTextBytes) + " of text");
    // The status is set from here on, as each case without one has returned.
    if (WIFSIGNALED(*status)) {
        const int number = WTERMSIG(*status);
        // SIGXCPU is sent for used-up processor time, so it gets the same reason as the wall clock
        // limit.
        if (number == SIGXCPU)
            return NotIndexed("reading its text took longer than " + Seconds(m_limits.time) + " seconds");
        return NotIndexed(std::string("the text reader crashed on it (") + ::strsignal(number) + ")");
    }
    switch (ChildProcess::exitCode(*status)) {
    case Protocol::kDone:
        break;
    case Protocol::kLocked:
        return NotIndexed("it is protected by a password");
    case Protocol::kTooManyPages:
        return NotIndexed("it has more than " + std::to_string(m_limits.maxPages) + " pages");
    case Protocol::kOutOfMemory:
        return NotIndexed("reading its text needed more than " + std::to_string(m_limits.memoryMb) + " MB of memory");
    // Takes in kUnreadable, kUsage and any code the protocol does not name.
    default:
        return NotIndexed("it is no PDF whose text can be read");
    }
    ExtractedText text;
    if (!ParsePages(output, text.pages))
        return NotIndexed("the text reader's answer was damaged");
    std::size_t total = 0;
    for (const std::string& page : text.pages)
        total += page.size();
    // A document with few pages can exceed the text limit yet stay within the budget, whose
    // framing allowance is sized for maxPages.
    if (total > m_limits.maxTextBytes)
        return NotIndexed("it holds more than " + Size(m_limits.maxTextBytes) + " of text");
    return text;
}

} // namespace VellumText
