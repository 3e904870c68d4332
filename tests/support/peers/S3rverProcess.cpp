/*
 * Runs s3rver under node as a child process and makes buckets on it. The constructor asks for port
 * 0, so the system picks a free port, and learns the number by rereading the child's log until the
 * listening line appears. Shared() keeps one server for the process and sets m_caFile, which
 * CreateBucket needs to check the server's certificate; the constructor alone does not set it.
 */
#include "tests/support/peers/S3rverProcess.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/QNHttpTransfer.h"
#include "common/QNUtilDate.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/FileContents.h"

S3rverProcess::S3rverProcess(const std::string& certFile, const std::string& keyFile, const std::string& bucket)
    : m_bucket(bucket)
{
    const char* source = std::getenv("VELLUM_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tools/s3/node_modules/s3rver/bin/s3rver.js";
    // Checked before the start, so that a missing installation is reported as such and not as a
    // failed node process.
    if (::access(script.c_str(), R_OK) != 0)
        throw std::runtime_error("s3rver is not installed (run scripts/bootstrap): " + script);
    const std::string log = m_dir.file("s3rver.log");
    // CreateBucket depends on "--allow-mismatched-signatures", because it sends a signature it
    // never computed.
    const std::vector<std::string> argv = {"node",
                                           script,
                                           "-d",
                                           m_dir.path() + "/data",
                                           "-a",
                                           "127.0.0.1",
                                           "-p",
                                           "0",
                                           "--key",
                                           keyFile,
                                           "--cert",
                                           certFile,
                                           "--service-endpoint",
                                           "localhost",
                                           "--allow-mismatched-signatures",
                                           "--configure-bucket",
                                           bucket};
    ChildProcess::Options options;
    options.searchPath = true;
    options.output = ChildProcess::Stream::file(log);
    // Errors go to the same log, so the exception for an early end can quote them.
    options.errorToOutput = true;
    try {
        m_child.emplace(argv, options);
    } catch (const std::system_error&) {
        throw std::runtime_error("could not start node for s3rver");
    }

    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string output = readFile(log);
        std::smatch match;
        if (std::regex_search(output, match, listening)) {
            m_port = std::stoi(match[1]);
            return;
        }
        // A wait of zero only asks whether the child has ended, so a failed start is reported at
        // once and not after the 30 seconds.
        if (m_child->waitFor(std::chrono::milliseconds(0))) {
            throw std::runtime_error("s3rver ended at start: " + output);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("s3rver did not start in time"); // the child is killed with m_child
}

S3rverProcess& S3rverProcess::Shared()
{
    // Statics are destroyed in reverse order, so the server stops before the certificates it was
    // started with go away.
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
    // The process ID keeps test programs running side by side apart, the counter the buckets of
    // one program: process 4711 makes vellum-4711-1, then vellum-4711-2.
    const std::string bucket = "vellum-" + std::to_string(::getpid()) + "-" + std::to_string(++m_buckets);
    // The bucket is named by the host, not the path, so a PUT of "/" creates it.
    QNURLRequest request("https://" + bucket + "." + host() + "/", "PUT");
    // s3rver takes any well-formed signature of its key (see the start options).
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(std::string("AWS ") + kAccessKey + ":unchecked",
                                                            "Authorization");
    request.setValueForHTTPHeaderFieldWithoutCapitalisation(
        QNUtil::formatUnicodePattern(QNUtil::now(), "EEE, dd MMM yyyy H:mm:ss z", true), "Date");
    // The CA bundle is a setting of the whole process, so the earlier one is put back after this
    // request.
    const auto previous = QNHttpTransfer::CABundle();
    QNHttpTransfer::SetCABundle(m_caFile);
    const auto result = QNHttpTransfer::perform(request, {});
    QNHttpTransfer::SetCABundle(previous);
    // A transfer can succeed and still bring a refusal, so the HTTP status is checked besides the
    // error code.
    if (result.errorCode != 0 || result.response.statusCode != 200)
        throw std::runtime_error("s3rver did not create bucket " + bucket + ": " + result.errorDescription + " " +
                                 std::to_string(result.response.statusCode));
    return bucket;
}

S3rverProcess::~S3rverProcess()
{
    if (m_child) {
        // Stopped in the destructor's body, while m_dir with the server's data and log still
        // exists.
        m_child->stop(std::chrono::seconds(2));
    }
}
