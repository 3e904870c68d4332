// Request bodies sent from a file as it is read.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

#include "common/QNHttpTransfer.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Bytes that differ along the body, so that a piece sent twice or left out shows.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

class HttpBodyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNHttpTransfer::SetCABundle(m_certificates.caFile());
        m_server.server().Put("/landing", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_landed = request.body;
            ++m_landings;
            response.set_content("stored", "text/plain");
        });
        m_server.server().Put("/go", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/landing", 307);
        });
        m_server.start();
    }
    void TearDown() override { QNHttpTransfer::SetCABundle(std::nullopt); }

    TestCertificates m_certificates;
    TestHttpServer m_server{m_certificates.certFile(), m_certificates.keyFile()};
    ScopedTempDir m_dir;
    std::mutex m_mutex;
    std::string m_landed;
    int m_landings = 0;
};

// The server receives the file exactly, also when a redirect makes the body go out a second
// time; a file that cannot be read is an error before anything is sent.
TEST_F(HttpBodyFile, ServerReceivesTheFileExactly)
{
    struct Case {
        const char* name;
        const char* path; // on the server
        std::size_t size; // of the file; npos: no file
        bool sent;
    };
    const Case cases[] = {
        {"empty file", "/landing", 0, true},
        {"several upload pieces", "/landing", 3 * 1024 * 1024 + 17, true},
        {"sent again after a 307", "/go", 1024 * 1024 + 5, true},
        {"missing file", "/landing", std::string::npos, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_dir.file("body");
        std::remove(file.c_str());
        const std::string bytes = c.size == std::string::npos ? std::string() : patterned(c.size);
        if (c.size != std::string::npos)
            std::ofstream(file, std::ios::binary) << bytes;
        m_landings = 0;
        m_landed.clear();

        QNURLRequest request(m_server.baseURL() + c.path, "PUT");
        request.setHTTPBodyFile(file);
        const auto result = QNHttpTransfer::perform(request, {});

        if (!c.sent) {
            EXPECT_NE(result.errorCode, 0);
            EXPECT_NE(result.errorDescription.find(file), std::string::npos)
                << "names the file: " << result.errorDescription;
            EXPECT_EQ(m_landings, 0);
            continue;
        }
        EXPECT_EQ(result.errorCode, 0) << result.errorDescription;
        EXPECT_EQ(result.response.statusCode, 200);
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_landings, 1);
        EXPECT_EQ(m_landed.size(), bytes.size());
        EXPECT_TRUE(m_landed == bytes) << "the body arrived changed";
    }
}
