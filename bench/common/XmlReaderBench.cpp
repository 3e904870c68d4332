// The XML reader on hostile shapes of answer: a root with very many children (read as the update
// check and the data file read them), and a small answer that declares one large entity and
// references it many times. Targets: 100,000 children in well under a second, and the entity
// answer costs no more than a few MB over its own size (it is refused).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "common/QNException.h"
#include "common/QNXmlReader.h"

namespace {

// Every child has a name of its own: the worst case for a reader that looks for repeated names.
std::string wideDocument(std::int64_t children)
{
    std::string text = "<VellumData>";
    for (std::int64_t i = 0; i < children; ++i)
        text += "<F" + std::to_string(i) + ">v</F" + std::to_string(i) + ">";
    return text + "</VellumData>";
}

// About 62 KB: one 50 KB entity referenced 2,000 times (100 MB if expanded).
std::string entityAnswer()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE GetVersion [<!ENTITY big \"" + std::string(50 * 1024, 'x') +
                       "\">]><GetVersion><Status>";
    for (int i = 0; i < 2000; ++i)
        text += "&big;";
    return text + "</Status></GetVersion>";
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Resets the peak resident size to the current one, so VmHWM afterwards is this step's peak.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ChildrenByDict(benchmark::State& state)
{
    const std::string text = wideDocument(state.range(0));
    const QNXmlReader reader(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.getChildrenByDict());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChildrenToSelectedLevel(benchmark::State& state)
{
    const std::string text = wideDocument(state.range(0));
    const QNXmlReader reader(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.getChildrenToSelectedLevel(reader.root(), 0, 3));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EntityAnswer(benchmark::State& state)
{
    const std::string text = entityAnswer();
    long growth = 0;
    long refused = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKiB("VmRSS");
        try {
            benchmark::DoNotOptimize(QNXmlReader(text).getChildrenByDict());
        } catch (const QNException&) {
            ++refused;
        }
        growth = std::max(growth, statusKiB("VmHWM") - before);
    }
    state.counters["input_KiB"] = static_cast<double>(text.size()) / 1024;
    state.counters["peak_growth_KiB"] = static_cast<double>(growth);
    state.counters["refused"] = static_cast<double>(refused) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_EntityAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChildrenByDict)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ChildrenToSelectedLevel)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();
