/*
 * Tests the smaller tables: stores, the links between contents and stores, and the name and value
 * tables for library information, identity and configuration. Startup builds the databases in
 * SetUp, so the tests only open them. Where a value is stored protected, the class must return the
 * plain value while a direct query must not show it.
 */
#include <gtest/gtest.h>

#include "tests/unit/database/DatabaseFixture.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Config.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Identity.h"
#include "database/VellumDB_Sales.h"

namespace {

class VellumDBSmallTables : public DatabaseFixture {
protected:
    void SetUp() override { VellumDBStartup::InitDataBase(VellumDBStartup::DefaultPaths(), "Trash"); }
};

TEST_F(VellumDBSmallTables, StoreRowsKeepTheirOwnIds)
{
    VellumDB_Sales sales(libraryPath());
    sales.OpenContents_DB();
    const VellumDB_salestable store{
        10042, "Store", "https://store.example", "icon.png", "https://store.example/icon.png", 2};
    sales.InsertData(store);
    sales.InsertData({10001, "Other", std::nullopt, std::nullopt, std::nullopt, 0});
    EXPECT_EQ(sales.SelectDataByColumn("sales_id", "10042"), store);
    // The caller chooses sales_id, so inserting the same store twice raises and leaves the first
    // row as it was.
    EXPECT_DB_EXCEPTION(sales.InsertData(store), SQLITE_CONSTRAINT,
                        std::string("Failed to insert data to library_sales table."));

    auto renamed = store;
    renamed.sales_title = "Renamed";
    renamed.type = 3;
    sales.UpdateData(renamed);
    std::vector<VellumDB_salestable> all;
    // Still two rows: the update found the store by its sales_id and changed it in place.
    EXPECT_EQ(sales.GetAllData(all), 2);
    EXPECT_EQ(sales.SelectDataByColumn("sales_title", "Renamed"), renamed);

    VellumDB_ContentsSales links(libraryPath());
    links.OpenContents_DB();
    // Neither id is unique on its own: content 1 has two stores and store 10042 has two contents.
    links.InsertData({1, 10042});
    links.InsertData({1, 10001});
    links.InsertData({2, 10042});
    EXPECT_EQ(links.SelectDataByColumn("id", "1").size(), 2u);
    // The argument is the content's id, so both links of content 1 go, while content 2 keeps its
    // link to the same store.
    links.DeleteData(1);
    EXPECT_EQ(links.SelectDataByColumn("id", "1").size(), 0u);
    EXPECT_EQ(links.SelectDataByColumn("sales_id", "10042"), (std::vector<VellumDB_contentssalestable>{{2, 10042}}));
}

TEST_F(VellumDBSmallTables, DBInfoProtectsOnlyTheUserID)
{
    VellumDB_ContentsDBInfo info(libraryPath());
    info.OpenContents_DB();
    info.InsertData({"aid", "user@example.com"});
    info.InsertData({"LastSyncDate", "2012-05-01 13:45:00"});
    EXPECT_EQ(info.SelectDataFromName("aid")->value, "user@example.com");
    // The name of the row decides the storage form: "aid" is protected, while LastSyncDate below
    // is found in plain text.
    EXPECT_NE(queryText(libraryPath(), "SELECT value FROM db_info WHERE name='aid'"), "user@example.com");
    EXPECT_EQ(queryText(libraryPath(), "SELECT value FROM db_info WHERE name='LastSyncDate'"), "2012-05-01 13:45:00");
    // This helper takes no path and finds the library by itself, so it sees the row only because
    // the fixture's library is the default one.
    EXPECT_EQ(VellumDBUtil::GetDBInfoTableData_LastSyncDate(), "2012-05-01 13:45:00");

    info.UpdateData({"aid", "other"});
    EXPECT_EQ(info.SelectDataFromName("aid")->value, "other");
    // An update of an absent name neither raises nor creates the row, so a new name has to be
    // inserted first.
    info.UpdateData({"missing", "x"});
    EXPECT_EQ(info.SelectDataFromName("missing"), std::nullopt);
    info.DeleteData("LastSyncDate");
    EXPECT_EQ(VellumDBUtil::GetDBInfoTableData_LastSyncDate(), std::nullopt);
}

TEST_F(VellumDBSmallTables, IdentityHoldsTheAccountProtected)
{
    VellumDB_Identity identity(identityPath());
    identity.OpenContents_DB();
    identity.InsertData({"aid", "user-1"});
    identity.InsertData({"ac", "code-1"});
    identity.UpdateData({"ac", "code-2"});
    // Looks for fragments of the plain values in the raw column; a single unprotected row would
    // make the count non-zero.
    EXPECT_EQ(queryInt(identityPath(), "SELECT COUNT(*) FROM library_identity WHERE value LIKE '%code%' OR "
                                       "value LIKE '%user%'"),
              0);
    VellumDBUtil util;
    util.GetIdentityDBData();
    // The test inserts no library id; this one was written by startup, and one call fills all
    // three members.
    EXPECT_EQ(util.libraryId->size(), 32u);
    EXPECT_EQ(util.userId, "user-1");
    EXPECT_EQ(util.accessCode, "code-2");
}

TEST_F(VellumDBSmallTables, ConfigurationIsPlainText)
{
    VellumDB_Config config(configPath());
    config.OpenContents_DB();
    // Startup creates this table without the row, so the first write has to be an insert.
    EXPECT_EQ(config.SelectDataFromName("lvcd"), std::nullopt);
    config.InsertData({"lvcd", "2012-05-01 22:45:00"});
    EXPECT_EQ(queryText(configPath(), "SELECT value FROM library_config WHERE name='lvcd'"), "2012-05-01 22:45:00");
    config.UpdateData({"lvcd", "2013-01-01 00:00:00"});
    EXPECT_EQ(config.SelectDataFromName("lvcd")->value, "2013-01-01 00:00:00");
}

} // namespace
