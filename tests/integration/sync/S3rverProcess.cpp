/*
 * Runs s3rver as a child node process that serves HTTPS on the loopback address, for tests that
 * need real object storage. The constructor starts the child and polls its log until the chosen
 * port appears there; the destructor stops and reaps it. Shared keeps one server for the whole
 * test process, and CreateBucket gives a caller a bucket of its own on it. The process ID doubles
 * as state: -1 means that no child is left to signal.
 */
#include "S3rverProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "QNHttpTransfer.h"
#include "QNUtilDate.h"
#include "TestCertificates.h"

// POSIX leaves the declaration of this variable to the program; it hands the child the whole
// environment of the tests.
extern char** environ;

// A constructor that throws gets no destructor call, so the failure paths after the spawn have to
// reap the child themselves.
S3rverProcess::S3rverProcess(const std::string& certFile, const std::string& keyFile, const std::string& bucket)
    : m_bucket(bucket)
{
    const char* source = std::getenv("VELLUM_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tools/s3/node_modules/s3rver/bin/s3rver.js";
    // Reading is enough, as the script is an argument to node and is not executed itself.
    if (::access(script.c_str(), R_OK) != 0)
        throw std::runtime_error("s3rver is not installed (run scripts/bootstrap): " + script);
    const std::string log = m_dir.file("s3rver.log");
    // Port 0 lets the system pick a free port, which is why it must be read from the log later.
    // The mismatch option is what lets CreateBucket send a made-up signature. The vector has to
    // live until the spawn, because args points into its strings.
    const std::vector<std::string> argv = {"node", script, "-d", m_dir.path() + "/data", "-a", "127.0.0.1", "-p", "0",
                                           "--key", keyFile, "--cert", certFile, "--service-endpoint", "localhost",
                                           "--allow-mismatched-signatures", "--configure-bucket", bucket};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error joins the same log in append mode; the truncating open for standard output
    // comes before it, so a new start begins with an empty log.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The error number is the return value, not errno. The "p" form looks node up in PATH.
    const int error = ::posix_spawnp(&m_pid, "node", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("could not start node for s3rver");

    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const std::string output = text.str();
        std::smatch match;
        if (std::regex_search(output, match, listening)) {
            m_port = std::stoi(match[1]);
            return;
        }
        int status = 0;
        // With WNOHANG the call gives 0 while the child runs and its ID once it has ended. It is
        // then reaped, and the ID may be reused by the system, so it is forgotten at once.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("s3rver ended at start: " + output);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    throw std::runtime_error("s3rver did not start in time");
}

S3rverProcess& S3rverProcess::Shared()
{
    // Function statics are destroyed in reverse order, so the server stops before the certificates
    // it was started with go away.
    static TestCertificates certificates;
    static S3rverProcess server(certificates.certFile(), certificates.keyFile(), "vellum-first");
    server.m_caFile = certificates.caFile();
    return server;
}

const std::string& S3rverProcess::caFile() const
{
    return m_caFile;
}

std::string S3rverProcess::CreateBucket()
{
    // In process 4711, a counter standing at 1 gives "vellum-4711-2"; the process ID keeps test
    // programs running side by side apart.
    const std::string bucket = "vellum-" + std::to_string(::getpid()) + "-" + std::to_string(++m_buckets);
    // The bucket is addressed by host name, so a PUT of "/" creates the bucket itself.
    QNURLRequest request("https://" + bucket + "." + host() + "/", "PUT");
    // s3rver takes any well-formed signature of its key (see the start options).
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(std::string("AWS ") + kAccessKey + ":unchecked",
                                                            "Authorization");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(
        QNUtil::formatUnicodePattern(QNUtil::now(), "EEE, dd MMM yyyy H:mm:ss z", true), "Date");
    // The CA bundle is a setting shared by all transfers. The previous one is put back before the
    // result is checked, since that check can throw.
    const auto previous = QNHttpTransfer::CABundle();
    QNHttpTransfer::SetCABundle(m_caFile);
    const auto result = QNHttpTransfer::perform(request, {});
    QNHttpTransfer::SetCABundle(previous);
    if (result.errorCode != 0 || result.response.statusCode != 200)
        throw std::runtime_error("s3rver did not create bucket " + bucket + ": " + result.errorDescription + " " +
                                 std::to_string(result.response.statusCode));
    return bucket;
}

S3rverProcess::~S3rverProcess()
{
    // kill() with 0 or a negative ID would signal a process group or more, not one child.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // 200 waits of 10 ms give the child about two seconds to end by itself before it is killed.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
}
