/*
 * Exercises the two tables that describe a content, joined by a shared id, against a library that
 * startup has just built. The tests write through the two table objects, then read back through
 * them or query the file directly to see what is really stored. The contents row has to go in
 * first, because the id it returns becomes the id of the information row.
 */
#include <gtest/gtest.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"

namespace {

class VellumDBContentsTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        // Neither table object calls CreateTable in this class, so startup has to build the tables
        // before the first insert.
        VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash");
        contents.OpenContents_DB();
        info.OpenContents_DB();
    }
    // Registers a content as registration does and returns its id.
    std::int32_t add(const std::string& downloadId, const std::string& downloadDate)
    {
        VellumDB_contentstable c;
        c.download_id = downloadId;
        c.last_modify = downloadDate;
        VellumDB_contentsinfotable i;
        i.id = contents.InsertData(c);
        i.title = "title " + downloadId;
        i.download_date = downloadDate;
        i.page_count = 9999;
        // The information table takes the id it is given and returns it, so a different result
        // would mean the two rows are no longer joined.
        EXPECT_EQ(info.InsertData(i), i.id);
        return i.id;
    }

    // These initializers run before SetUp, when no table exists yet; they only hand over the path,
    // and opening waits for InitDataBase.
    VellumDB_Contents contents{libraryPath()};
    VellumDB_ContentsInfo info{libraryPath()};
};

TEST_F(VellumDBContentsTest, EveryColumnRoundTripsAndLastModifyIsStoredProtected)
{
    VellumDB_contentstable c{0,
                             "contents-1",
                             "download-1",
                             "Original.pdf",
                             "0a1b.pdf",
                             "1",
                             "2012-05-01 13:45:00",
                             1,
                             4096,
                             1,
                             0,
                             1,
                             1,
                             "https://s.example/c",
                             "https://s.example/t"};
    // The record was built with id 0 and the insert returns 1, so the id must be copied back
    // before whole records can compare equal.
    c.id = contents.InsertData(c);
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(contents.SelectDataFromID(c.id), c);
    EXPECT_EQ(contents.SelectDataByColumn("download_id", "download-1"), c);
    // A direct query bypasses the table object and shows the stored form, in which the year must
    // not be readable although the select above returned the full date.
    const auto stored = queryText(libraryPath(), "SELECT last_modify FROM library_contents WHERE id=1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("2012"), std::string::npos);

    // Clearing a column has to reach the file: an update that skipped unset fields would leave
    // "0a1b.pdf" in place and fail the comparison.
    c.file_name = std::nullopt;
    c.delete_flag = 0;
    contents.UpdateData(c);
    EXPECT_EQ(contents.SelectDataFromID(c.id), c);

    VellumDB_contentsinfotable i;
    i.id = c.id;
    i.title = "T";
    i.author = "A";
    i.meta_name5 = "n5";
    i.meta_value5 = "v5";
    i.page_count = 12;
    i.last_access_date = "";
    EXPECT_EQ(info.InsertData(i), c.id);
    EXPECT_EQ(info.SelectDataByColumn("id", "1"), i);
    i.keywords = "k";
    info.UpdateData(i);
    EXPECT_EQ(info.SelectDataByColumn("title", "T"), i);
}

TEST_F(VellumDBContentsTest, RegisteredContentsShareTheirIds)
{
    EXPECT_EQ(add("d1", "2012-01-02 00:00:00"), 1);
    EXPECT_EQ(add("d2", "2012-01-01 00:00:00"), 2);
    for (int id : {1, 2}) {
        EXPECT_EQ(contents.SelectDataFromID(id)->download_id, "d" + std::to_string(id));
        EXPECT_EQ(info.SelectDataByColumn("id", std::to_string(id))->title, "title d" + std::to_string(id));
    }
    std::vector<VellumDB_contentstable> list{VellumDB_contentstable{}};
    EXPECT_EQ(contents.GetAllData(list), 2);
    EXPECT_EQ(list.size(), 3u) << "rows are appended";
    // The list already holds three records here, yet the result is 2, because it counts the
    // matching rows and not the list.
    EXPECT_EQ(contents.SelectContentsByColmn(list, "delete_flag", "0"), 2);
}

TEST_F(VellumDBContentsTest, InformationIsOrderedByTheGivenColumn)
{
    // The insertion order mid, new, old differs from both expected orders, so neither result can
    // come from unsorted rows.
    add("mid", "2012-02-01 00:00:00");
    add("new", "2012-03-01 00:00:00");
    add("old", "2012-01-01 00:00:00");
    auto titles = [](const std::vector<VellumDB_contentsinfotable>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(*r.title);
        return out;
    };
    std::vector<VellumDB_contentsinfotable> rows;
    EXPECT_EQ(info.GetAllData(rows), 3);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"title old", "title mid", "title new"}));
    rows.clear();
    info.GetALlDataWithOrderColmn(rows, "download_date", true);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"title new", "title mid", "title old"}));
    rows.clear();
    // Text that is not a column name must give no rows and must not run as SQL; the table check
    // then shows that the DROP had no effect.
    EXPECT_EQ(info.GetALlDataWithOrderColmn(rows, "download_date; DROP TABLE library_contents", true), 0);
    EXPECT_TRUE(contents.TableIsExisting("library_contents"));
}

TEST_F(VellumDBContentsTest, UpdateLastModifyMarksOnlyAnExistingRow)
{
    const int id = add("d1", "2001-01-01 00:00:00");
    // No row has id 42; the count of 1 afterwards shows that the call does not add one.
    contents.UpdateLastModify("42");
    EXPECT_EQ(contents.GetRowsFromTable("library_contents"), 1);
    contents.UpdateLastModify(std::to_string(id));
    const auto row = contents.SelectDataFromID(id);
    EXPECT_NE(row->last_modify, "2001-01-01 00:00:00");
    // Only the date part is compared, since the time may move on between the update and this
    // second reading of the clock.
    EXPECT_EQ(row->last_modify->substr(0, 10), VellumDB::CurrentUTCTime().substr(0, 10));
}

TEST_F(VellumDBContentsTest, ProtectedValueThatDoesNotDecipherReadsAsAbsent)
{
    const int id = add("d1", "2012-01-01 00:00:00");
    // Puts plain text where a protected value is expected; the select must give up that one field
    // and still return the rest of the row.
    execSql(libraryPath(), "UPDATE library_contents SET last_modify='2012-01-01 00:00:00'");
    const auto row = contents.SelectDataFromID(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->last_modify, std::nullopt);
    EXPECT_EQ(row->download_id, "d1");
}

} // namespace
