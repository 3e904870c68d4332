// Merging the reading state of 100,000 contents as a synchronisation does: reading another
// computer's document, merging it into this computer's state and writing the result (target:
// under a second and 32 MB). Memory is the growth of the process's peak resident size over one
// round, read from the kernel (VmHWM, reset through /proc/self/clear_refs).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "sync/ReadingStateCodec.h"

namespace {

constexpr int kContents = 100000;
constexpr std::int64_t kT = 1'800'000'000'000;

// A state of `kContents` contents as a computer would keep it: every content with a place, most
// with a zoom, some with a spread and a few bookmarks.
ReadingState makeState(const std::string& libraryId, std::int64_t offset)
{
    ReadingState state;
    for (int i = 0; i < kContents; ++i) {
        const std::string id = "dl" + std::to_string(1'000'000'000'000'000LL + i) + "abcdef0123456789";
        state.setPlace(id, i % 400, -1, kT + offset + i, libraryId);
        if (i % 4 != 0)
            state.setZoom(id, ReadingZoom::Mode::Scale, 1.25, kT + offset + i, libraryId);
        if (i % 10 == 0)
            state.setSpread(id, ReadingSpread::Mode::TwoPages, false, kT + offset, libraryId);
        if (i % 5 == 0) {
            state.setBookmark(id, 12, "a short note", kT + offset, libraryId);
            state.setBookmark(id, 40, "", kT + offset, libraryId);
        }
    }
    return state;
}

long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void BM_MergeReadingState(benchmark::State& state)
{
    const std::string remote = ReadingStateCodec::Write(makeState("library-B", 7));
    const ReadingState local = makeState("library-A", 0);
    const auto known = [](const std::string&) { return true; };
    long growth = 0;
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReadingState mine = local;
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = residentKiB();
        state.ResumeTiming();
        ReadingStateCodec::MergeInto(mine, remote, known);
        mine.prune(known, kT);
        const std::string merged = ReadingStateCodec::Write(mine);
        benchmark::DoNotOptimize(merged.data());
        written = merged.size();
        state.PauseTiming();
        growth = std::max(growth, peakKiB() - before);
        state.ResumeTiming();
    }
    state.counters["contents"] = kContents;
    state.counters["document_MB"] = static_cast<double>(remote.size()) / (1024 * 1024);
    state.counters["merged_MB"] = static_cast<double>(written) / (1024 * 1024);
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024;
}
BENCHMARK(BM_MergeReadingState)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
