// How many connections synchronisation runs open against the reference server.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CountingTcpProxy.h"
#include "sync/S3Sync.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "common/VellumConfigFile.h"

namespace {

class ConnectionReuseTest : public SyncFixture {
protected:
    // `count` contents of the account on the server, changed a while ago.
    void serverContents(int count)
    {
        serverExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                   ") INSERT INTO contents(download_id, user_id, contents_id, file_type, title, author, file_size,"
                   " original_file_name, page_count, label_id, download_date, changed)"
                   " SELECT printf('%032d', i), '" +
                   std::string(kUser) +
                   "', 'sc' || i, '1', 'Title ' || i, 'Author', 5, 'file' || i || '.pdf', 3, '',"
                   " '2026-01-02 03:04:05', " +
                   std::to_string(serverNow() - 100) + " FROM n");
    }
};

} // namespace

// Every message of a run (offline queue, labels, sales, twenty pages of the contents list) goes
// over the connection the first one opened, also when the server is reached over TLS.
TEST_F(ConnectionReuseTest, TwentyPagesOverAHandfulOfConnections)
{
    constexpr int kPages = 20;
    serverContents(kPages * S3Sync::kPageSize);
    CountingTcpProxy proxy(m_server->port());
    VellumConfigFile().SetConfigInfo("production_host", "localhost:" + std::to_string(proxy.port()));

    S3Sync sync(nullptr);
    ASSERT_TRUE(sync.SyncServerDBProcess());

    EXPECT_EQ(localRows().size(), static_cast<std::size_t>(kPages * S3Sync::kPageSize));
    EXPECT_GE(proxy.accepted(), 1u);
    EXPECT_LE(proxy.accepted(), 3u) << "connections opened for " << kPages << " pages";
}
