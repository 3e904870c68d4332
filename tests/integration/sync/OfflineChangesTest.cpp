// Changes made while the web library could not take them: the offline queue of content changes,
// label edits, and runs of two processes on one library. Against the reference server and s3rver.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tools/weblibd/FaultInjector.h"
#include "database/LibraryRunLock.h"
#include "common/QNBundle.h"
#include "tests/support/RunProgram.h"
#include "sync/S3Sync.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_UpdateContents.h"

namespace {

class OfflineChangesTest : public SyncFixture {
protected:
    std::vector<VellumDB_updateContentsTable> queued()
    {
        VellumDB_UpdateContents queue(libraryPath());
        queue.OpenContents_DB();
        queue.CreateTable();
        std::vector<VellumDB_updateContentsTable> entries;
        queue.GetAllData(entries);
        return entries;
    }

    // Reports that the content was last opened at `when`, as opening it in the window does.
    void reportOpened(const std::string& downloadId, const std::string& when)
    {
        auto row = rowOf(downloadId);
        row.last_modify = when;
        auto info = infoOf(row.id);
        info.last_access_date = when;
        VLServerConnectionWrapper::UpdateContents(row, info);
    }

    std::string serverAccess(const std::string& downloadId)
    {
        return serverValue("SELECT last_access_date FROM contents WHERE download_id = '" + downloadId + "'");
    }

    void sync()
    {
        S3Sync run(nullptr);
        ASSERT_TRUE(run.DownloadProcess());
    }

    VellumDB_labeltable label(const std::string& labelId)
    {
        VellumDB_Label labels(libraryPath());
        labels.OpenContents_DB();
        return labels.SelectDataByColumn("label_id", labelId).value_or(VellumDB_labeltable{});
    }

    // A label change as the window stores it while the server is out of reach.
    void editLabel(VellumDB_labeltable row, bool isNew)
    {
        row.registerd = 0;
        VellumDB_Label labels(libraryPath());
        labels.OpenContents_DB();
        isNew ? labels.InsertData(row) : labels.UpdateData(row);
    }
};

const std::string kFirst = "dl0000000000000000000000000000011";
const std::string kSecond = "dl0000000000000000000000000000012";

} // namespace

// Nothing leaves the queue until the server's UpdateContents answer took it; then each entry
// goes once.
TEST_F(OfflineChangesTest, QueuedContentChangesStayUntilTheServerTakesThem)
{
    for (const auto& [downloadId, contentsId] : {std::pair{kFirst, "oc1"}, {kSecond, "oc2"}}) {
        serverContent(downloadId, contentsId, contentsId);
        localContent(downloadId, contentsId, contentsId, "bytes of " + std::string(contentsId), true);
    }
    sync();

    weblibd::FaultInjector::setFromOption(m_server->database(), "UpdateContents:drop");
    reportOpened(kFirst, "2026-03-01 10:00:00");
    reportOpened(kSecond, "2026-03-02 10:00:00");
    weblibd::FaultInjector::clear(m_server->database(), "");
    ASSERT_EQ(queued().size(), 2u) << "an unreachable server queues the change";

    struct Case {
        const char* name;
        const char* fault;
    };
    for (const Case& c :
         {Case{"connection dropped", "UpdateContents:drop"}, Case{"a proxy's 503 error page", "UpdateContents:html"},
          Case{"the whole message refused", "UpdateContents:status=20099"}}) {
        weblibd::FaultInjector::setFromOption(m_server->database(), c.fault);
        VLServerConnectionWrapper::SendOfflineLog();
        S3Sync run(nullptr);
        run.DownloadProcess();
        weblibd::FaultInjector::clear(m_server->database(), "");
        EXPECT_EQ(queued().size(), 2u) << c.name;
        EXPECT_NE(serverAccess(kFirst), "2026-03-01 10:00:00") << c.name;
    }

    sync();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(serverAccess(kFirst), "2026-03-01 10:00:00");
    EXPECT_EQ(serverAccess(kSecond), "2026-03-02 10:00:00");
    // Sent once: a later run does not send them again over what the server learnt since.
    serverExec("UPDATE contents SET last_access_date = '2026-04-01 00:00:00'");
    sync();
    EXPECT_EQ(serverAccess(kFirst), "2026-04-01 00:00:00");
    EXPECT_EQ(serverAccess(kSecond), "2026-04-01 00:00:00");
}

