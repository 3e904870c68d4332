/*
 * Covers labels and the tag rows that tie a content to a label. Labels are stored flat: a label's
 * place in the tree lies in its slash-separated name, so finding children means matching names.
 * SetUp prepares the version row and the label table only, so the tag test creates its own table
 * and the upgrade test works on a separate file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"

namespace {

class VellumDBLabelTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        // Without a version row a library counts as version 1, so the current version is written
        // before the labels are opened.
        execSql(libraryPath(), "CREATE TABLE db_info(name TEXT PRIMARY KEY,value TEXT);"
                               "INSERT INTO db_info VALUES('version','6');");
        labels.OpenContents_DB();
        labels.CreateTable();
    }
    void add(const std::string& id, const std::string& name, int registerd = 0)
    {
        labels.InsertData({id, name, "2012-01-01 00:00:00", 0, registerd});
    }
    std::vector<std::string> childrenOf(const std::string& name)
    {
        std::vector<VellumDB_labeltable> rows;
        const int count = labels.GetChildrenByName(rows, name);
        EXPECT_EQ(count, static_cast<int>(rows.size()));
        std::vector<std::string> names;
        for (const auto& r : rows)
            names.push_back(*r.name);
        // Sorting makes the comparison independent of row order; the expected lists below
        // therefore have to be in sorted order too.
        std::sort(names.begin(), names.end());
        return names;
    }

    VellumDB_Label labels{libraryPath()};
};

TEST_F(VellumDBLabelTest, ChildrenAreTheLabelsBelowAtAnyDepthMatchedLiterally)
{
    int n = 0;
    // The names are near misses for an SQL LIKE search. With "_" and "%" as wildcards, "axb/child"
    // would match "a_b/" and "1000/y" would match "100%/"; ignoring case would let "novels/lower"
    // in, and a prefix without the slash would add "NovelsX/A".
    for (const char* name : {"Novels", "Novels/Mystery", "Novels/Mystery/Old", "NovelsX/A", "novels/lower", "a_b",
                             "a_b/child", "axb/child", "100%", "100%/x", "1000/y"})
        add("id" + std::to_string(n++), name);

    const struct {
        const char* parent;
        std::vector<std::string> children;
    } cases[] = {
        {"Novels", {"Novels/Mystery", "Novels/Mystery/Old"}},
        {"Novels/Mystery", {"Novels/Mystery/Old"}},
        {"a_b", {"a_b/child"}},
        {"100%", {"100%/x"}},
        {"Comics", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(childrenOf(c.parent), c.children) << c.parent;
}

TEST_F(VellumDBLabelTest, RowsAreReadAsDistinctRecords)
{
    add("l1", "One");
    add("l2", "Two");
    add("l3", "Three");
    add("l4", "Known", 1);
    std::vector<VellumDB_labeltable> rows{VellumDB_labeltable{}};
    // The default record stays at index 0 and three unregistered labels follow, so the result is 1
    // + 3 = 4. SelectContentsByColmn of VellumDB_Contents differs: it returns only the number of
    // matching rows.
    EXPECT_EQ(labels.SelectDataArrayByColumn(rows, "registerd", "0"), 4) << "the list's size afterwards";
    EXPECT_EQ(rows[1].label_id, "l1");
    EXPECT_EQ(rows[2].label_id, "l2");
    EXPECT_EQ(rows[3].name, "Three");

    auto known = labels.SelectDataByColumn("label_id", "l4");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->registerd, 1);
    known->name = "Renamed";
    known->delete_flag = 1;
    // The name itself changes, so the row has to be found by its label_id.
    labels.UpdateData(*known);
    EXPECT_EQ(labels.SelectDataByColumn("name", "Renamed"), known);
    rows.clear();
    // The renamed label now has delete_flag 1 and is still counted: reading all data does not
    // filter out deleted labels.
    EXPECT_EQ(labels.GetAllData(rows), 4);
}

TEST_F(VellumDBLabelTest, OldLabelTableGainsRegisterd)
{
    // A file of its own is needed, because SetUp has already given the library a label table with
    // the new column.
    const std::string path = m_dir.file("old-labels");
    execSql(path, "CREATE TABLE library_label(label_id TEXT,name TEXT,last_modify TEXT,delete_flag INTEGER);"
                  "INSERT INTO library_label VALUES('l1','Old','2010-01-01 00:00:00',0);");
    VellumDB_Label old(path);
    old.OpenContents_DB();
    old.CreateTable();
    EXPECT_TRUE(old.IsExistColumn("library_label", "registerd"));
    EXPECT_EQ(queryInt(path, "SELECT registerd FROM library_label"), 0);
    const auto row = old.SelectDataByColumn("label_id", "l1");
    EXPECT_EQ(row->name, "Old");
    EXPECT_EQ(row->registerd, 0);
}

TEST_F(VellumDBLabelTest, ContentCarriesOneLabelThroughItsTagRow)
{
    VellumDB_ContentsTag tags(libraryPath());
    tags.OpenContents_DB();
    tags.CreateTable();
    tags.InsertData({1, "l1"});
    tags.InsertData({2, "l1"});
    tags.InsertData({3, "l2"});
    // The content id selects the row, so content 2 moves from l1 to l2 and gets no second label;
    // l2 then has contents 2 and 3.
    tags.UpdateData({2, "l2"});
    EXPECT_EQ(tags.SelectDataByColumn("id", "2")->label_id, "l2");
    EXPECT_EQ(tags.SelectDataByColumnToArray("label_id", "l2").size(), 2u);

    // The chosen column decides how much goes: by label_id this removes both rows of l2, while the
    // delete by id further down takes one content's row.
    tags.DeleteData("label_id", "l2");
    EXPECT_EQ(tags.SelectDataByColumnToArray("label_id", "l2").size(), 0u);
    EXPECT_EQ(tags.SelectDataByColumn("id", "1")->label_id, "l1");
    tags.DeleteData("id", "1");
    EXPECT_EQ(tags.SelectDataByColumn("id", "1"), std::nullopt);
}

} // namespace
