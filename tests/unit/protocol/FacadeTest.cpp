/*
 * Drives the static calls of the server connection wrapper from end to end, with a local test
 * server on one side and real database files on the other. The fixture creates the databases and
 * stores an account, and addContent supplies library rows for the tests that need them. A test
 * then sets canned answers, makes a call, and checks the request bodies the server received or the
 * rows the call left behind. Rows are read back through freshly opened database objects in most
 * places, so the checks see what was stored and not what a caller still holds in memory.
 */
#include <gtest/gtest.h>

#include "tests/unit/protocol/ProtocolTestServer.h"
#include "common/QNException.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Identity.h"
#include "database/VellumDB_Sales.h"
#include "database/VellumDB_UpdateContents.h"
#include "common/VellumUtilPath.h"

namespace {

// A library with an account, its databases initialised, talking to the stand-in server.
class FacadeTest : public ::testing::Test {
protected:
    // The databases must be initialised before the identity rows can be inserted. The access code
    // contains an ampersand on purpose, so that the expected bodies show it escaped as code%261.
    // As a member, m_server is constructed before this body runs.
    FacadeTest()
    {
        VellumDBStartup::InitDataBase();
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.InsertData({"aid", "user1"});
        identity.InsertData({"ac", "code&1"});
    }

    std::string library() const { return *VellumUtil::GetFilePath(VellumUtil::LibraryDB); }

    // Stores a content and its description under the same id, which InsertData on the contents
    // table returns. The old title and the 9 pages are the starting values that the store record
    // test compares against.
    std::int32_t addContent(const std::string& downloadId, const std::string& contentsId)
    {
        VellumDB_Contents contents(library());
        contents.OpenContents_DB();
        VellumDB_contentstable row;
        row.download_id = downloadId;
        row.contents_id = contentsId;
        row.file_type = "2";
        row.last_modify = "2010-01-02 03:04:05";
        const std::int32_t id = contents.InsertData(row);
        VellumDB_ContentsInfo info(library());
        info.OpenContents_DB();
        VellumDB_contentsinfotable record;
        record.id = id;
        record.title = "old title";
        record.page_count = 9;
        info.InsertData(record);
        return id;
    }

    // Opens the database anew on each call and so returns the current state of the row. The result
    // is dereferenced unchecked, so the download ID must have been added before.
    VellumDB_contentstable row(const std::string& downloadId)
    {
        VellumDB_Contents contents(library());
        contents.OpenContents_DB();
        return *contents.SelectDataByColumn("download_id", downloadId);
    }

    ProtocolTestServer m_server;
};

} // namespace

TEST_F(FacadeTest, AccountTravelsWithEveryMessage)
{
    const auto account = VLServerConnectionWrapper::getUserAccountInfo();
    EXPECT_EQ(account.getUserID(), "user1");
    EXPECT_EQ(account.getLibraryID().size(), 32u);
    EXPECT_TRUE(VLServerConnectionWrapper::isAccessStaging());

    VLServerConnectionWrapper::GetServerContentsList(std::nullopt, 0);
    // The absent date and the offset 0 add no fields to the body. The page size of 50 is not
    // passed in the call above; the wrapper supplies it.
    EXPECT_EQ(m_server.bodies("GetContents").at(0),
              "UserID=user1&AccessCode=code%261&LibraryID=" + account.getLibraryID() + "&DataMax=50");
}

