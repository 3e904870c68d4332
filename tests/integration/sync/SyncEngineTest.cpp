// Whole synchronisation runs against the reference server and s3rver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <thread>

#include "tools/weblibd/FaultInjector.h"
#include "common/QNException.h"
#include "sync/S3Sync.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_Contents.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "database/VellumDBUtil.h"

namespace {
// Adds nothing to SyncFixture: the plain tests need a suite name of their own, because GoogleTest
// doesn't let TEST_F and TEST_P share one suite, and FirstRunTest takes parameters on the same
// fixture.
class SyncEngineTest : public SyncFixture { };

// One value of a query on a database file ("" when there is no row).
std::string valueOf(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // Opened read-only and without the create flag, so a wrong path can't leave a new empty
    // database behind.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string value;
    // The conditions run in order: a column may be read only after a step has returned a row. A
    // NULL column gives a null pointer, which a std::string can't be assigned from, so NULL also
    // comes back as "".
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has an open statement. The text was copied into value first, since SQLite's pointer ends
    // with the statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Keeps what a run reported.
class RecordingProgress final : public QNProgress::IControlImplBase {
public:
    void SetPos(std::int32_t position, bool) override { lastPosition = position; }
    void SetMsg(const std::string& text, bool) override { messages.push_back(text); }
    // Matches a whole message, not a part of it, so callers pass the same localized text that the
    // run reports.
    bool saw(const std::string& text) const
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    // -1 stands for "no position reported yet" and differs from a real position 0.
    std::int32_t lastPosition = -1;
    std::vector<std::string> messages;
};
} // namespace

TEST_F(SyncEngineTest, FirstUploadRunRegistersAndStoresOnce)
{
    localContent("dl0000000000000000000000000000001", "c1content", "First", "first file bytes");
    localContent("dl0000000000000000000000000000002", "c2content", "Second", "second file");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.UploadProcess());
    }
    EXPECT_EQ(serverValue("SELECT count(*) FROM contents WHERE user_id = 'u1'"), "2");
    EXPECT_EQ(storedObject(S3GetContents, "c1content"), "first file bytes");
    EXPECT_EQ(storedObject(S3GetContents, "c2content_thumb"), "thumb of Second");
    EXPECT_TRUE(VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()));
    for (const auto& row : localRows())
        EXPECT_EQ(row.registerd, 1);

    // An object of the same size counts as stored: a second run uploads nothing.
    const std::string other = contentsFolder() + "/other";
    // The same 16 characters as the first content's file, but in capitals: the size matches and
    // the bytes don't. If the second run uploaded the file again, the stored object would be back
    // in small letters.
    writeFile(other, "FIRST FILE BYTES");
    {
        S3Sync sync(nullptr);
        // Replaces the stored object directly, before the second run compares it with the local
        // file.
        ASSERT_TRUE(sync.SetObjectToS3(S3PutContents, "c1content", contentsFolder() + "/upload_s3", other));
        ASSERT_TRUE(sync.UploadProcess());
    }
    EXPECT_EQ(storedObject(S3GetContents, "c1content"), "FIRST FILE BYTES");
}

// A content the web library no longer holds (removed there after this computer registered it)
// gets no storage signature; the other contents are still uploaded and the run goes on.
TEST_F(SyncEngineTest, RefusedObjectLeavesTheOtherUploads)
{
    // Given as already registered while the server has no row for it, so this run doesn't register
    // it again. The count of 1 at the end holds only for c1content.
    localContent("dl0000000000000000000000000000009", "gonecontent", "Gone", "gone bytes", true);
    localContent("dl0000000000000000000000000000001", "c1content", "First", "first file bytes");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.UploadProcess());
    }
    EXPECT_EQ(storedObject(S3GetContents, "c1content"), "first file bytes");
    EXPECT_EQ(serverValue("SELECT count(*) FROM contents WHERE user_id = 'u1'"), "1");
}

namespace {

// Pads n with zeros to 32 digits, so 7 becomes 31 zeros and a 7. std::stoi turns such an id back
// into n, which lets the tests work out the expected title and label from a row's id alone.
std::string serverId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%032d", n);
    return text;
}

