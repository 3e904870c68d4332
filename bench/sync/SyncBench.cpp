// Each figure beside its anchor, measured in the same run:
// - a download-direction synchronisation of N contents (N / 50 pages of the contents list) into
//   an empty library, beside the sqlite3 shell inserting the same rows in one transaction; then a
//   second synchronisation with nothing new;
// - a storage upload of a large file to s3rver, beside curl -T sending the same request;
// - three content downloads at once from the reference server's store, beside curl fetching the
//   same files in parallel.
// The reference server and s3rver run as their own processes, so the memory figures are the
// client's own: the peak growth of resident memory while it works.
//
//   build/rel/bench/bench_sync [CONTENTS (10000)] [--upload-mb=1024] [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cloudstorage/OperationQueue.h"
#include "common/QNHttpTransfer.h"
#include "common/QNUtilDate.h"
#include "cloudstorage/S3OperationType.h"
#include "sync/S3Sync.h"
#include "tests/support/peers/S3rverProcess.h"
#include "tests/support/peers/WeblibdProcess.h"
#include "tests/support/TestCertificates.h"
#include "cloudstorage/VLDTOGetAwsInfo.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"
#include "acquisition/VLOperationDownloadFile.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_Identity.h"

namespace {

int g_contents = 10000;
int g_uploadMegabytes = 1024;
constexpr const char* kUser = "benchuser";
constexpr const char* kCode = "bench-access-code";

std::string shell(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("could not run " + command);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    return output;
}

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// Resident memory of this process, in bytes.
long long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Samples resident memory while it lives; peakGrowth() is the highest value above the start.
class MemorySampler {
public:
    MemorySampler() : m_start(residentBytes()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                m_peak = std::max<long long>(m_peak, residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~MemorySampler() { stop(); }
    void stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            m_peak = std::max<long long>(m_peak, residentBytes());
        }
    }
    double peakGrowthMB() const { return static_cast<double>(m_peak - m_start) / 1048576.0; }

private:
    long long m_start;
    std::atomic<long long> m_peak;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vellum-sync-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The reference server as its own process, started when the library first needs it.
class WebLibd {
public:
    explicit WebLibd(const std::string& dataDir) : m_dataDir(dataDir) { }

    // Runs an admin command (with `input` as one line on its standard input); returns what it
    // printed on standard output.
    std::string admin(const std::vector<std::string>& arguments, const std::string& input = {}) const
    {
        std::string output;
        WeblibdProcess::admin(m_dataDir, arguments, input.empty() ? input : input + "\n", &output);
        return output;
    }

    // Over HTTPS when a certificate and key are given.
    void start(const std::string& certFile = {}, const std::string& keyFile = {})
    {
        std::vector<std::string> args = {"--data", m_dataDir, "--quiet"};
        if (!certFile.empty())
            args.insert(args.end(), {"--cert", certFile, "--key", keyFile});
        m_process.emplace(args, "/dev/null");
        baseUrl = m_process->baseUrl();
        host = baseUrl.substr(baseUrl.find("//") + 2);
        port = std::to_string(m_process->port());
    }

    std::string database() const { return m_dataDir + "/weblibd.sqlite3"; }
    std::string baseUrl;
    std::string host;
    std::string port;

private:
    std::string m_dataDir;
    std::optional<WeblibdProcess> m_process;
};

// A library in a temporary application folder whose account the server knows, in debug mode
// against the server (plain HTTP to the staging host).
struct Setup {
    TempDir dir;
    WebLibd server{dir.path + "/server"};
    VellumDBStartup::Paths paths;

    Setup()
    {
        std::filesystem::create_directories(dir.path + "/server");
        setenv("VELLUM_BUNDLE", (dir.path + "/VellumDesktop.app").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path + "/xdg").c_str(), 1);
        server.admin({"create-account", "--user", kUser, "--access-code-stdin"}, kCode);
    }

