// Library database benchmarks on a library of 10,000 contents (each with information, tag and
// store rows). The sqlite3 shell runs the equivalent statements on the same file as the anchor:
// the shell's own ".timer" figure is reported as manual time.
//
//   build/rel/bench/bench_database [--benchmark_filter=...]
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

#include "VellumDBCipher.h"
#include "VellumDBStartup.h"
#include "VellumDB_Contents.h"
#include "VellumDB_ContentsInfo.h"
#include "VellumDB_ContentsSales.h"
#include "VellumDB_ContentsTag.h"

namespace {

constexpr int kContents = 10000;

std::string downloadIdOf(int i) { return "download-" + std::to_string(i); }

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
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

// A library folder with the schema made by start-up and 10,000 registered contents, filled in one
// transaction (the classes commit every statement, which would only measure the disk).
class Library {
public:
    Library()
    {
        paths = VellumDBStartup::DefaultPaths();
        VellumDBStartup::InitDataBase(paths, "Trash");
        sqlite3* db = nullptr;
        sqlite3_open(paths.library.c_str(), &db);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
        exec(db, "BEGIN");
        VellumDBCipher cipher;
        sqlite3_stmt* contents = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO library_contents(contents_id,download_id,original_file_name,file_name,"
                           "file_type,last_modify,delete_flag,file_size,registerd,upload,recycle,global_id,"
                           "contents_url,thumb_url) VALUES(?1,?2,?3,?4,'1',?5,0,123456,1,0,0,1,?6,?7)",
                           -1, &contents, nullptr);
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO library_contents_info(id,title,author,distributor_name,distributor_url,"
                           "keywords,meta_name1,meta_value1,page_count,thumb_filename,download_date,last_access_date) "
                           "VALUES(?1,?2,?3,'Store','https://store.example/','novel mystery','isbn',?4,240,?5,?6,'')",
                           -1, &info, nullptr);
        for (int i = 1; i <= kContents; ++i) {
            const std::string n = std::to_string(i);
            const auto text = [](sqlite3_stmt* s, int index, const std::string& value) {
                sqlite3_bind_text(s, index, value.c_str(), -1, SQLITE_TRANSIENT);
            };
            text(contents, 1, "contents-" + n);
            text(contents, 2, downloadIdOf(i));
            text(contents, 3, "Original " + n + ".pdf");
            text(contents, 4, n + ".pdf");
            text(contents, 5, *cipher.Encrypt(std::string("2012-05-01 13:45:00")));
            text(contents, 6, "https://storage.example/c/" + n);
            text(contents, 7, "https://storage.example/t/" + n);
            sqlite3_step(contents);
            sqlite3_reset(contents);
            const auto id = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int64(info, 1, id);
            text(info, 2, "Title of content number " + n);
            text(info, 3, "Author " + std::to_string(i % 300));
            text(info, 4, "978-" + n);
            text(info, 5, n + ".png");
            // Spread over about two years, not in insertion order.
            char date[32];
            const int day = (i * 7919) % 730;
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:00", 2011 + day / 365, 1 + (day % 365) / 31,
                          1 + (day % 31) % 28, i % 24, i % 60);
            text(info, 6, date);
            sqlite3_step(info);
            sqlite3_reset(info);
            const std::string links = "INSERT INTO library_contents_tag VALUES(" + std::to_string(id) + ",'label" +
                                      std::to_string(i % 20) + "');INSERT INTO library_contents_sales VALUES(" +
                                      std::to_string(id) + "," + std::to_string(10000 + i % 10) + ");";
            exec(db, links.c_str());
        }
        sqlite3_finalize(contents);
        sqlite3_finalize(info);
        for (int s = 0; s < 10; ++s) {
            const std::string store = "INSERT INTO library_sales VALUES(" + std::to_string(10000 + s) +
                                      ",'https://store.example/','Store','icon.png','https://store.example/icon.png',1)";
            exec(db, store.c_str());
        }
        exec(db, "COMMIT");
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
        if (info.GetALlDataWithOrderColmn(rows, "download_date", true) != kContents)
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
        auto row = contents.SelectDataByColumn("download_id", downloadIdOf(1 + (i++ * 7) % kContents));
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
        auto row = contents.SelectDataByColumn("download_id", downloadIdOf(1 + (i++ * 7) % kContents));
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
        const std::string id = std::to_string(1 + (i++ * 7) % kContents);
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
        contents.UpdateLastModify(std::to_string(1 + (i++ * 13) % kContents));
    }
}
BENCHMARK(BM_UpdateLastModify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