// A different title for each n, so information stored under the wrong content shows up as a
// mismatch.
std::string title(int n)
{
    return "Title " + std::to_string(n);
}

} // namespace

// 120 contents come in three pages; then updates, a deletion, a relabelling, a removed label,
// relinked sales and one new content arrive in the next run.
TEST_F(SyncEngineTest, DownloadMergeAcrossThreePages)
{
    localContent("localdownload1", "lc1", "Local one", "11111", true);
    const auto removed = localContent("localdownload2", "lc2", "Local two", "22222", true);
    localContent("localdownload3", "lc3", "Local three", "33333", true);
    {
        VellumDB_Contents contents(libraryPath());
        contents.OpenContents_DB();
        auto row = *contents.SelectDataFromID(removed);
        row.delete_flag = 1;
        contents.UpdateData(row);
    }
    removeLocalRow(removed); // a removed row: ids and row count part ways

    serverLabel("novels000000001", "Novels");
    serverLabel("comics000000002", "Comics");
    // Odd numbers get the Novels label and even ones get none, so the merge is checked for both
    // cases on every page.
    for (int n = 1; n <= 120; ++n)
        serverContent(serverId(n), "sc" + std::to_string(n), title(n), n % 2 ? "novels000000001" : "");
    // One sale linked to two contents: later only content 1 is relinked, and content 2 shows
    // whether the other link stays.
    serverSale(10001, "StoreOne", {serverId(1), serverId(2)});

    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    const auto firstDate = VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath());
    ASSERT_TRUE(firstDate);
    auto rows = localRows();
    // 120 contents from the server and the two local ones left after one of three was removed.
    ASSERT_EQ(rows.size(), 122u);
    for (const auto& row : rows) {
        // rfind with position 0 tests only the start of the id. The local contents must be skipped
        // here, because their ids hold no leading number and std::stoi would throw.
        if (row.download_id->rfind("local", 0) == 0)
            continue;
        const int n = std::stoi(*row.download_id);
        // Because a local row was removed, the number of rows is lower than the highest id. A
        // merge that took the count for the new row's id would put the information under another
        // content, and the title found through row.id would not fit.
        EXPECT_EQ(infoOf(row.id).title, title(n)) << "information row under the content's own id";
        EXPECT_EQ(row.registerd, 1);
        EXPECT_EQ(row.global_id, 1);
        EXPECT_EQ(row.file_name->size(), 8u);
        EXPECT_EQ(labelOf(row.id), n % 2 ? "novels000000001" : "") << n;
    }
    EXPECT_EQ(salesOf(idOf(serverId(1))), std::vector<std::int32_t>{10001});
    EXPECT_EQ(salesOf(idOf(serverId(2))), std::vector<std::int32_t>{10001});
    // No content uses this label yet, so it can arrive only through the label list itself.
    EXPECT_TRUE(labelExists("comics000000002"));

    // The server's changes since the first run.
    const std::string now = std::to_string(serverNow());
    // Each changed row is also stamped with the server's own time, as the next run fetches what
    // changed since the last one. Content 9 gets no stamp and serves as the unchanged control.
    serverExec("UPDATE contents SET title = 'Renamed', changed = " + now + " WHERE download_id = '" + serverId(3) +
               "'");
    serverExec("UPDATE contents SET delete_flag = 1, changed = " + now + " WHERE download_id = '" + serverId(4) + "'");
    serverExec("UPDATE contents SET label_id = 'comics000000002', changed = " + now + " WHERE download_id = '" +
               serverId(5) + "'");
    serverExec("UPDATE contents SET label_id = '', changed = " + now + " WHERE download_id = '" + serverId(7) + "'");
    serverExec("DELETE FROM contents_sales WHERE download_id = '" + serverId(1) + "'");
    serverSale(10002, "StoreTwo", {serverId(1)}, 0);
    // Only the sale links of content 1 were altered, so its own row is stamped to bring it into
    // the next run's changes.
    serverExec("UPDATE contents SET changed = " + now + " WHERE download_id = '" + serverId(1) + "'");
    serverContent(serverId(121), "sc121", title(121), "comics000000002", 0);
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    // 122 rows and the new content 121. Content 4 still counts: its deletion arrives as a flag on
    // the row, which stays in the library.
    EXPECT_EQ(localRows().size(), 123u);
    EXPECT_EQ(infoOf(idOf(serverId(3))).title, "Renamed");
    EXPECT_EQ(rowOf(serverId(4)).delete_flag, 1);
    EXPECT_EQ(labelOf(idOf(serverId(5))), "comics000000002");
    EXPECT_EQ(labelOf(idOf(serverId(7))), "");
    EXPECT_EQ(labelOf(idOf(serverId(9))), "novels000000001") << "unchanged contents keep their label";
    EXPECT_EQ(salesOf(idOf(serverId(1))), std::vector<std::int32_t>{10002});
    EXPECT_EQ(salesOf(idOf(serverId(2))), std::vector<std::int32_t>{10001});
    EXPECT_EQ(infoOf(idOf(serverId(121))).title, title(121));
    EXPECT_EQ(labelOf(idOf(serverId(121))), "comics000000002");
    // Equal dates are accepted, since both runs can be quick enough to get the same one.
    EXPECT_GE(*VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()), *firstDate) << "the server's newer date";
}