TEST_F(FacadeTest, LabelCallsLeaveTheTrashLabelOut)
{
    VellumDB_labeltable trash;
    trash.label_id = "_TRASH_BOX";
    trash.name = "Trash";
    // A null answer means that nothing was left to send. The request count below confirms that no
    // message went out for any of these three calls.
    EXPECT_EQ(VLServerConnectionWrapper::SetLabel(trash), nullptr);
    EXPECT_EQ(VLServerConnectionWrapper::SetLabelWithList({trash}), nullptr);
    EXPECT_EQ(VLServerConnectionWrapper::UpdateContentsLabel({}), nullptr);
    EXPECT_EQ(m_server.requestCount(), 0);

    VellumDB_labeltable novels;
    novels.label_id = "0123456789abcdef";
    novels.name = "Novels";
    novels.last_modify = "2010-01-02 03:04:05";
    // The deletion flag is set so that the two ways of sending can be told apart: the single call
    // leaves it out, the list call sends it as Delete1=true.
    novels.delete_flag = 1;
    VLServerConnectionWrapper::SetLabel(novels);
    // Dropping the trash label happens before counting and numbering, so DataCount is 1 and the
    // second label of the list gets number 1.
    VLServerConnectionWrapper::SetLabelWithList({trash, novels});
    VLServerConnectionWrapper::UpdateLabelWithList({trash});
    const auto sets = m_server.bodies("SetLabel");
    ASSERT_EQ(sets.size(), 2u);
    // The single call names the identifier ID1, while the list call below names it LabelID1.
    EXPECT_NE(sets[0].find("&ID1=0123456789abcdef&Name1=Novels&LastModify1=2010-01-02 03:04:05"), std::string::npos);
    EXPECT_EQ(sets[0].find("Delete1"), std::string::npos) << "a single new label carries no deletion flag";
    EXPECT_NE(sets[1].find("DataCount=1&"), std::string::npos);
    EXPECT_NE(sets[1].find("&LabelID1=0123456789abcdef&Name1=Novels&LastModify1=2010-01-02 03:04:05&Delete1=true"),
              std::string::npos);
    // Unlike the two calls that set labels, the update call does send the trash label.
    EXPECT_NE(m_server.bodies("UpdateLabel").at(0).find("&LabelID1=_TRASH_BOX"), std::string::npos);
}

TEST_F(FacadeTest, SetContentsMarksRegisteredAndAppliesTheStoreRecord)
{
    addContent("d1", "C1");
    addContent("d2", "C1"); // a second purchase of the same publication
    addContent("d3", "C3");
    m_server.answer("SetContents",
                    "<SetContents><Status>10000</Status><Error><DownloadID>d3</DownloadID></Error></SetContents>");
    // The SetContents call is followed by a GetContentsInfo message, and this is its answer. It
    // has no PageCount, which matters for the check of the stored page count below.
    m_server.answer("GetContentsInfo",
                    "<GetContentsInfo><Status>11100</Status><FileType>2</FileType><Title>New+Title</Title>"
                    "<FileSize>1234</FileSize><Sales><SalesID>10001</SalesID><Title>Shop</Title></Sales>"
                    "</GetContentsInfo>");
    VLEntityContentsInfo record;
    record.DownloadID = "d1";
    VLPRMSetContents params{"user1", "lib", "ac", {record}};
    auto answer = VLServerConnectionWrapper::SetContents(params, true);
    ASSERT_TRUE(answer->hasStatus("10000"));

    EXPECT_EQ(row("d1").registerd, 1);
    EXPECT_EQ(row("d3").registerd, 0) << "a refused record";
    // Only d1 was in the request, but d2 has the same contents ID C1, so the store record must
    // reach both rows.
    for (const char* downloadId : {"d1", "d2"}) {
        const auto content = row(downloadId);
        EXPECT_EQ(content.file_size, 1234) << downloadId;
        VellumDB_ContentsInfo info(library());
        info.OpenContents_DB();
        // The description is found through the content's id, the key that addContent gave to both
        // rows.
        const auto described = info.SelectDataByColumn("id", std::to_string(content.id));
        EXPECT_EQ(described->title, std::optional<std::string>("New Title")) << downloadId;
        EXPECT_EQ(described->page_count, 9) << "no PageCount in the answer keeps the stored one";
        VellumDB_ContentsSales sales(library());
        sales.OpenContents_DB();
        const auto links = sales.SelectDataByColumn("id", std::to_string(content.id));
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].sales_id, 10001);
    }
    VellumDB_Sales sales(library());
    sales.OpenContents_DB();
    // The nested Sales element has two effects: a link row for each content, checked above, and
    // the store's own row with its title.
    EXPECT_EQ(sales.SelectDataByColumn("sales_id", "10001")->sales_title, std::optional<std::string>("Shop"));
}

