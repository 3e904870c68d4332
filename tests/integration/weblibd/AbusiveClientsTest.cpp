// The weblibd program under clients that try to exhaust it: a request head without end, and
// connections that say nothing or only begin a request. Each runs against the program as its own
// process, over plain HTTP and over HTTPS, so its memory is the server's alone.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/weblibd/CurlClient.h"
#include "tests/integration/weblibd/XmlDoc.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/peers/RawConnection.h"
#include "tests/support/peers/WeblibdProcess.h"

namespace {

const TestCertificates& sharedCa()
{
    static const TestCertificates ca;
    return ca;
}

// "VmHWM" or "VmRSS" of a process, in KiB.
long memoryKiB(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

class AbusiveClientsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The hostile client's writes meet connections the server has closed.
        std::signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> args = {"--data", m_dir.file("data"), "--quiet"};
        if (tls()) {
            args.insert(args.end(), {"--cert", sharedCa().certFile(), "--key", sharedCa().keyFile()});
        }
        m_server = std::make_unique<WeblibdProcess>(args, m_dir.file("server.log"));
    }

    bool tls() const { return GetParam(); }
    // A connection from `source` that has finished its TLS handshake where the server speaks TLS.
    std::unique_ptr<RawConnection> connect(const std::string& source = "127.0.0.1")
    {
        auto connection = std::make_unique<RawConnection>(source, m_server->port());
        if (tls()) {
            EXPECT_TRUE(connection->startTls(sharedCa().caFile()));
        }
        return connection;
    }
    // A legitimate request's HTTP status (0 when none came within the time-out).
    long versionStatus(long timeoutSeconds)
    {
        CurlClient client(tls() ? sharedCa().caFile() : std::string(), timeoutSeconds);
        return client.post(m_server->baseUrl() + "/Vellum/GetVersion", "Program=vellum&OS=linux").status;
    }

    ScopedTempDir m_dir;
    std::unique_ptr<WeblibdProcess> m_server;
};

TEST_P(AbusiveClientsTest, AHeadWithoutEndIsRefusedWith431AndCostsNoMemory)
{
    ASSERT_EQ(versionStatus(30), 200);
    const long before = memoryKiB(m_server->pid(), "VmHWM");
    auto flood = connect();
    ASSERT_TRUE(flood->send("POST /Vellum/GetVersion HTTP/1.1\r\nHost: localhost\r\n"));
    // Header lines of 8 KB each, up to 16 MB, until the server stops taking them.
    const std::string line = "X-Filler: " + std::string(8000, 'a') + "\r\n";
    std::size_t sent = 0;
    while (sent < 16 * 1024 * 1024 && flood->send(line, 5000)) {
        sent += line.size();
    }
    const std::string answer = flood->receive(10000, 4096);
    EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer.substr(0, 200) << " after " << sent << " bytes";
    EXPECT_LT(sent, 4u * 1024 * 1024) << "the server kept reading";
    const long growth = memoryKiB(m_server->pid(), "VmHWM") - before;
    EXPECT_LT(growth, 8 * 1024) << "KiB";
    EXPECT_EQ(versionStatus(30), 200) << "and goes on serving";
}

TEST_P(AbusiveClientsTest, SilentAndSlowConnectionsDoNotStopOthers)
{
    // 200 connections from one address: half say nothing (no TLS hello), half only the first line
    // of a request; and 20 silent ones from the legitimate client's own address.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawConnection>("127.0.0.2", m_server->port()));
        if (i % 2 == 1) {
            idle.back()->send("POST /Vellum/GetVersion HTTP/1.1\r\n", 1000);
        }
    }
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawConnection>("127.0.0.1", m_server->port()));
    }
    // Each legitimate request is answered; a generous time-out tells a stopped server.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(versionStatus(20), 200) << "request " << i;
    }
}

TEST_P(AbusiveClientsTest, AConnectionThatSaysNothingIsClosed)
{
    RawConnection silent("127.0.0.1", m_server->port());
    EXPECT_TRUE(silent.closedWithin(20000));
    RawConnection halfRequest("127.0.0.1", m_server->port());
    halfRequest.send("GET /store/contents/x/y HTTP/1.1\r\nHost: localhost\r\n");
    EXPECT_TRUE(halfRequest.closedWithin(20000));
}

INSTANTIATE_TEST_SUITE_P(Over, AbusiveClientsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });
} // namespace