// First run in either direction, with or without a cloud copy of the database from another
// computer: local and cloud contents are registered before the lists are fetched, the cloud copy
// moves to its backup name, and each direction does its own file work.
class FirstRunTest : public SyncFixture, public ::testing::WithParamInterface<std::tuple<bool, bool>> { };

TEST_P(FirstRunTest, RegistersThenMerges)
{
    const auto [download, withCloudCopy] = GetParam();
    if (withCloudCopy) {
        // Builds the other computer's database: the content is added, the library is copied, and
        // the row is then removed here. It now exists only in the copy, so finding it on the
        // server later proves that the copy was registered.
        const auto old = localContent("olddevicedownload", "oc1", "Old device", "old bytes");
        const std::string cloudCopy = contentsFolder() + "/cloud-copy";
        VellumDBUtil::CopyDatabase(libraryPath(), cloudCopy);
        removeLocalRow(old);
        S3SyncStorage storage(nullptr);
        ASSERT_TRUE(storage.SetObjectToS3(S3PutDatabase, kUser, contentsFolder() + "/upload_s3", cloudCopy));
    }
    // Added after the copy was made, so the server can learn of it only from the live library.
    localContent("thisdevicedownload", "tc1", "This device", "this device bytes");
    serverContent(serverId(1), "sc1", title(1));
    serverContent(serverId(2), "sc2", title(2));
    {
        // Only sc1 gets a stored thumbnail. sc2 has none, which shows that a missing one neither
        // stops the download run nor leaves a file behind.
        S3SyncStorage storage(nullptr);
        const std::string thumb = contentsFolder() + "/thumb-source";
        writeFile(thumb, "stored thumbnail");
        ASSERT_TRUE(storage.SetObjectToS3(S3PutContents, "sc1_thumb", contentsFolder() + "/upload_s3", thumb));
    }
    RecordingProgress progress;
    {
        S3Sync sync(&progress);
        ASSERT_TRUE(download ? sync.DownloadProcess() : sync.UploadProcess());
    }
    EXPECT_EQ(serverValue("SELECT title FROM contents WHERE download_id = 'thisdevicedownload'"), "This device");
    EXPECT_EQ(serverValue("SELECT title FROM contents WHERE download_id = 'olddevicedownload'"),
              withCloudCopy ? "Old device" : "");
    // Compared with the parameter and not just expected, so the message must also be absent when
    // there is no cloud copy.
    EXPECT_EQ(progress.saw(localized("VLS3SyncUploadDatabase")), withCloudCopy);
    EXPECT_TRUE(progress.saw(localized("VLS3SyncDownloadDatabase")));
    EXPECT_FALSE(storedObject(S3GetDatabase, kUser)) << "moved to its backup name, or never there";
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/contents_s3"));
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/c_work"));
    EXPECT_EQ(infoOf(idOf(serverId(2))).title, title(2));
    EXPECT_EQ(rowOf("thisdevicedownload").registerd, 1);
    EXPECT_TRUE(VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()));

    // The merge gives the row a thumbnail name in both directions. That is why the upload branch
    // can ask for this very file and check that it was not fetched.
    const std::string thumbnail = contentsFolder() + "/" + *infoOf(idOf(serverId(1))).thumb_filename;
    if (download) {
        EXPECT_EQ(readFile(thumbnail), "stored thumbnail");
        EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/" + *infoOf(idOf(serverId(2))).thumb_filename));
        EXPECT_TRUE(progress.saw(localized("VLS3SyncDownloadThumb")));
        EXPECT_EQ(progress.lastPosition, 100);
        // The content was registered, as its title on the server showed above, but its bytes were
        // not sent.
        EXPECT_FALSE(storedObject(S3GetContents, "tc1")) << "the download direction stores no files";
    } else {
        EXPECT_FALSE(std::filesystem::exists(thumbnail)) << "the upload direction fetches no thumbnails";
        EXPECT_EQ(storedObject(S3GetContents, "tc1"), "this device bytes");
        EXPECT_EQ(storedObject(S3GetContents, "tc1_thumb"), "thumb of This device");
    }
}