    void startLibrary()
    {
        if (server.baseUrl.empty())
            server.start();
        paths = VellumDBStartup::DefaultPaths();
        VellumDBStartup::InitDataBase(paths, "Trash");
        VellumDB_Identity identity(paths.identity);
        identity.OpenContents_DB();
        identity.InsertData({"aid", kUser});
        identity.InsertData({"ac", kCode});
        if (!identity.SelectDataFromName("lid"))
            identity.InsertData({"lid", "0123456789abcdef0123456789abcdef"});
        VellumConfigFile config;
        config.SetConfigInfo("debug_mode", "1");
        config.SetConfigInfo("staging_host", server.host);
    }
};

std::string contentSql(int i)
{
    const std::string n = std::to_string(i);
    return "INSERT INTO contents(download_id, user_id, contents_id, file_type, title, author, keywords,"
           " distributor_name, distributor_url, file_size, original_file_name, page_count, label_id, download_date,"
           " last_access_date, last_modify, changed) VALUES('download" +
           n + "', '" + kUser + "', 'contents" + n + "', '1', 'Title of content number " + n + "', 'Author " +
           std::to_string(i % 300) + "', 'novel mystery', 'Store', 'https://store.example/', 123456, 'Original " + n +
           ".pdf', 240, 'label" + std::to_string(i % 20) +
           "', '2026-01-02 03:04:05', '2026-01-02 03:04:05', '2026-01-02 03:04:05', 1);"
           "INSERT INTO contents_sales VALUES('download" +
           n + "', " + std::to_string(10000 + i % 10) + ");";
}

// Seconds the sqlite3 shell takes to write the rows a synchronisation of `count` contents
// brings (contents, information, tag and sales links) into an empty library in one transaction.
double shellInsertSeconds(int count)
{
    TempDir dir;
    setenv("VELLUM_BUNDLE", (dir.path + "/VellumDesktop.app").c_str(), 1);
    auto paths = VellumDBStartup::DefaultPaths();
    VellumDBStartup::InitDataBase(paths, "Trash");
    const std::string script = dir.path + "/insert.sql";
    {
        std::ofstream sql(script);
        sql << ".timer on\nBEGIN;\n";
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            sql << "INSERT INTO library_contents(id,contents_id,download_id,original_file_name,file_name,file_type,"
                   "last_modify,delete_flag,file_size,registerd,upload,recycle,global_id) VALUES("
                << n << ",'contents" << n << "','download" << n << "','Original " << n << ".pdf','" << std::hex
                << (0x10000000 + i) << std::dec
                << "','1','2026-01-02 03:04:05',0,123456,1,0,0,1);\n"
                   "INSERT INTO library_contents_info(id,title,author,distributor_name,distributor_url,keywords,"
                   "page_count,thumb_filename,download_date,last_access_date) VALUES("
                << n << ",'Title of content number " << n << "','Author " << i % 300
                << "','Store','https://store.example/','novel mystery',240,'" << std::hex << (0x20000000 + i)
                << std::dec << "','2026-01-02 03:04:05','2026-01-02 03:04:05');\n"
                << "INSERT INTO library_contents_tag VALUES(" << n << ",'label" << i % 20 << "');\n"
                << "INSERT INTO library_contents_sales VALUES(" << n << "," << 10000 + i % 10 << ");\n";
        }
        sql << "COMMIT;\n";
    }
    const std::string output = shell("sqlite3 -batch '" + paths.library + "' < '" + script + "' 2>&1");
    static const std::regex real(R"(Run Time: real ([0-9.]+))");
    double total = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), real), end; it != end; ++it)
        total += std::stod((*it)[1]);
    return total;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A download-direction synchronisation of every content into an empty library (the figure),
// the shell writing the same rows (its anchor) and a second synchronisation with nothing new.
void BM_SyncDownload(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Setup setup;
        {
            sqlite3* db = nullptr;
            sqlite3_open(setup.server.database().c_str(), &db);
            exec(db, "BEGIN");
            for (int s = 0; s < 10; ++s)
                exec(db, "INSERT INTO sales(sales_id, title, type, sales_url, icon_url, changed) VALUES(" +
                             std::to_string(10000 + s) +
                             ", 'Store', 1, 'https://store.example/', "
                             "'https://store.example/icon.png', 1)");
            for (int l = 0; l < 20; ++l)
                exec(db, "INSERT INTO label(user_id, label_id, name, changed) VALUES('" + std::string(kUser) +
                             "', 'label" + std::to_string(l) + "', 'Label " + std::to_string(l) + "', 1)");
            for (int i = 1; i <= count; ++i)
                exec(db, contentSql(i));
            exec(db, "COMMIT");
            sqlite3_close(db);
        }
        setup.startLibrary();
        MemorySampler memory;
        auto start = std::chrono::steady_clock::now();
        bool merged = S3Sync(nullptr).SyncServerDBProcess();
        const double seconds = secondsSince(start);
        memory.stop();
        start = std::chrono::steady_clock::now();
        merged = S3Sync(nullptr).SyncServerDBProcess() && merged;
        const double secondSeconds = secondsSince(start);
        state.SetIterationTime(seconds);
        VellumDB_Contents contents(setup.paths.library);
        contents.OpenContents_DB();
        if (!merged || contents.GetRowsFromTable("library_contents") != count)
            state.SkipWithError("the synchronisation did not bring every content");
        const double shell = shellInsertSeconds(count);
        state.counters["sync_s"] = seconds;
        state.counters["shell_s"] = shell;
        state.counters["x_shell"] = shell > 0 ? seconds / shell : 0;
        state.counters["second_sync_s"] = secondSeconds;
        state.counters["peak_rss_growth_MB"] = memory.peakGrowthMB();
    }
}

