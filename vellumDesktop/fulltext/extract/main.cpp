// vellum-textextract: reads the text of each page of one PDF with poppler and writes it to its
// standard output (fulltext/ExtractorProtocol.h). It runs as a child of the indexer, at low
// priority and inside the limits it is given, so that a hostile or broken file can at worst end
// this process: the indexer records why and goes on with the next file.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "fulltext/ExtractorProtocol.h"

using namespace VellumText::ExtractorProtocol;

namespace {

struct Options {
    long maxPages = 20'000;
    long memoryMb = 0; // 0: no limit
    long cpuSeconds = 0; // 0: no limit
    const char* file = nullptr;
};

bool ParseNumber(const char* text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= 0;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        long* target = name == "--max-pages"     ? &options.maxPages
                       : name == "--memory-mb"   ? &options.memoryMb
                       : name == "--cpu-seconds" ? &options.cpuSeconds
                                                 : nullptr;
        if (target) {
            if (i + 1 >= argc || !ParseNumber(argv[++i], *target))
                return false;
        } else if (!options.file && name.rfind("--", 0) != 0) {
            options.file = argv[i];
        } else {
            return false;
        }
    }
    return options.file != nullptr;
}

void Limit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0)
        std::fprintf(stderr, "vellum-textextract: cannot set a limit: %s\n", std::strerror(errno));
}

void ApplyLimits(const Options& options)
{
    // Yields the processor to the window and everything else the user runs.
    errno = 0;
    if (::nice(10) == -1 && errno != 0)
        std::fprintf(stderr, "vellum-textextract: cannot lower the priority: %s\n", std::strerror(errno));
    Limit(RLIMIT_CORE, 0);
    if (options.cpuSeconds > 0)
        Limit(RLIMIT_CPU, static_cast<rlim_t>(options.cpuSeconds));
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space up front: a build with it goes
    // without this limit (the time limit still holds).
    if (options.memoryMb > 0)
        Limit(RLIMIT_AS, static_cast<rlim_t>(options.memoryMb) << 20);
#endif
}

void Quiet(const std::string&, void*)
{ }

int Extract(const Options& options)
{
    poppler::set_debug_error_function(Quiet, nullptr);
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(options.file));
    if (!document)
        return kUnreadable;
    if (document->is_locked())
        return kLocked;
    const int pages = document->pages();
    if (pages < 0)
        return kUnreadable;
    if (pages > options.maxPages)
        return kTooManyPages;
    std::printf("pages %d\n", pages);
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        poppler::byte_array text;
        if (page)
            text = page->text().to_utf8();
        std::printf("page %zu\n", text.size());
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return kUnreadable;
    }
    std::printf("end\n");
    return std::fflush(stdout) == 0 ? kDone : kUnreadable;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: vellum-textextract [--max-pages N] [--memory-mb M] [--cpu-seconds S] FILE\n");
        return kUsage;
    }
    ApplyLimits(options);
    try {
        return Extract(options);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kUnreadable;
    }
}