// Two Booleans combined give four runs: each direction with and without a cloud copy.
INSTANTIATE_TEST_SUITE_P(Directions, FirstRunTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             // Parameter names must be unique and may not hold spaces or dashes,
                             // so both values are joined into one word, such as
                             // DownloadWithCloudCopy.
                             return std::string(std::get<0>(info.param) ? "Download" : "Upload") +
                                    (std::get<1>(info.param) ? "WithCloudCopy" : "WithoutCloudCopy");
                         });

// A cloud copy that is no database does not stop the first run and stays in storage.
TEST_F(SyncEngineTest, UnreadableCloudCopyIsLeftAlone)
{
    // Gives the run something to merge: finding this title at the end shows that it went on past
    // the unreadable copy.
    serverContent(serverId(1), "sc1", title(1));
    const std::string garbage = contentsFolder() + "/garbage";
    writeFile(garbage, std::string(5000, 'g'));
    {
        S3SyncStorage storage(nullptr);
        ASSERT_TRUE(storage.SetObjectToS3(S3PutDatabase, kUser, contentsFolder() + "/upload_s3", garbage));
    }
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.UploadProcess());
    }
    // Compared inside EXPECT_TRUE so that a failure doesn't print 5000 characters.
    EXPECT_TRUE(storedObject(S3GetDatabase, kUser) == std::string(5000, 'g'));
    EXPECT_EQ(infoOf(idOf(serverId(1))).title, title(1));
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/contents_s3"));
}