// A content opened again while the flush's message is under way keeps its newer entry.
TEST_F(OfflineChangesTest, AnEntryChangedWhileItIsSentStaysQueued)
{
    serverContent(kFirst, "oc1", "oc1");
    localContent(kFirst, "oc1", "oc1", "bytes", true);
    sync();
    weblibd::FaultInjector::setFromOption(m_server->database(), "UpdateContents:drop");
    reportOpened(kFirst, "2026-03-01 10:00:00");
    weblibd::FaultInjector::clear(m_server->database(), "");

    weblibd::FaultInjector::setFromOption(m_server->database(), "UpdateContents:delay=1500:1");
    auto flush = std::async(std::launch::async, [] { VLServerConnectionWrapper::OfflineUpdateContents(); });
    for (int i = 0; i < 2000 && serverValue("SELECT count(*) FROM fault WHERE api = 'UpdateContents'") != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        VellumDB_UpdateContents queue(libraryPath());
        queue.OpenContents_DB();
        queue.SaveData({kFirst, "2026-03-05 10:00:00", std::nullopt, "2026-03-05 10:00:00", 0});
    }
    flush.get();
    const auto entries = queued();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].last_access_date, std::optional<std::string>("2026-03-05 10:00:00"));

    VLServerConnectionWrapper::OfflineUpdateContents();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(serverAccess(kFirst), "2026-03-05 10:00:00");
}

// Label edits stored while the server was out of reach reach it at the next run of a new
// process, and the merge of that run does not undo them.
TEST_F(OfflineChangesTest, OfflineLabelEditsArriveAndSurviveTheMerge)
{
    serverLabel("renamed000000001", "Old name");
    serverLabel("doomed0000000001", "Doomed");
    sync();
    ASSERT_EQ(label("renamed000000001").registerd, 1);

    VellumDB_labeltable renamed = label("renamed000000001");
    renamed.name = "New name";
    renamed.last_modify = "2026-05-01 10:00:00";
    editLabel(renamed, false);
    editLabel({"madeoffline00001", "Made offline", "2026-05-01 10:00:01", 0, 0}, true);
    VellumDB_labeltable doomed = label("doomed0000000001");
    doomed.delete_flag = 1;
    doomed.last_modify = "2026-05-01 10:00:02";
    editLabel(doomed, false);
    // Meanwhile the server's copy changed elsewhere, so its label list names it again.
    serverExec("UPDATE label SET changed = " + std::to_string(serverNow()) + " WHERE label_id = 'renamed000000001'");

    sync();
    EXPECT_EQ(serverValue("SELECT name FROM label WHERE label_id = 'renamed000000001'"), "New name");
    EXPECT_EQ(serverValue("SELECT name FROM label WHERE label_id = 'madeoffline00001'"), "Made offline");
    EXPECT_EQ(serverValue("SELECT delete_flag FROM label WHERE label_id = 'doomed0000000001'"), "1");
    EXPECT_EQ(label("renamed000000001").name, "New name");
    EXPECT_EQ(label("doomed0000000001").delete_flag, 1);
    for (const char* id : {"renamed000000001", "madeoffline00001", "doomed0000000001"})
        EXPECT_EQ(label(id).registerd, 1) << id;
}

// A refused label stays to be sent again; one the server never answered for too.
TEST_F(OfflineChangesTest, UnacceptedLabelsKeepWaiting)
{
    editLabel({"waiting000000001", "Waiting", "2026-05-01 10:00:00", 0, 0}, true);
    for (const char* fault : {"SetLabel:drop", "SetLabel:html", "SetLabel:status=20099"}) {
        weblibd::FaultInjector::setFromOption(m_server->database(), fault);
        VLServerConnectionWrapper::SendOfflineLog();
        weblibd::FaultInjector::clear(m_server->database(), "");
        EXPECT_EQ(label("waiting000000001").registerd, 0) << fault;
    }
    VLServerConnectionWrapper::SendOfflineLog();
    EXPECT_EQ(label("waiting000000001").registerd, 1);
    EXPECT_EQ(serverValue("SELECT name FROM label WHERE label_id = 'waiting000000001'"), "Waiting");
}

// A synchronisation of vellumctl waits, and says so, while another run holds the library.
TEST_F(OfflineChangesTest, SecondProcessWaitsForTheRunOnTheLibrary)
{
    sync();
    auto held = std::make_unique<LibraryRunLock>();
    auto second = std::async(std::launch::async, [this] {
        return RunProgram({BuiltProgram("vellumctl"), "--bundle", m_bundle->path(), "sync"});
    });
    EXPECT_EQ(second.wait_for(std::chrono::seconds(3)), std::future_status::timeout) << "it waits";
    held.reset();
    const ProgramResult result = second.get();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(localized(LibraryRunLock::kWaitingMessageKey)), std::string::npos) << result.err;
}
