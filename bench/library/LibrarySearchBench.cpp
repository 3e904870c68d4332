/*
 * Times the in-memory side of library search on generated contents: building match keys, testing
 * them against a query, and sorting. Each benchmark makes its contents before the timed loop, so
 * only the folding, matching or sorting is measured. The keys built in the first benchmark are the
 * same kind that the keystroke benchmark prepares untimed and then scans.
 */
#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "library/ContentsMatcher.h"
#include "library/ContentsOrder.h"
#include "library/LibraryContents.h"

using namespace VellumLibrary;

namespace {

constexpr int kContents = 100000;

// Titles and authors of mixed scripts, accents and widths, as a real library holds.
std::vector<LibraryContent> MakeContents()
{
    static const char* const kWords[] = {"Émile", "Zola",   "Misérables", "吾輩は猫である", "ＶＥＬＬＵＭ", "ｶﾞｲﾄﾞ",
                                         "Dune",  "Straße", "Novel",      "Manga",          "夏目漱石",     "Hugo"};
    std::vector<LibraryContent> contents(kContents);
    for (int i = 0; i < kContents; ++i) {
        LibraryContent& content = contents[static_cast<std::size_t>(i)];
        content.id = i + 1;
        // The divisors 12 and 7 make the words vary at different rates. Content 100 gets the title
        // "ＶＥＬＬＵＭ Novel 100" and the author "Misérables Author 3"; the number keeps every title
        // distinct.
        content.title = std::string(kWords[i % 12]) + " " + kWords[(i / 12) % 12] + " " + std::to_string(i);
        content.author = std::string(kWords[(i / 7) % 12]) + " Author " + std::to_string(i % 97);
        content.distributor = i % 2 ? "Vellum Books" : "ストア";
        content.keywords = "keyword" + std::to_string(i % 31);
        content.downloadDate = "2026-01-01 00:00:" + std::to_string(i);
    }
    return contents;
}

// Folding every content once, when the library is read.
void BM_MatchKeys(benchmark::State& state)
{
    const auto contents = MakeContents();
    for (auto _ : state) {
        std::vector<std::string> keys;
        // Reserved up front so that regrowing the vector does not count in the time.
        keys.reserve(contents.size());
        for (const auto& c : contents)
            keys.push_back(ContentsMatcher::MatchKey(c.title, c.author, c.distributor, c.keywords));
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_MatchKeys)->Unit(benchmark::kMillisecond);

// One keystroke: the search text folded, then every kept key tested.
void BM_Keystroke(benchmark::State& state)
{
    const auto contents = MakeContents();
    std::vector<std::string> keys;
    for (const auto& c : contents)
        keys.push_back(ContentsMatcher::MatchKey(c.title, c.author, c.distributor, c.keywords));
    const char* const queries[] = {"zola", "emile miserables", "ｶﾞｲﾄﾞ 夏目", "no such words"};
    for (auto _ : state) {
        // Built inside the loop because a new search text has to be folded at each keystroke,
        // unlike the keys.
        const ContentsMatcher matcher(queries[state.range(0)]);
        std::size_t found = 0;
        for (const auto& key : keys)
            found += matcher.Matches(key) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
// The range is the index into the four queries and must change with that array.
BENCHMARK(BM_Keystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A column click: 100,000 contents sorted by a text field (folded once each) or a date.
void BM_Sort(benchmark::State& state)
{
    const auto contents = MakeContents();
    const auto field = static_cast<ContentsSortField>(state.range(0));
    for (auto _ : state) {
        // Filled anew in each iteration; otherwise every pass after the first would sort positions
        // already in order. Only the positions move, and the contents stay as generated.
        std::vector<std::size_t> positions(contents.size());
        std::iota(positions.begin(), positions.end(), 0);
        SortContents(positions, contents, field, false);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(BM_Sort)
    ->Arg(static_cast<int>(ContentsSortField::Title))
    ->Arg(static_cast<int>(ContentsSortField::Downloaded))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