// A run that fails half-way leaves the live database byte for byte as it was.
TEST_F(SyncEngineTest, FailureLeavesLiveDatabaseUnchanged)
{
    serverLabel("novels000000001", "Novels");
    serverContent(serverId(1), "sc1", title(1), "novels000000001");
    {
        S3Sync sync(nullptr);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    // A local change made after the first run, so the library being protected holds more than what
    // the server could send again.
    localContent("newlocaldownload", "nl1", "New local", "new local bytes", true);
    const std::string now = std::to_string(serverNow());
    serverExec("UPDATE contents SET title = 'Changed', changed = " + now);
    serverExec("UPDATE label SET name = 'Renamed', changed = " + now);
    serverContent(serverId(2), "sc2", title(2), "", 0);

    // fault is the text given to the fault injector, upload picks the direction, and raises tells
    // whether the run must throw or just return false.
    struct Case {
        const char* name;
        const char* fault;
        bool upload;
        bool raises;
    };
    // The cases stop the run at different depths. In the first one the renamed label has already
    // been received when the sales are refused, so a merge made directly in the live file would
    // show.
    const std::vector<Case> cases = {
        {"sales refused after labels", "GetSales:status=20099", false, false},
        {"contents connection dropped", "GetContents:drop", false, false},
        {"contents answered with an HTML page", "GetContents:html", false, false},
        {"storage under maintenance", "GetAwsInfo:status=50012", true, true},
    };
    for (const auto& c : cases) {
        const std::string before = readFile(libraryPath());
        weblibd::FaultInjector::setFromOption(m_server->database(), c.fault);
        S3Sync sync(nullptr);
        bool result = false;
        // A throw skips the assignment, so result stays false and the check below the catch covers
        // both ways of failing.
        try {
            result = c.upload ? sync.UploadProcess() : sync.DownloadProcess();
            EXPECT_FALSE(c.raises) << c.name;
        } catch (const QNException& error) {
            EXPECT_TRUE(c.raises) << c.name << ": " << error.reason();
            EXPECT_EQ(error.code(), 50012) << c.name;
        }
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(readFile(libraryPath()) == before, true) << c.name;
        EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/c_work")) << c.name;
        // Cleared before the next case, and so that the last run after the loop meets no fault.
        weblibd::FaultInjector::clear(m_server->database(), "");
    }
    // The failed runs must not have moved the last synchronisation date either: otherwise this run
    // would take the server's changes for old ones and miss them.
    S3Sync sync(nullptr);
    ASSERT_TRUE(sync.DownloadProcess());
    EXPECT_EQ(infoOf(idOf(serverId(1))).title, "Changed");
    EXPECT_EQ(infoOf(idOf(serverId(2))).title, title(2));
}

// An edit of the live library while the merge runs is not lost: the merge is made again on a
// fresh copy, and a library that keeps changing keeps its live file and fails the run.
TEST_F(SyncEngineTest, EditDuringMergeIsKept)
{
    class EditingSync final : public S3Sync {
    public:
        EditingSync(std::string library, int edits) : S3Sync(nullptr), m_library(std::move(library)), m_edits(edits) { }

    protected:
        // Called after a merge and before its swap, with attempt counting from 0. With m_edits at
        // 1, only attempt 0 edits the library: its merge is dropped, and attempt 1 finds the
        // library at rest and is swapped in.
        void OnWorkingCopyMerged(int attempt) override
        {
            if (attempt >= m_edits)
                return;
            // Writes to the live library over a connection of its own, as an edit from elsewhere
            // would, and not to the working copy.
            VellumDB_Label labels(m_library);
            labels.OpenContents_DB();
            labels.InsertData(
                {"edited00000000" + std::to_string(attempt), "Made meanwhile", "2026-01-01 00:00:00", 0, 0});
        }

    private:
        std::string m_library;
        int m_edits;
    };

    serverContent(serverId(1), "sc1", title(1));
    {
        EditingSync sync(libraryPath(), 1);
        EXPECT_TRUE(sync.DownloadProcess());
    }
    EXPECT_TRUE(labelExists("edited000000000")) << "the edit survives the swap";
    EXPECT_EQ(infoOf(idOf(serverId(1))).title, title(1)) << "and so does the merge";

    serverContent(serverId(2), "sc2", title(2), "", 0);
    const auto date = VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath());
    {
        // As many edits as there are tries, so no try is left in which the library stays still.
        EditingSync sync(libraryPath(), S3Sync::kMergeTries);
        EXPECT_FALSE(sync.DownloadProcess());
        EXPECT_TRUE(sync.liveDatabaseKeptChanging());
    }
    for (int attempt = 0; attempt < S3Sync::kMergeTries; ++attempt)
        EXPECT_TRUE(labelExists("edited00000000" + std::to_string(attempt)));
    // idOf gives 0 when the library has no such content.
    EXPECT_EQ(idOf(serverId(2)), 0) << "the merge was not swapped in";
    // With the old date kept, the content that was not merged still counts as new for the next
    // run.
    EXPECT_EQ(VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()), date);
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/c_work"));
}