// A storage upload of a large content to s3rver (the figure) and curl -T sending the same
// request (its anchor); the reference server signs both over HTTPS.
void BM_Upload(benchmark::State& state)
{
    const std::int64_t megabytes = state.range(0);
    auto& storage = S3rverProcess::Shared();
    const std::string bucket = storage.CreateBucket();
    TestCertificates certificates;
    Setup setup;
    const std::string trusted = setup.dir.path + "/trusted.pem";
    shell("cat '" + certificates.caFile() + "' '" + storage.caFile() + "' > '" + trusted + "'");
    QNHttpTransfer::SetCABundle(trusted);
    setup.server.admin({"set-storage", "--bucket", bucket, "--access-id", S3rverProcess::kAccessKey, "--host",
                        storage.host(), "--secret-stdin"},
                       "S3RVER");
    {
        sqlite3* db = nullptr;
        sqlite3_open(setup.server.database().c_str(), &db);
        for (const char* id : {"ab77ee", "ab77ef"}) {
            exec(db,
                 std::string("INSERT INTO contents(download_id, user_id, contents_id, file_type, changed) VALUES('d-") +
                     id + "', '" + kUser + "', '" + id + "', '1', 1)");
            // The store's sale, which the storage signature asks for.
            exec(db, std::string("INSERT INTO purchase(download_id, user_id, contents_id, created) VALUES('d-") + id +
                         "', '" + kUser + "', '" + id + "', 1)");
        }
        sqlite3_close(db);
    }
    setup.server.start(certificates.certFile(), certificates.keyFile());
    setup.startLibrary();
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "0");
    config.SetConfigInfo("production_host", "localhost:" + setup.server.port);
    config.SetConfigInfo("ca_bundle", trusted);

    const std::string file = setup.dir.path + "/large.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::string piece(1 << 20, 'x');
        for (std::int64_t m = 0; m < megabytes; ++m) {
            piece[0] = static_cast<char>('a' + m % 26);
            out << piece;
        }
    }
    const double bytes = static_cast<double>(megabytes << 20);
    for (auto _ : state) {
        MemorySampler memory;
        auto start = std::chrono::steady_clock::now();
        VLOperationExchangeWithAmazonS3 put(S3PutContents, "ab77ee", std::nullopt, file, nullptr, false, nullptr);
        put.start();
        const double seconds = secondsSince(start);
        memory.stop();
        if (put.statusCode() != 200)
            state.SkipWithError("the upload was not stored");
        state.SetIterationTime(seconds);

        // The anchor sends the request the library would send, signed the same way.
        VLOperationExchangeWithAmazonS3 same(S3PutContents, "ab77ef", std::nullopt, file, nullptr, false, nullptr);
        const std::string date = VLOperationExchangeWithAmazonS3::dateText(QNUtil::now());
        const auto info = VLOperationExchangeWithAmazonS3::getAwsInfo(
            VLOperationExchangeWithAmazonS3::awsInfoQuery(S3PutContents, same.target(), bucket, {}, date), false);
        const QNURLRequest request = same.makeS3Request(*info, date);
        std::string command = "curl -sS -o /dev/null -w '%{http_code}' --cacert '" + trusted + "' -T '" + file + "'";
        for (const auto& [name, value] : request.headerFields())
            command += " -H '" + name + ": " + value + "'";
        command += " -H 'Expect:' '" + request.url() + "'";
        start = std::chrono::steady_clock::now();
        const std::string status = shell(command);
        const double curlSeconds = secondsSince(start);
        if (status != "200")
            state.SkipWithError(("curl -T answered " + status).c_str());
        state.counters["MB_per_s"] = bytes / 1048576.0 / seconds;
        state.counters["curl_MB_per_s"] = bytes / 1048576.0 / curlSeconds;
        state.counters["x_curl_throughput"] = curlSeconds / seconds;
        state.counters["peak_rss_growth_MB"] = memory.peakGrowthMB();
    }
    QNHttpTransfer::SetCABundle(std::nullopt);
}

