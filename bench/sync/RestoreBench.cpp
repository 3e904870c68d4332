// A new computer restores a whole library from cloud storage: "vellumctl download --all" of N
// contents of 1 MB each (first argument, default 1,000) from s3rver over HTTPS, the reference
// server signing every request, beside rclone copying the same objects with three transfers
// (rclone is given the storage credentials directly). Both run as whole programs, each timed
// from start to exit; the memory figure is vellumctl's peak resident size above that of a
// vellumctl run that does nothing. Targets: at least 0.8x rclone's throughput, growth < 32 MB.
//
//   build/rel/bench/bench_restore [CONTENTS (1000)] [--megabytes=1]
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/ChildProcess.h"
#include "common/VellumUtilFile.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/peers/S3rverProcess.h"
#include "tests/support/peers/WeblibdProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "restoreuser";
constexpr const char* kCode = "restore-access-code";

struct Run {
    double seconds = 0;
    long peakKB = 0;
    int status = -1;
};

// A program's full path from $PATH: child processes are started by path, not looked up.
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

// Runs a program to its end with standard output and error into files; its time and peak memory.
Run runProgram(const std::vector<std::string>& argv, const std::string& logPrefix)
{
    ChildProcess::Options options;
    options.output = ChildProcess::Stream::file(logPrefix + ".out");
    options.error = ChildProcess::Stream::file(logPrefix + ".err");
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child(argv, options);
    // Waited for here, with its resource use; the object no longer owns it.
    const pid_t pid = child.release();
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv)
{
    int count = 1000;
    int megabytes = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--megabytes=", 0) == 0)
            megabytes = std::max(1, std::atoi(arg.c_str() + 12));
        else
            count = std::max(1, std::atoi(arg.c_str()));
    }
    char pattern[] = "/tmp/vellum-restore-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::string work = pattern;
    const std::string vellumctl = std::string(VELLUM_BENCH_BINARY_DIR) + "/VellumDesktop.app/bin/vellumctl";

    // The storage and the reference server, each its own process, over HTTPS.
    TestCertificates certificates;
    S3rverProcess& storage = S3rverProcess::Shared();
    const std::string bucket = storage.CreateBucket();
    const std::string trusted = work + "/trusted.pem";
    std::ofstream(trusted) << readAll(certificates.caFile()) << readAll(storage.caFile());
    const std::string serverData = work + "/server";
    fs::create_directories(serverData);
    WeblibdProcess::admin(serverData, {"create-account", "--user", kUser, "--access-code-stdin"},
                          std::string(kCode) + "\n");
    WeblibdProcess::admin(serverData,
                          {"set-storage", "--bucket", bucket, "--access-id", S3rverProcess::kAccessKey, "--host",
                           storage.host(), "--secret-stdin"},
                          "S3RVER\n");

    // N contents of random bytes, each named by its digest as a non-PDF content is; stored as
    // another computer of the account left them, and sold to the account.
    const std::string source = work + "/source";
    std::mt19937_64 random(42);
    std::vector<std::string> ids;
    std::string bytes(static_cast<std::size_t>(megabytes) * 1024 * 1024, '\0');
    for (int i = 0; i < count; ++i) {
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            const std::uint64_t value = random();
            std::memcpy(bytes.data() + at, &value, 8);
        }
        const std::string file = work + "/one";
        std::ofstream(file, std::ios::binary) << bytes;
        const std::string id = VellumUtil::GetFileHash(file);
        fs::create_directories(source + "/contents/" + id.substr(0, 2));
        fs::rename(file, source + "/contents/" + id.substr(0, 2) + "/" + id);
        ids.push_back(id);
    }
    // rclone speaks to s3rver by path (its bucket host names do not resolve outside curl).
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"RCLONE_CONFIG_BENCH_TYPE", "s3"},
             {"RCLONE_CONFIG_BENCH_PROVIDER", "Other"},
             {"RCLONE_CONFIG_BENCH_ACCESS_KEY_ID", S3rverProcess::kAccessKey},
             {"RCLONE_CONFIG_BENCH_SECRET_ACCESS_KEY", "S3RVER"},
             {"RCLONE_CONFIG_BENCH_ENDPOINT", "https://127.0.0.1:" + std::to_string(storage.port())},
             {"RCLONE_CONFIG_BENCH_FORCE_PATH_STYLE", "true"},
             // rclone's own --ca-cert does not reach its S3 client; Go reads SSL_CERT_FILE.
             {"SSL_CERT_FILE", storage.caFile()}})
        ::setenv(key.c_str(), value.c_str(), 1);
    // The AWS library inside rclone fails on any CA bundle of its own.
    ::unsetenv("AWS_CA_BUNDLE");
    const Run upload =
        runProgram({onPath("rclone"), "copy", "--transfers", "8", source, "bench:" + bucket}, work + "/upload");
    if (upload.status != 0) {
        std::fprintf(stderr, "rclone could not store the contents: %s\n", readAll(work + "/upload.err").c_str());
        return 1;
    }
    {
        sqlite3* db = nullptr;
        sqlite3_open((serverData + "/weblibd.sqlite3").c_str(), &db);
        exec(db, "BEGIN");
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i + 1);
            exec(db, "INSERT INTO contents(download_id, user_id, contents_id, file_type, title, file_size, changed)"
                     " VALUES('restore-" +
                         n + "', '" + kUser + "', '" + ids[i] + "', '1', 'Restored " + n + "', " +
                         std::to_string(bytes.size()) + ", 1)");
            exec(db, "INSERT INTO purchase(download_id, user_id, contents_id, created) VALUES('restore-" + n + "', '" +
                         kUser + "', '" + ids[i] + "', 1)");
        }
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    WeblibdProcess server(
        {"--data", serverData, "--quiet", "--cert", certificates.certFile(), "--key", certificates.keyFile()},
        "/dev/null");

    // The new computer: a library of the account that knows the contents (a synchronisation)
    // and holds none of their files.
    const std::string library = work + "/library";
    ::setenv("XDG_CONFIG_HOME", (work + "/xdg").c_str(), 1);
    auto ctl = [&](std::vector<std::string> args, const std::string& log) {
        args.insert(args.begin(), {vellumctl, "--library", library});
        return runProgram(args, work + "/" + log);
    };
    ctl({"init"}, "init");
    {
        const std::string settings = library + "/Vellum/config/config.plist";
        std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                << "<key>production_host</key><string>localhost:" << server.port() << "</string>"
                                << "<key>ca_bundle</key><string>" << trusted << "</string>"
                                << "<key>auto_sync_interval</key><string>0</string></dict></plist>\n";
    }
    {
        ChildProcess::Options options;
        options.input = ChildProcess::Stream::pipe();
        options.output = ChildProcess::Stream::null();
        ChildProcess account({vellumctl, "--library", library, "account", "--user", kUser}, options);
        const std::string line = std::string(kCode) + "\n";
        if (::write(account.input(), line.data(), line.size()) < 0)
            return 1;
        account.closeInput();
        account.wait();
    }
    const Run sync = ctl({"sync", "--download"}, "sync");
    if (sync.status != 0) {
        std::fprintf(stderr, "the synchronisation failed: %s\n", readAll(work + "/sync.err").c_str());
        return 1;
    }
    const Run idle = ctl({"info"}, "info");
    const Run restore = ctl({"download", "--all"}, "restore");
    if (restore.status != 0) {
        std::fprintf(stderr, "the restore failed: %s\n", readAll(work + "/restore.err").c_str());
        return 1;
    }

    // The anchor: rclone with three transfers from the same bucket.
    const Run anchor = runProgram(
        {onPath("rclone"), "copy", "--transfers", "3", "bench:" + bucket + "/contents", work + "/rclone-copy"},
        work + "/rclone");
    if (anchor.status != 0) {
        std::fprintf(stderr, "rclone failed: %s\n", readAll(work + "/rclone.err").c_str());
        return 1;
    }
    const double totalMB = static_cast<double>(count) * megabytes;
    const double ours = totalMB / restore.seconds;
    const double theirs = totalMB / anchor.seconds;
    std::printf("restore of %d contents of %d MB from s3rver over HTTPS\n", count, megabytes);
    std::printf("  vellumctl download --all   %7.2f s  %7.1f MB/s\n", restore.seconds, ours);
    std::printf("  rclone copy --transfers 3  %7.2f s  %7.1f MB/s\n", anchor.seconds, theirs);
    std::printf("  throughput ratio ours / rclone: %.2fx (target >= 0.8x)\n", ours / theirs);
    std::printf("  vellumctl peak memory %.1f MB, %.1f MB above an idle run (target < 32 MB)\n",
                static_cast<double>(restore.peakKB) / 1024.0,
                static_cast<double>(restore.peakKB - idle.peakKB) / 1024.0);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