TEST_F(FacadeTest, UnsupportedTypeMarksTheContentDeletedAndRaises)
{
    addContent("d1", "C1");
    m_server.answer("GetContentsInfo",
                    "<GetContentsInfo><Status>11100</Status><FileType>6</FileType></GetContentsInfo>");
    try {
        VLServerConnectionWrapper::GetContentsInfo("C1");
        // FAIL leaves the test at once, so the row checks after the catch block run only when the
        // exception was raised.
        FAIL() << "expected an error";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "ダウンロードエラー");
    }
    // The deletion mark is stored even though the call ended with an exception.
    EXPECT_EQ(row("d1").delete_flag, 1);
    EXPECT_EQ(row("d1").file_size, 0) << "no FileSize sets the size to 0";
}

TEST_F(FacadeTest, UnreachableServerQueuesOneChangePerContent)
{
    const auto id = addContent("d1", "C1");
    // Port 1 on the local machine stands for a server that refuses the connection.
    VellumConfigFile().SetConfigInfo("staging_host", "127.0.0.1:1");
    VellumDB_contentsinfotable info;
    info.id = id;
    info.last_access_date = "2010-01-01 00:00:00";
    auto content = row("d1");
    VLServerConnectionWrapper::UpdateContents(content, info);
    // The second change to the same content carries a later date and a deletion. The queue must
    // end up with one entry holding these newer values, not with two entries.
    info.last_access_date = "2011-01-01 00:00:00";
    content.delete_flag = 1;
    auto failed = VLServerConnectionWrapper::UpdateContents(content, info);
    EXPECT_TRUE(failed->isConnectionError());
    ASSERT_TRUE(std::dynamic_pointer_cast<VLDTOUpdateContents>(failed));
    // The failed answer still carries the request, so the record that could not be sent can be
    // taken from it.
    EXPECT_EQ(std::dynamic_pointer_cast<VLDTOUpdateContents>(failed)->getRequestParam().DownloadContents.size(), 1u);

    VellumDB_UpdateContents queue(library());
    queue.OpenContents_DB();
    std::vector<VellumDB_updateContentsTable> entries;
    queue.GetAllData(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].last_access_date, std::optional<std::string>("2011-01-01 00:00:00"));
    EXPECT_EQ(entries[0].delete_flag, 1);

    // The real port is put back, so that the queued change can now be delivered.
    VellumConfigFile().SetConfigInfo("staging_host", "127.0.0.1:" + std::to_string(m_server.port()));
    m_server.answer("UpdateContents", "<UpdateContents><Status>15000</Status></UpdateContents>");
    VLServerConnectionWrapper::SendOfflineLog();
    // The body is rebuilt from the queue: access date and deletion come from the second change,
    // LastModify from the content row. Dates keep their blank, and the access code is escaped.
    EXPECT_EQ(m_server.bodies("UpdateContents").at(0),
              "DataCount=1&LibraryID=" + VLServerConnectionWrapper::getUserAccountInfo().getLibraryID() +
                  "&AccessCode=code%261&DownloadID1=d1&LastAccessDate1=2011-01-01 00:00:00"
                  "&LastModify1=2010-01-02 03:04:05&Delete1=true");
    // The vector is cleared first, so anything in it afterwards comes from this second read.
    entries.clear();
    queue.GetAllData(entries);
    EXPECT_TRUE(entries.empty());
    VLServerConnectionWrapper::SendOfflineLog();
    EXPECT_EQ(m_server.bodies("UpdateContents").size(), 1u) << "an empty queue sends nothing";
}