// Three store files of the given size (MB) served by the reference server.
struct Store {
    Setup setup;
    std::vector<std::string> urls;
    std::int64_t bytes = 0;

    explicit Store(int megabytes)
    {
        const std::string chunk(1 << 20, 'v');
        // Contents arrive as PDF files or are refused, so each file opens as one.
        const std::string head = "%PDF-1.7\n";
        for (int f = 0; f < 3; ++f) {
            const std::string file = setup.dir.path + "/content" + std::to_string(f) + ".bin";
            {
                std::ofstream out(file, std::ios::binary);
                out << head;
                for (int m = 0; m < megabytes; ++m) {
                    out << chunk;
                    out << static_cast<char>('a' + f); // files differ
                }
            }
            // Contents of this type are named by their MD5 digest, which the command prints.
            std::string id =
                setup.server.admin({"add-publication", "--file", file, "--type", "QNEPUB", "--name", "content.bin"});
            while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
                id.pop_back();
            if (id.empty())
                throw std::runtime_error("the store did not take " + file);
            std::filesystem::remove(file);
            urls.push_back("/store/contents/" + id + "/content.bin");
            bytes += static_cast<std::int64_t>(head.size()) + static_cast<std::int64_t>(megabytes) * ((1 << 20) + 1);
        }
        setup.startLibrary();
        for (auto& url : urls)
            url = setup.server.baseUrl + url;
    }
};

void BM_Download3Files(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto queue = std::make_shared<OperationQueue>(3);
        std::vector<std::shared_ptr<VLOperationDownloadFile>> downloads;
        MemorySampler memory;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t f = 0; f < store.urls.size(); ++f) {
            auto download = std::make_shared<VLOperationDownloadFile>(
                store.urls[f], store.setup.dir.path + "/got" + std::to_string(f), nullptr);
            downloads.push_back(download);
            queue->addOperation(download, [download] { download->run(); });
        }
        queue->waitUntilAllOperationsAreFinished();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        memory.stop();
        state.SetIterationTime(seconds);
        // A download that failed left no file: the run is reported as failed, not as fast.
        std::int64_t got = 0;
        for (std::size_t f = 0; f < downloads.size(); ++f) {
            std::error_code missing;
            const auto size = std::filesystem::file_size(store.setup.dir.path + "/got" + std::to_string(f), missing);
            got += missing ? 0 : static_cast<std::int64_t>(size);
        }
        if (got != store.bytes) {
            state.SkipWithError("a download failed or is incomplete");
            break;
        }
        state.counters["MB_per_s"] = static_cast<double>(got) / 1048576.0 / seconds;
        state.counters["peak_rss_growth_MB"] = memory.peakGrowthMB();
    }
}
BENCHMARK(BM_Download3Files)->Arg(20)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The anchor: curl fetching the same three files in parallel.
void BM_Curl_Download3Files(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string command = "curl -s --parallel --parallel-max 3";
        for (std::size_t f = 0; f < store.urls.size(); ++f)
            command += " -o '" + store.setup.dir.path + "/curl" + std::to_string(f) + "' '" + store.urls[f] + "'";
        const auto start = std::chrono::steady_clock::now();
        shell(command);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = static_cast<double>(store.bytes) / 1048576.0 / seconds;
    }
}
BENCHMARK(BM_Curl_Download3Files)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The sizes come first; what is left goes to the benchmark library.
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--upload-mb=", 0) == 0)
            g_uploadMegabytes = std::stoi(arg.substr(12));
        else if (!arg.empty() && arg[0] != '-')
            g_contents = std::stoi(arg);
        else
            rest.push_back(argv[i]);
    }
    // s3rver is found in the source tree.
    setenv("VELLUM_SOURCE_DIR", VELLUM_SOURCE_DIR, 0);
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;
    benchmark::RegisterBenchmark("BM_SyncDownload", BM_SyncDownload)
        ->Arg(g_contents)
        ->ArgName("contents")
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Upload", BM_Upload)
        ->Arg(g_uploadMegabytes)
        ->ArgName("MB")
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
