#pragma once
#include <optional>
#include <string>

#include "common/ChildProcess.h"
#include "tests/support/ScopedTempDir.h"

// The S3-compatible storage of the integration tests (s3rver from tools/s3) on a free loopback
// port, over HTTPS with a throw-away CA of its own, buckets addressed as <bucket>.s3.localhost.
// Its access key and secret are both "S3RVER". Stopped on destruction.
class S3rverProcess final {
public:
    S3rverProcess(const std::string& certFile, const std::string& keyFile, const std::string& bucket);

    // One server for the whole test program (starting one takes about a second); each test
    // makes a bucket of its own with CreateBucket.
    static S3rverProcess& Shared();
    // Creates a fresh, empty bucket and returns its name; throws std::runtime_error on failure.
    std::string CreateBucket();
    const std::string& caFile() const;
    ~S3rverProcess();
    S3rverProcess(const S3rverProcess&) = delete;
    S3rverProcess& operator=(const S3rverProcess&) = delete;

    int port() const { return m_port; }
    // "s3.localhost:<port>": the storage host GetAwsInfo hands out.
    std::string host() const { return "s3.localhost:" + std::to_string(m_port); }
    const std::string& bucket() const { return m_bucket; }

    static constexpr const char* kAccessKey = "S3RVER";

private:
    ScopedTempDir m_dir;
    std::string m_caFile;
    int m_buckets = 0;
    std::string m_bucket;
    std::optional<ChildProcess> m_child;
    int m_port = 0;
};
