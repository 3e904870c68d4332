// GetLabel, SetLabel, UpdateLabel, UpdateContentsLabel and GetSales over real HTTP.
#include <fstream>

#include "tools/weblibd/PassThroughStamper.h"
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {
class LabelSalesMessagesTest : public WebLibFixture {
protected:
    // Starts with "&" because it is always appended after the DataCount field.
    std::string account() { return std::string("&UserID=alice&LibraryID=libA&AccessCode=") + kAliceCode; }
};

TEST_P(LabelSalesMessagesTest, SetLabelAcceptsBothKeyFormsAndRefusesBadLabels)
{
    // Single labels come as "ID<n>", lists as "LabelID<n>".
    XmlDoc single = post("SetLabel", "DataCount=1" + account() + "&ID1=00112233aabbccdd&Name1=Work%2FDrafts" +
                                         "&LastModify1=2026-01-01 00:00:00");
    EXPECT_EQ(single.one("/SetLabel/Status"), "14000") << single.text();
    XmlDoc list = post("SetLabel", "DataCount=3" + account() + "&LabelID1=1111222233334444&Name1=Home" +
                                       "&LabelID2=bad%20id&Name2=x&LabelID3=5555666677778888&Delete3=true");
    // One refused item does not undo the others: the call answers 14001 and names each refused ID,
    // while 1111222233334444 is stored and shows up in the GetLabel answer below.
    EXPECT_EQ(list.one("/SetLabel/Status"), "14001");
    // The ID is echoed in its decoded form: "bad%20id" was sent, "bad id" comes back.
    EXPECT_EQ(list.all("/SetLabel/Error/LabelID"), (std::vector<std::string>{"bad id", "5555666677778888"}));
    EXPECT_EQ(list.all("/SetLabel/Error/Status"), (std::vector<std::string>{"20010", "20010"}));

    XmlDoc labels = post("GetLabel", "UserID=alice&AccessCode=" + std::string(kAliceCode) + "&LibraryID=libA");
    EXPECT_EQ(labels.one("/GetLabel/Status"), "12000");
    EXPECT_EQ(labels.all("/GetLabel/Label/LabelID"),
              (std::vector<std::string>{"00112233aabbccdd", "1111222233334444"}));
    // The name was sent as "Work%2FDrafts" and is stored with a plain slash. Names are encoded in
    // the answer, so they are decoded before comparing.
    EXPECT_EQ(XmlDoc::decode(labels.one("/GetLabel/Label[LabelID='00112233aabbccdd']/Name")), "Work/Drafts");
    EXPECT_EQ(labels.one("/GetLabel/Label[LabelID='00112233aabbccdd']/LastModify"), "2026-01-01 00:00:00");
}

TEST_P(LabelSalesMessagesTest, UpdateLabelChangesAndGetLabelListsChangesSinceDate)
{
    post("SetLabel", "DataCount=2" + account() + "&ID1=aaaa000000000001&Name1=A&ID2=aaaa000000000002&Name2=B");
    // The labels are created at 00:00:00 and changed at 00:01:00, which leaves room for a sync
    // date of 00:00:30 between the two.
    m_clock->advance(60);
    XmlDoc update = post("UpdateLabel", "DataCount=3" + account() + "&LabelID1=aaaa000000000001&Delete1=true" +
                                            "&LabelID2=_TRASH_BOX&Name2=Trash&LabelID3=ffff000000000000");
    // Deleting the first label and naming _TRASH_BOX both succeed, although this test never set
    // _TRASH_BOX before. Only the unknown ffff000000000000 is refused, with 20030.
    EXPECT_EQ(update.one("/UpdateLabel/Status"), "17001");
    EXPECT_EQ(update.all("/UpdateLabel/Error/LabelID"), (std::vector<std::string>{"ffff000000000000"}));
    EXPECT_EQ(update.one("/UpdateLabel/Error/Status"), "20030");

    XmlDoc since = post("GetLabel", std::string("UserID=alice&AccessCode=") + kAliceCode +
                                        "&LibraryID=libA&LastSyncDate=2026-01-01 00:00:30");
    // Label aaaa000000000002 is absent because it last changed at 00:00:00, before the sync date.
    // The deleted label stays in the list with its name and a DeleteFlag, which is how another
    // library learns that it is gone.
    EXPECT_EQ(since.all("/GetLabel/Label/LabelID"), (std::vector<std::string>{"_TRASH_BOX", "aaaa000000000001"}));
    EXPECT_EQ(since.one("/GetLabel/Label[LabelID='aaaa000000000001']/DeleteFlag"), "true");
    EXPECT_EQ(XmlDoc::decode(since.one("/GetLabel/Label[LabelID='aaaa000000000001']/Name")), "A");

    // A date that cannot be parsed is an error; it does not fall back to the full list.
    XmlDoc badDate = post("GetLabel", std::string("UserID=alice&AccessCode=") + kAliceCode + "&LastSyncDate=yesterday");
    EXPECT_EQ(badDate.one("/GetLabel/Status"), "20010");
}

TEST_P(LabelSalesMessagesTest, ALabelChangedDuringASynchronisationComesNextTime)
{
    const std::string libB = std::string("UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=libB";
    m_clock->advance(10);
    post("GetLabel", libB); // library B's synchronisation begins with its labels...
    m_clock->advance(2);
    post("SetLabel", "DataCount=1" + account() + "&ID1=beef000000000000&Name1=Late"); // ...library A adds one...
    m_clock->advance(2);
    XmlDoc contents = post("GetContents", libB); // ...and B's contents list dates the run
    // GetLabel ran at second 10, SetLabel at 12 and GetContents at 14. The date handed out must be
    // that of the GetLabel call: with 14, the label changed at 12 would count as already seen and
    // library B would never be told of it.
    EXPECT_EQ(contents.one("/GetContents/LastSyncDate"), "2026-01-01 00:00:10");

    m_clock->advance(60);
    XmlDoc next = post("GetLabel", libB + "&LastSyncDate=" + contents.one("/GetContents/LastSyncDate"));
    // The change at second 12 is later than the sync date of second 10, so the label is listed
    // now.
    EXPECT_EQ(next.all("/GetLabel/Label/LabelID"), (std::vector<std::string>{"beef000000000000"}));
}

TEST_P(LabelSalesMessagesTest, UpdateContentsLabelFilesContents)
{
    sell("alice", "d1", "c1");
    sell("alice", "d2", "c2");
    // Registers both downloads for the account, so that the label call below has contents to file.
    post("SetContents", "DataCount=2" + account() + "&DownloadID1=d1&ContentsID1=c1&DownloadID2=d2&ContentsID2=c2");
    post("SetLabel", "DataCount=1" + account() + "&ID1=abcdabcdabcdabcd&Name1=Shelf");
    // Four items: d1 goes under a real label, d2 gets label 0, which means no label, the third
    // names a label that does not exist, and the fourth a download that does not exist.
    XmlDoc doc = post("UpdateContentsLabel", std::string("DataCount=4&LibraryID=libA&AccessCode=") + kAliceCode +
                                                 "&LabelID1=abcdabcdabcdabcd&DownloadID1=d1" +
                                                 "&LabelID2=0&DownloadID2=d2" + "&LabelID3=nolabel&DownloadID3=d1" +
                                                 "&LabelID4=abcdabcdabcdabcd&DownloadID4=nosuch");
    EXPECT_EQ(doc.one("/UpdateContentsLabel/Status"), "16001");
    // The d1 listed here comes from the third item; the first item, also for d1, succeeded.
    EXPECT_EQ(doc.all("/UpdateContentsLabel/Error/DownloadID"), (std::vector<std::string>{"d1", "nosuch"}));

    XmlDoc list = post("GetContents", std::string("UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=libB");
    // The refused third item left the label set by the first in place. Library B reads what
    // library A filed, since labels belong to the account and not to one library.
    EXPECT_EQ(list.one("/GetContents/ContentsNew[DownloadID='d1']/LabelID"), "abcdabcdabcdabcd");
    // Label 0 is accepted without an error and shows up as no LabelID element at all.
    EXPECT_EQ(list.count("/GetContents/ContentsNew[DownloadID='d2']/LabelID"), 0u);
}

TEST_P(LabelSalesMessagesTest, GetSalesListsTheSalesOfTheAccountsContents)
{
    std::string pdf = m_dir.file("p.pdf");
    std::ofstream(pdf) << "%PDF-1.4\n%%EOF\n";
    weblibd::StoreAdmin::Publication publication;
    publication.file = pdf;
    // The ampersands in the title and the address check that both survive the trip through XML.
    // The last value comes back as Type.
    publication.sales = {{"Shop & Co", "https://shop.example/?a=1&b=2", "https://shop.example/i.png", 3}};
    auto stamper = std::make_unique<weblibd::PassThroughStamper>(); // the store, not the tag, is under test
    std::string contentsId = admin().addPublication(publication, *stamper);

    std::string query = std::string("UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=libA";
    // The publication and its sale are already in the store, but a sale is listed only once the
    // account has the content.
    EXPECT_EQ(post("GetSales", query).count("/GetSales/Sales"), 0u); // nothing bought yet

    // The sale must be looked up by the ID that addPublication returned, so the publication has to
    // be added before it can be sold.
    sell("alice", "d1", contentsId);
    post("SetContents", "DataCount=1" + account() + "&DownloadID1=d1&ContentsID1=" + contentsId);
    XmlDoc sales = post("GetSales", query);
    EXPECT_EQ(sales.one("/GetSales/Status"), "13000");
    ASSERT_EQ(sales.count("/GetSales/Sales"), 1u);
    EXPECT_EQ(XmlDoc::decode(sales.one("/GetSales/Sales/Title")), "Shop & Co");
    EXPECT_EQ(XmlDoc::decode(sales.one("/GetSales/Sales/SalesURL")), "https://shop.example/?a=1&b=2");
    EXPECT_EQ(XmlDoc::decode(sales.one("/GetSales/Sales/Type")), "3");
    EXPECT_EQ(sales.one("/GetSales/Sales/DeleteFlag"), "false");
    // The server assigns the ID, so the test checks only its lower bound, not an exact value.
    EXPECT_GE(std::stoll(sales.one("/GetSales/Sales/SalesID")), 10000);

    // The contents list carries the same sale with the content.
    XmlDoc list = post("GetContents", query.substr(0, query.size() - 4) + "libB");
    // The query was reused with its last four characters, "libA", replaced by "libB". The content
    // must point to the same SalesID that GetSales gave.
    EXPECT_EQ(list.one("/GetContents/ContentsNew/SalesID"), sales.one("/GetSales/Sales/SalesID"));
    EXPECT_EQ(list.count("/GetContents/Sales"), 1u);

    // The clock is never advanced in this test, so everything happened at 00:00:00, one second
    // before this sync date, and nothing counts as changed.
    XmlDoc later = post("GetSales", query + "&LastSyncDate=2026-01-01 00:00:01");
    EXPECT_EQ(later.count("/GetSales/Sales"), 0u);
}
WEBLIBD_OVER_HTTP_AND_HTTPS(LabelSalesMessagesTest);
} // namespace
