// The store entries' icons across synchronisations against the reference server and s3rver: a
// name stays while its address does (so the store list fetches each icon once), a changed
// address gets a new file and icons that no entry names go.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "sync/S3Sync.h"
#include "library/SalesIconStore.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "tests/support/TestHttpServer.h"
#include "database/VellumDB_Sales.h"

namespace fs = std::filesystem;

namespace {

// Serves "/icon/<name>" as a small image and counts the requests per path.
class IconServer final {
public:
    IconServer()
    {
        m_http.server().Get(R"(/icon/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            ++m_requests[request.path];
            response.set_content("icon " + std::string(request.matches[1]), "image/png");
        });
        m_http.start();
    }
    std::string url(const std::string& name) const { return m_http.baseURL() + "/icon/" + name; }
    int requests(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        return m_requests["/icon/" + name];
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_requests;
    TestHttpServer m_http;
};

class SalesIconSyncTest : public SyncFixture {
protected:
    std::map<std::int32_t, std::string> iconNames()
    {
        VellumDB_Sales table(libraryPath());
        table.OpenContents_DB();
        std::vector<VellumDB_salestable> rows;
        table.GetAllData(rows);
        std::map<std::int32_t, std::string> names;
        for (const auto& row : rows)
            names[row.sales_id] = row.icon_name.value_or("");
        return names;
    }
    std::set<std::string> iconFiles()
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(SalesIconStore::IconFolder()))
            names.insert(entry.path().filename());
        return names;
    }
    void synchronise()
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    // Opening the store list: the icons whose files are missing are fetched.
    int openStoreList()
    {
        return SalesIconStore::DownloadIcons(SalesIconStore::MissingIcons(libraryPath()), nullptr, {});
    }
    void setIconAddress(std::int64_t salesId, const std::string& url)
    {
        serverExec("UPDATE sales SET icon_url = '" + url + "', changed = " + std::to_string(serverNow()) +
                   " WHERE sales_id = " + std::to_string(salesId));
    }
};

} // namespace

TEST_F(SalesIconSyncTest, NamesFollowTheAddressAndUnnamedIconsGo)
{
    IconServer icons;
    serverContent("dl0000000000000000000000000000001", "c1content", "Book");
    serverSale(20001, "ShopA", {"dl0000000000000000000000000000001"});
    serverSale(20002, "ShopB", {"dl0000000000000000000000000000001"});
    setIconAddress(20001, icons.url("a"));
    setIconAddress(20002, icons.url("b"));

    synchronise();
    const auto first = iconNames();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first.at(20001), first.at(20002));
    EXPECT_EQ(openStoreList(), 2);
    EXPECT_EQ(iconFiles(), (std::set<std::string>{first.at(20001), first.at(20002)}));

    // The server lists both entries again, unchanged: same names, nothing fetched again.
    setIconAddress(20001, icons.url("a"));
    setIconAddress(20002, icons.url("b"));
    synchronise();
    EXPECT_EQ(iconNames(), first);
    EXPECT_EQ(openStoreList(), 0);
    EXPECT_EQ(icons.requests("a"), 1);
    EXPECT_EQ(icons.requests("b"), 1);

    // A new address: a new file; the old one goes, and so does a file nobody names. A file
    // being written (a dot name) stays.
    const std::string stray = SalesIconStore::IconFolder() + "/0000";
    const std::string writing = SalesIconStore::IconFolder() + "/.icon-abcdef";
    writeFile(stray, "old icon");
    writeFile(writing, "half an icon");
    setIconAddress(20001, icons.url("a2"));
    synchronise();
    const auto third = iconNames();
    EXPECT_NE(third.at(20001), first.at(20001));
    EXPECT_EQ(third.at(20002), first.at(20002));
    EXPECT_EQ(iconFiles(), (std::set<std::string>{".icon-abcdef", first.at(20002)}));
    EXPECT_EQ(openStoreList(), 1);
    EXPECT_EQ(icons.requests("a2"), 1);
    EXPECT_EQ(readFile(SalesIconStore::IconFolder() + "/" + third.at(20001)), "icon a2");
    EXPECT_EQ(iconFiles(), (std::set<std::string>{".icon-abcdef", third.at(20001), third.at(20002)}));
}
