/*
 * Runs the store suites in turn under one QApplication, and holds a helper that writes a store row
 * and then the row that links a content to it.
 */
#include <QApplication>

#include "tests/gui/store/StoreTests.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_Sales.h"

void addSalesSite(std::int32_t contentId, std::int32_t salesId, const std::string& title, const std::string& url,
                  const std::string& iconName, const std::string& iconUrl)
{
    const std::string db = VellumDBStartup::DefaultPaths().library;
    VellumDB_Sales sales(db);
    sales.OpenContents_DB();
    VellumDB_salestable row;
    row.sales_id = salesId;
    row.sales_title = title;
    row.sales_url = url;
    row.icon_name = iconName;
    row.icon_url = iconUrl;
    row.type = 1;
    sales.InsertData(row);
    VellumDB_ContentsSales links(db);
    links.OpenContents_DB();
    links.InsertData({contentId, salesId});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* suite : {runStoreSiteListTest, runBuyItemTest})
        failures += suite(argc, argv);
    // An exit status keeps just its low eight bits, so 256 failures returned as they are would
    // read as success.
    return failures == 0 ? 0 : 1;
}
