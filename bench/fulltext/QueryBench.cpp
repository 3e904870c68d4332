// bench_fulltext_query [contents] [pages per content] [index path]
// Builds (or, when the index at the given path exists, reuses) a full-text index of `contents`
// contents (default 10,000) of `pages` pages each (default 100: 1,000,000 pages) of generated
// text: 60 words a page drawn from 20,000 made-up words with a skewed frequency, one line of
// Japanese on every fifth page. Then times searches as a user types them, each asked for the
// best 50 contents: rare, common and several words, phrases, Japanese. Median and slowest of
// 11 runs each. Release build, idle machine; nothing is committed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fulltext/TextIndex.h"

using namespace VellumText;
using Clock = std::chrono::steady_clock;

namespace {

std::string Word(unsigned n)
{
    static const char* const syllables[] = {"ka",  "ren", "to",  "mi", "sal", "ve",  "dor", "lu",
                                            "pen", "ar",  "gos", "ti", "bo",  "nex", "qui", "er"};
    std::string word;
    do {
        word += syllables[n % 16];
        n /= 16;
    } while (n);
    return word;
}

struct Random {
    unsigned long long state;
    unsigned next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return unsigned(state >> 33);
    }
};

std::string PageText(int content, int page)
{
    static const char* const japanese[] = {"吾輩は猫である。", "名前はまだ無い。", "東京の図書館で本を読む。",
                                           "どこで生れたかとんと見当がつかぬ。"};
    Random random{static_cast<unsigned long long>(content) * 1000003ull + unsigned(page)};
    std::string text;
    for (int w = 0; w < 60; ++w) {
        // Skewed: small numbers (common words) far more often than large ones.
        const unsigned a = random.next() % 20000, b = random.next() % 20000;
        text += Word(std::min(a, b) * (random.next() % 2 ? 1 : std::min(a, b) % 7 + 1) % 20000);
        text += w % 12 == 11 ? "\n" : " ";
    }
    if (page % 5 == 0)
        text += japanese[(content + page) % 4];
    if (content % 997 == 0 && page == 42)
        text += " the quixotic knight rode on";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const int contents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const std::string path =
        argc > 3 ? argv[3] : (std::filesystem::temp_directory_path() / "bench_fulltext_query.sqlite").string();
    const bool reuse = std::filesystem::exists(path);
    {
        TextIndex index(path);
        if (!reuse || index.documents().size() != std::size_t(contents)) {
            const Clock::time_point start = Clock::now();
            for (int c = 1; c <= contents; ++c) {
                std::vector<std::string> text;
                for (int p = 0; p < pages; ++p)
                    text.push_back(PageText(c, p));
                IndexedDocument document;
                document.contentId = c;
                document.contentsKey = "content" + std::to_string(c);
                index.store(document, text);
                if (c % 1000 == 0)
                    std::fprintf(stderr, "\r%d of %d contents", c, contents);
            }
            std::fprintf(stderr, "\n");
            std::printf("built the index of %d contents, %lld pages in %.0f s\n", contents,
                        static_cast<long long>(contents) * pages,
                        std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    TextIndex index(path);
    const IndexStatus status = index.status();
    std::printf("index: %zu contents, %lld pages, %.0f MB of text, %.0f MB on disk\n", status.indexed,
                static_cast<long long>(status.pages), double(status.textBytes) / 1e6, double(status.fileBytes) / 1e6);

    const char* const queries[] = {"quixotic", "ka", "renka tomi",       "\"quixotic knight\"", "\"ka ren\"",
                                   "名前",     "猫", "\"東京の図書館\"", "nosuchwordanywhere"};
    for (const char* query : queries) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int run = 0; run < 11; ++run) {
            const Clock::time_point start = Clock::now();
            found = index.search(query, 50).size();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-22s %3zu contents: median %8.1f ms, slowest %8.1f ms\n", query, found, times[5], times.back());
    }
    return 0;
}
