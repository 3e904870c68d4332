// GetFileHash on a 256 MiB file against `md5sum` on the same file (page cache warm for both).
// Prints both times and their ratio; the target is a ratio of at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/QNUtilSystem.h"
#include "common/VellumUtilFile.h"

namespace {

std::string g_path;

void makeFile(const std::string& path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<unsigned char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    for (std::size_t written = 0; written < size; written += block.size())
        if (::write(fd, block.data(), block.size()) < 0)
            std::abort();
    ::close(fd);
}

void BM_GetFileHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VellumUtil::GetFileHash(g_path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (256 << 20));
}

void BM_Md5sumCommand(benchmark::State& state)
{
    for (auto _ : state)
        if (VellumUtil::LaunchApplication({"md5sum", g_path}) != 0)
            state.SkipWithError("md5sum failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (256 << 20));
}

BENCHMARK(BM_GetFileHash)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Md5sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Collects the real time of each run so the ratio can be printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const double ms = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("GetFileHash") != std::string::npos)
                ours = ms;
            else if (run.benchmark_name().find("Md5sum") != std::string::npos)
                anchor = ms;
        }
    }
    double ours = 0;
    double anchor = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vellum-bench-hash.bin";
    makeFile(g_path, 256u << 20);
    VellumUtil::GetFileHash(g_path); // warm the page cache for both contenders

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ::unlink(g_path.c_str());
    if (reporter.anchor > 0)
        std::printf("GetFileHash / md5sum = %.2f (target <= 1.5)\n", reporter.ours / reporter.anchor);
    return 0;
}
