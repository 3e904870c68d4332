/*
 * Checks that library databases stay consistent when several connections use them at once. Threads
 * open their own table objects on one path, write or read in parallel, and report through atomics
 * that the main thread checks after joining. The remaining tests cover copying: during writes,
 * over a database that another connection holds open, and from a source that does not exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"

namespace {

class VellumDBConcurrency : public DatabaseFixture {
protected:
    void SetUp() override { VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash"); }
};

TEST_F(VellumDBConcurrency, TwoWritersOnTheirOwnConnectionsBothSucceed)
{
    constexpr int kPerThread = 60;
    const std::string path = libraryPath();
    std::atomic<int> failures{0};
    // One vector per thread, indexed by writer number, so the pushes need no lock; they are read
    // only after both joins.
    std::vector<std::int32_t> ids[2];
    auto writer = [&](int n) {
        // An exception leaving a thread's function would terminate the whole program, so it is
        // counted here and checked later.
        try {
            VellumDB_Contents contents(path);
            contents.OpenContents_DB();
            for (int i = 0; i < kPerThread; ++i) {
                VellumDB_contentstable c;
                c.download_id = "t" + std::to_string(n) + "-" + std::to_string(i);
                c.last_modify = VellumDB::CurrentUTCTime();
                ids[n].push_back(contents.InsertData(c));
            }
        } catch (const QNException&) {
            ++failures;
        }
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();

    EXPECT_EQ(failures.load(), 0);
    std::set<std::int32_t> unique(ids[0].begin(), ids[0].end());
    unique.insert(ids[1].begin(), ids[1].end());
    // 60 inserts from each of two threads must give 120 different ids; a repeated id would shrink
    // the set.
    EXPECT_EQ(unique.size(), 2u * kPerThread) << "every insert got its own id";
    EXPECT_EQ(queryInt(path, "SELECT COUNT(*) FROM library_contents"), 2 * kPerThread);
}

// Each update writes one number into three columns; a reader must always see them agree.
TEST_F(VellumDBConcurrency, ReaderNeverSeesATornRowAndACopyIsConsistent)
{
    const std::string path = libraryPath();
    {
        VellumDB_ContentsInfo info(path);
        info.OpenContents_DB();
        // The empty row must exist first, because the writer only updates id 1 and the reader
        // looks it up.
        info.InsertData({});
    }
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread writer([&] {
        VellumDB_ContentsInfo info(path);
        info.OpenContents_DB();
        for (int i = 0; i < 80; ++i) {
            VellumDB_contentsinfotable row;
            row.id = 1;
            row.title = row.author = row.keywords = std::to_string(i);
            row.page_count = i;
            info.UpdateData(row);
        }
        // Ends the reader's loop once all 80 updates are through.
        done = true;
    });
    std::thread reader([&] {
        VellumDB_ContentsInfo info(path);
        info.OpenContents_DB();
        while (!done) {
            const auto row = info.SelectDataByColumn("id", "1");
            ++reads;
            // The title has no value until the first update, so it is tested before std::stoi uses
            // it. A row with title 7 and page_count 6 would count as torn.
            if (row && row->title &&
                (row->author != row->title || row->keywords != row->title || row->page_count != std::stoi(*row->title)))
                ++torn;
        }
    });
    // Runs on the main thread while writer and reader are busy, so the copy may fall between any
    // two updates.
    VellumDBUtil::CopyDatabase(path, m_dir.file("copy"));
    writer.join();
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(queryText(m_dir.file("copy"), "PRAGMA integrity_check"), "ok");
    // Which update the copy caught is unknown, so author is compared with title instead of a fixed
    // number.
    const auto title = queryText(m_dir.file("copy"), "SELECT title FROM library_contents_info WHERE id=1");
    EXPECT_EQ(queryText(m_dir.file("copy"), "SELECT author FROM library_contents_info WHERE id=1"), title);
}

// A finished working copy replaces the live database while a connection to it stays open.
TEST_F(VellumDBConcurrency, CopyReplacesALiveDatabase)
{
    const std::string live = libraryPath();
    const std::string working = m_dir.file("working");
    VellumDBUtil::CopyDatabase(live, working);
    {
        VellumDB_Contents contents(working);
        contents.OpenContents_DB();
        VellumDB_contentstable c;
        c.download_id = "from-sync";
        contents.InsertData(c);
    }
    // Opened before the replacement and kept open through it; the same object must miss the row
    // first and find it afterwards.
    VellumDB_Contents reader(live);
    reader.OpenContents_DB();
    EXPECT_EQ(reader.SelectDataByColumn("download_id", "from-sync"), std::nullopt);

    VellumDBUtil::CopyDatabase(working, live);
    EXPECT_TRUE(reader.SelectDataByColumn("download_id", "from-sync"));
    EXPECT_EQ(queryText(live, "PRAGMA integrity_check"), "ok");
}

TEST_F(VellumDBConcurrency, CopyOfAMissingDatabaseFails)
{
    EXPECT_DB_EXCEPTION(VellumDBUtil::CopyDatabase(m_dir.file("nothing"), m_dir.file("copy")), SQLITE_CANTOPEN,
                        std::string("Failed to copy the database."));
    // SQLite can create a file when it opens a missing path, so the source must still be absent
    // after the failure.
    EXPECT_FALSE(std::ifstream(m_dir.file("nothing")).good()) << "no empty library is made";
}

} // namespace