// The cloud copy of the database can be written by anyone who can write the storage object. One
// with a trigger that would run for hours, a view or a damaged page is refused with a database
// error at once; nothing of it is registered or reaches the library, and it stays in storage.
TEST_F(SyncEngineTest, HostileCloudCopyIsRefused)
{
    const auto old = localContent("olddevicedownload", "oc1", "Old device", "old bytes");
    const std::string pristine = contentsFolder() + "/cloud-copy";
    VellumDBUtil::CopyDatabase(libraryPath(), pristine);
    // Removed from the live library so that the content exists only in the cloud copy; the checks
    // on the server and on the library can then tell whether anything was taken from it.
    removeLocalRow(old);

    struct Case {
        const char* what;
        const char* sql;
        bool damage;
        bool download;
    };
    // The trigger joins the 200 seed rows with themselves four times, so one updated row of
    // library_contents would insert 200 * 200 * 200 * 200 = 1,600,000,000 rows. The three cases
    // are spread over both directions, since each of them reads the cloud copy on a first run.
    const std::vector<Case> cases = {
        {"trigger that never ends",
         "CREATE TABLE seed(x); CREATE TABLE sink(x);"
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 200) INSERT INTO seed SELECT x FROM n;"
         "CREATE TRIGGER grow AFTER UPDATE ON library_contents BEGIN "
         "INSERT INTO sink SELECT a.x FROM seed a, seed b, seed c, seed d; END",
         false, false},
        {"view", "CREATE VIEW library_everything AS SELECT * FROM library_contents", false, true},
        {"damaged page",
         "CREATE TABLE filler(x); WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 50) "
         "INSERT INTO filler SELECT randomblob(500) FROM n",
         true, false},
    };
    for (const auto& c : cases) {
        const std::string hostile = contentsFolder() + "/hostile-copy";
        // Starts again from the pristine copy, overwriting the last case's file, so each case has
        // only its own defect.
        std::filesystem::copy_file(pristine, hostile, std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(hostile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the file is patched and read as plain bytes, so that SQLite has finished
        // with it.
        sqlite3_close(db);
        if (c.damage) {
            // The page of a table no registration reads: only a check of the whole file finds it.
            const int root = std::stoi(valueOf(hostile, "SELECT rootpage FROM sqlite_master WHERE name = 'filler'"));
            // Opened for reading and writing, because opening for writing alone would empty the
            // file.
            std::fstream file(hostile, std::ios::in | std::ios::out | std::ios::binary);
            const int pageSize = std::stoi(valueOf(hostile, "PRAGMA page_size"));
            // SQLite numbers pages from 1, so page 5 at 4096 bytes a page starts at 4 * 4096 =
            // 16384.
            file.seekp(static_cast<std::streamoff>(root - 1) * pageSize);
            // Overwrites the start of the page's header, whose first byte gives the page type;
            // 0xff is no valid type.
            file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
        }
        const std::string uploaded = readFile(hostile);
        {
            S3SyncStorage storage(nullptr);
            ASSERT_TRUE(storage.SetObjectToS3(S3PutDatabase, kUser, contentsFolder() + "/upload_s3", hostile));
        }
        const std::string before = readFile(libraryPath());
        // A steady clock, so a change of the system time can't disturb the limit checked below,
        // which separates a refusal at once from a trigger that was allowed to run.
        const auto start = std::chrono::steady_clock::now();
        try {
            S3Sync sync(nullptr);
            c.download ? sync.DownloadProcess() : sync.UploadProcess();
            // Reached only if nothing was thrown. ADD_FAILURE doesn't leave the test, so the
            // checks below still show what the run changed.
            ADD_FAILURE() << c.what << ": the run went on";
        } catch (const QNException& error) {
            EXPECT_EQ(error.name(), QNExceptionName::kDataBase) << c.what;
            // The reason must name the cloud copy, as a fault in the live library could carry the
            // same exception name.
            EXPECT_NE(error.reason().find("cloud copy"), std::string::npos) << error.reason();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
        EXPECT_EQ(serverValue("SELECT count(*) FROM contents WHERE download_id = 'olddevicedownload'"), "0") << c.what;
        // An untouched library also keeps the next case a first run, in which the cloud copy is
        // looked at again.
        EXPECT_TRUE(readFile(libraryPath()) == before) << c.what;
        EXPECT_EQ(rowOf("olddevicedownload").id, 0) << c.what;
        EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/contents_s3")) << c.what;
        EXPECT_TRUE(storedObject(S3GetDatabase, kUser) == uploaded) << c.what << ": left in storage as it was";
    }
}
