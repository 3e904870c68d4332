// bench_fulltext_index [documents] [pages] [folder]
// Writes `documents` PDFs (default 40) of `pages` pages (default 50) of text, 40 lines of ten
// words each, and reads them into a fresh full-text index through the text reader, one process
// at a time as the indexer always runs; the anchor is `pdftotext FILE -` run over the same files
// one after the other in the same run, at the usual priority and at the reader's (nice 10). Prints pages per second of each and their ratio, the size
// of the index against the size of the text, and the largest resident memory a text reader used.
// Release build, idle machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench/viewer/GeneratedPdf.h"
#include "common/ChildProcess.h"
#include "fulltext/TextExtractor.h"
#include "fulltext/TextIndex.h"
#include "fulltext/TextIndexer.h"

using namespace VellumText;
using Clock = std::chrono::steady_clock;

namespace {

std::string lineOf(int document, int page, int line)
{
    static const char* const syllables[] = {"ka",  "ren", "to",  "mi", "sal", "ve",
                                            "dor", "lu",  "pen", "ar", "gos", "ti"};
    std::string text;
    unsigned seed = unsigned(document) * 31337u + unsigned(page) * 7919u + unsigned(line) * 104729u;
    for (int word = 0; word < 10; ++word) {
        const int length = 2 + int(seed % 3);
        for (int s = 0; s < length; ++s) {
            seed = seed * 1103515245u + 12345u;
            text += syllables[(seed >> 16) % 12];
        }
        text += ' ';
    }
    return text;
}

// The text reader of this build tree: the benchmark lives in bench/, beside the application folder.
std::string HelperPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
            "VellumDesktop.app/VellumResource/vellum-textextract")
        .string();
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

long ChildrenPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    const int documents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const std::filesystem::path folder =
        std::filesystem::path(argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string()) /
        ("bench_fulltext_index-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::vector<TextSource> sources;
    std::uintmax_t pdfBytes = 0;
    for (int d = 0; d < documents; ++d) {
        const std::string path = (folder / ("doc" + std::to_string(d) + ".pdf")).string();
        GeneratedPdf::writeText(path, pages, 40, [d](int page, int line) { return lineOf(d, page, line); });
        pdfBytes += std::filesystem::file_size(path);
        sources.push_back({d + 1, "doc" + std::to_string(d), path});
    }
    const double totalPages = double(documents) * pages;
    std::printf("%d PDFs of %d pages (%.1f MB)\n", documents, pages, double(pdfBytes) / 1e6);

    for (int run = 0; run < 3; ++run) {
        const std::string indexPath = (folder / ("index" + std::to_string(run) + ".sqlite")).string();
        Clock::time_point start = Clock::now();
        TextIndexer::Summary summary;
        {
            TextIndex index(indexPath);
            const TextExtractor extractor(HelperPath(), ExtractionLimits{});
            summary = TextIndexer(index, extractor).run(sources);
        }
        const double ours = Seconds(Clock::now() - start);
        const long readerPeak = ChildrenPeakKiB();
        IndexStatus status = TextIndex(indexPath).status();

        // The anchor at the usual priority, and at the reader's own (nice 10), which is what
        // counts on a machine that has other work.
        double anchors[2] = {0, 0};
        for (int niced = 0; niced < 2; ++niced) {
            start = Clock::now();
            for (const TextSource& source : sources) {
                ChildProcess::Options options;
                options.searchPath = true;
                options.output = ChildProcess::Stream::null();
                options.error = ChildProcess::Stream::null();
                std::vector<std::string> argv = {"pdftotext", source.filePath, "-"};
                if (niced)
                    argv.insert(argv.begin(), {"nice", "-n", "10"});
                ChildProcess(argv, options).wait();
            }
            anchors[niced] = Seconds(Clock::now() - start);
        }
        std::printf("run %d: indexed %zu (%zu not); ours %.0f pages/s (%.2f s); pdftotext %.0f pages/s (%.2f s): "
                    "%.2fx its throughput; at nice 10 %.0f pages/s (%.2f s): %.2fx\n",
                    run + 1, summary.indexed, summary.notIndexed, totalPages / ours, ours, totalPages / anchors[0],
                    anchors[0], anchors[0] / ours, totalPages / anchors[1], anchors[1], anchors[1] / ours);
        std::printf("       index %.1f MB for %.1f MB of text (%.2fx); text reader peak RSS %.1f MB\n",
                    double(status.fileBytes) / 1e6, double(status.textBytes) / 1e6,
                    double(status.fileBytes) / double(std::max<std::int64_t>(1, status.textBytes)),
                    double(readerPeak) / 1024.0);
        TextIndex::Delete(indexPath);
    }
    if (argc <= 3) // a folder given keeps the PDFs for a look
        std::filesystem::remove_all(folder);
    return 0;
}
