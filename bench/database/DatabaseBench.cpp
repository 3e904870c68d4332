// Library database benchmarks on a library of 10,000 contents unless given (each with information,
// tag and store rows). The sqlite3 shell runs the equivalent statements on the same file as the
// anchor: the shell's own ".timer" figure is reported as manual time.
//
//   build/rel/bench/bench_database [contents] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "bench/database/LibraryFill.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"

namespace {

int s_contents = 10000; // set from the command line before the first benchmark runs

std::string downloadIdOf(int i)
{
    return "download-" + std::to_string(i);
}

// A fresh application folder for the run, removed at exit.
class TempBundle {
public:
    TempBundle()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vellum-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        setenv("VELLUM_BUNDLE", (m_path + "/VellumDesktop.app").c_str(), 1);
        // A distribution's custom file, as an installed application has one.
        std::filesystem::create_directories(m_path + "/VellumDesktop.app/Resources");
        std::ofstream(m_path + "/VellumDesktop.app/Resources/custom.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"><dict>"
               "<key>OwnerID</key><string>1</string>"
               "<key>CustomName</key><string>Vellum</string>"
               "<key>ProductionHost</key><string>weblib.example</string>"
               "<key>AtRestKey</key><string>00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff</string>"
               "</dict></plist>\n";
    }
    ~TempBundle()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A library folder with the schema made by start-up and s_contents registered contents.
class Library {
public:
    Library()
    {
        paths = VellumDBStartup::DefaultPaths();
        VellumDBStartup::InitDataBase(paths, "Trash");
        FillLibrary(paths.library, s_contents);
    }

    // Runs statements in the sqlite3 shell with its timer on; the sum of the "real" times, seconds.
    double shellSeconds(const std::string& statements) const
    {
        const std::string script = dir.file("shell.sql");
        std::ofstream(script) << ".output /dev/null\n.timer on\n" << statements << "\n";
        const std::string command = "sqlite3 -batch '" + paths.library + "' < '" + script + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe)
            throw std::runtime_error("sqlite3 shell not found");
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe.get()))
            output += buffer;
        static const std::regex real(R"(Run Time: real ([0-9.]+))");
        double total = 0;
        int found = 0;
        for (std::sregex_iterator it(output.begin(), output.end(), real), end; it != end; ++it, ++found)
            total += std::stod((*it)[1]);
        if (found == 0)
            throw std::runtime_error("unexpected shell output: " + output);
        return total;
    }

    TempBundle dir;
    VellumDBStartup::Paths paths;
};

Library& library()
{
    static Library instance;
    return instance;
}

void BM_StartupInitialisation(benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
        VellumDBStartup::InitDataBase(lib.paths, "Trash");
}
BENCHMARK(BM_StartupInitialisation)->Unit(benchmark::kMillisecond);

// What the content views do: a table object for one operation, all rows newest first.
void BM_OrderedRead(benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state) {
        VellumDB_ContentsInfo info(lib.paths.library);
        info.OpenContents_DB();
        std::vector<VellumDB_contentsinfotable> rows;
        if (info.GetALlDataWithOrderColmn(rows, "download_date", true) != s_contents)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_OrderedRead)->Unit(benchmark::kMillisecond);

void BM_Shell_OrderedRead(benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
        state.SetIterationTime(lib.shellSeconds(
            "SELECT id,title,author,distributor_name,distributor_url,keywords,meta_name1,meta_value1,meta_name2,"
            "meta_value2,meta_name3,meta_value3,meta_name4,meta_value4,meta_name5,meta_value5,page_count,"
            "thumb_filename,download_date,last_access_date FROM library_contents_info ORDER BY download_date DESC;"));
}
BENCHMARK(BM_Shell_OrderedRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One lookup on an open table object (version check, query, decipher last_modify).
void BM_LookupByDownloadID(benchmark::State& state)
{
    auto& lib = library();
    VellumDB_Contents contents(lib.paths.library);
    contents.OpenContents_DB();
    int i = 0;
    for (auto _ : state) {
        auto row = contents.SelectDataByColumn("download_id", downloadIdOf(1 + (i++ * 7) % s_contents));
        if (!row)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_LookupByDownloadID)->Unit(benchmark::kMicrosecond);

// The same as a caller does it: construct, open, select, close.
void BM_LookupByDownloadIDWithOpen(benchmark::State& state)
{
    auto& lib = library();
    int i = 0;
    for (auto _ : state) {
        VellumDB_Contents contents(lib.paths.library);
        contents.OpenContents_DB();
        auto row = contents.SelectDataByColumn("download_id", downloadIdOf(1 + (i++ * 7) % s_contents));
        if (!row)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_LookupByDownloadIDWithOpen)->Unit(benchmark::kMicrosecond);

void BM_Shell_LookupByDownloadID(benchmark::State& state)
{
    auto& lib = library();
    for (auto _ : state)
        state.SetIterationTime(
            lib.shellSeconds("SELECT * FROM library_contents WHERE download_id='" + downloadIdOf(4321) + "';"));
}
BENCHMARK(BM_Shell_LookupByDownloadID)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// The label and the stores of one content, as the views and synchronisation read them.
void BM_TagAndStoresOfContent(benchmark::State& state)
{
    auto& lib = library();
    VellumDB_ContentsTag tags(lib.paths.library);
    VellumDB_ContentsSales links(lib.paths.library);
    tags.OpenContents_DB();
    links.OpenContents_DB();
    int i = 0;
    for (auto _ : state) {
        const std::string id = std::to_string(1 + (i++ * 7) % s_contents);
        auto tag = tags.SelectDataByColumn("id", id);
        auto stores = links.SelectDataByColumn("id", id);
        if (!tag || stores.size() != 1)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(stores.data());
    }
}
BENCHMARK(BM_TagAndStoresOfContent)->Unit(benchmark::kMicrosecond);

void BM_UpdateLastModify(benchmark::State& state)
{
    auto& lib = library();
    int i = 0;
    for (auto _ : state) {
        VellumDB_Contents contents(lib.paths.library);
        contents.OpenContents_DB();
        contents.UpdateLastModify(std::to_string(1 + (i++ * 13) % s_contents));
    }
}
BENCHMARK(BM_UpdateLastModify)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A leading number is the library's size; the rest goes to Google Benchmark.
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') {
        s_contents = std::atoi(argv[1]);
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    if (s_contents < 1) {
        std::fprintf(stderr, "usage: bench_database [contents] [benchmark options]\n");
        return 2;
    }
    benchmark::AddCustomContext("contents", std::to_string(s_contents));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
