// GetContents, SetContents, UpdateContents and GetContentsInfo over real HTTP.
#include <fstream>
#include <set>

#include "tools/weblibd/PassThroughStamper.h"

#include "tests/integration/weblibd/WebLibFixture.h"

namespace {

class ContentsMessagesTest : public WebLibFixture {
protected:
    // Sells contents d<first>..d<last> (contents IDs c<n>) to alice and registers them from `library`.
    void registerContents(int first, int last, const std::string& library = "libA")
    {
        std::string body = "DataCount=" + std::to_string(last - first + 1) + "&" + alice(library);
        for (int n = first, i = 1; n <= last; ++n, ++i) {
            sell("alice", "d" + std::to_string(n), "c" + std::to_string(n));
            std::string k = std::to_string(i);
            body += "&DownloadID" + k + "=d" + std::to_string(n) + "&ContentsID" + k + "=c" + std::to_string(n) +
                    "&FileType" + k + "=1";
        }
        XmlDoc doc = post("SetContents", body);
        ASSERT_EQ(doc.one("/SetContents/Status"), "10000") << doc.text();
    }

    // One page of GetContents as the client asks for it.
    XmlDoc page(const std::string& library, const std::string& lastSync, int offset)
    {
        std::string body = alice(library);
        if (!lastSync.empty()) {
            body += "&LastSyncDate=" + lastSync;
        }
        if (offset != 0) {
            body += "&Offset=" + std::to_string(offset);
        }
        return post("GetContents", body + "&DataMax=50");
    }
};

TEST_P(ContentsMessagesTest, PagesThroughThreePagesWithOneRunDate)
{
    registerContents(1, 120);
    m_clock->advance(5);

    std::set<std::string> seen;
    std::vector<std::string> statuses, offsets, dates;
    int offset = 0;
    for (int request = 0; request < 3; ++request) {
        XmlDoc doc = page("libB", "", offset);
        statuses.push_back(doc.one("/GetContents/Status"));
        offsets.push_back(doc.one("/GetContents/Offset"));
        dates.push_back(doc.one("/GetContents/LastSyncDate"));
        for (const std::string& id : doc.all("/GetContents/ContentsNew/DownloadID")) {
            EXPECT_TRUE(seen.insert(id).second) << "listed twice: " << id;
        }
        EXPECT_EQ(doc.count("/GetContents/ContentsUpdate"), 0u);
        offset = std::atoi(offsets.back().c_str());
        m_clock->advance(3); // the pages of a run must not shift while time passes
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"11001", "11001", "11000"}));
    EXPECT_EQ(offsets, (std::vector<std::string>{"50", "100", ""}));
    EXPECT_EQ(dates, (std::vector<std::string>(3, "2026-01-01 00:00:05")));
    EXPECT_EQ(seen.size(), 120u);
}

TEST_P(ContentsMessagesTest, PagesDoNotShiftWhileContentsChange)
{
    registerContents(1, 120);
    m_clock->advance(5);
    XmlDoc first = page("libB", "", 0);
    ASSERT_EQ(first.count("/GetContents/ContentsNew"), 50u);

    // Between the pages: a content is added, one already sent and one not yet sent are deleted.
    registerContents(121, 121);
    XmlDoc removed = post("UpdateContents", std::string("DataCount=2&LibraryID=libA&AccessCode=") + kAliceCode +
                                                "&DownloadID1=d10&Delete1=true&DownloadID2=d60&Delete2=true");
    ASSERT_EQ(removed.one("/UpdateContents/Status"), "15000");

    std::vector<std::string> rest;
    for (int offset : {50, 100}) {
        for (const std::string& id : page("libB", "", offset).all("/GetContents/ContentsNew/DownloadID")) {
            rest.push_back(id);
        }
    }
    std::vector<std::string> expected;
    for (int n = 51; n <= 120; ++n) {
        expected.push_back("d" + std::to_string(n));
    }
    EXPECT_EQ(rest, expected);

    // The next run brings what changed meanwhile.
    m_clock->advance(5);
    XmlDoc next = page("libB", first.one("/GetContents/LastSyncDate"), 0);
    EXPECT_EQ(next.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d121"}));
    EXPECT_EQ(next.all("/GetContents/ContentsUpdate/DownloadID"), (std::vector<std::string>{"d10", "d60"}));
}

TEST_P(ContentsMessagesTest, RegistersAThousandContentsInOneMessage)
{
    registerContents(1, 1000); // a body of about 45 KB
    XmlDoc last = page("libB", "", 950);
    EXPECT_EQ(last.one("/GetContents/Status"), "11000");
    EXPECT_EQ(last.all("/GetContents/ContentsNew/DownloadID").back(), "d1000");
}

TEST_P(ContentsMessagesTest, LastSyncDateSeparatesNewFromChanged)
{
    registerContents(1, 3);
    m_clock->advance(10);

    // First run of library B: everything is new to it.
    XmlDoc first = page("libB", "", 0);
    EXPECT_EQ(first.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d1", "d2", "d3"}));
    std::string date = first.one("/GetContents/LastSyncDate");
    EXPECT_EQ(date, "2026-01-01 00:00:10");

    // Nothing happened since: an empty last page.
    m_clock->advance(10);
    XmlDoc quiet = page("libB", date, 0);
    EXPECT_EQ(quiet.one("/GetContents/Status"), "11000");
    EXPECT_EQ(quiet.count("/GetContents/ContentsNew") + quiet.count("/GetContents/ContentsUpdate"), 0u);

    // Library A deletes d2 and registers d4; B learns the change as an update and d4 as new.
    m_clock->advance(10);
    XmlDoc update = post("UpdateContents", std::string("DataCount=1&LibraryID=libA&AccessCode=") + kAliceCode +
                                               "&DownloadID1=d2&LastAccessDate1=2026-01-01 00:00:30&Delete1=true");
    EXPECT_EQ(update.one("/UpdateContents/Status"), "15000") << update.text();
    registerContents(4, 4);
    m_clock->advance(10);

    XmlDoc changed = page("libB", quiet.one("/GetContents/LastSyncDate"), 0);
    EXPECT_EQ(changed.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d4"}));
    EXPECT_EQ(changed.all("/GetContents/ContentsUpdate/DownloadID"), (std::vector<std::string>{"d2"}));
    EXPECT_EQ(changed.one("/GetContents/ContentsUpdate/DeleteFlag"), "true");
    EXPECT_EQ(changed.one("/GetContents/ContentsUpdate/LastAccessDate"), "2026-01-01 00:00:30");
    EXPECT_EQ(changed.one("/GetContents/ContentsUpdate/LabelID"), "0");

    // A library that never synchronised is not sent the deleted content as new.
    XmlDoc fresh = page("libC", "", 0);
    EXPECT_EQ(fresh.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d1", "d3", "d4"}));
}

TEST_P(ContentsMessagesTest, ContentsOfAnAbandonedRunAreSentAgain)
{
    // A first synchronisation breaks off after its first page; the client keeps no date.
    registerContents(1, 120);
    m_clock->advance(5);
    EXPECT_EQ(page("libB", "", 0).one("/GetContents/Status"), "11001");
    m_clock->advance(5);
    std::size_t listed = 0;
    std::string date;
    for (int offset = 0;;) {
        XmlDoc doc = page("libB", "", offset);
        listed += doc.count("/GetContents/ContentsNew");
        date = doc.one("/GetContents/LastSyncDate");
        if (doc.one("/GetContents/Status") != "11001") {
            break;
        }
        offset = std::atoi(doc.one("/GetContents/Offset").c_str());
    }
    EXPECT_EQ(listed, 120u);

    // A later run breaks off too: what it sent comes again with the same date.
    m_clock->advance(5);
    registerContents(121, 121);
    m_clock->advance(5);
    EXPECT_EQ(page("libB", date, 0).all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d121"}));
    m_clock->advance(5);
    XmlDoc retry = page("libB", date, 0);
    EXPECT_EQ(retry.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d121"}));
    // Once a run completed, its date ends the resending.
    m_clock->advance(5);
    EXPECT_EQ(page("libB", retry.one("/GetContents/LastSyncDate"), 0).count("/GetContents/ContentsNew"), 0u);
}

TEST_P(ContentsMessagesTest, FreeTextsTravelEscapedAndRawFieldsUnchanged)
{
    const std::string title = "A&B = C/D +x \xE3\x81\x82 <tag>";
    sell("alice", "d1", "c1");
    XmlDoc set = post("SetContents", "DataCount=1&" + alice() + "&DownloadID1=d1&ContentsID1=c1&FileType1=2" +
                                         "&DownloadDate1=2026-01-01 10:00:00&Title1=" + escape(title) +
                                         "&Author1=" + escape("O'Neil, J.") +
                                         "&DistributorUrl1=" + escape("https://shop.example/a?b=c&d"));
    ASSERT_EQ(set.one("/SetContents/Status"), "10000");

    XmlDoc list = page("libB", "", 0);
    std::string rawTitle = list.one("/GetContents/ContentsNew/Title");
    EXPECT_EQ(rawTitle.find_first_of("&<> "), std::string::npos) << rawTitle;
    EXPECT_EQ(XmlDoc::decode(rawTitle), title);
    EXPECT_EQ(XmlDoc::decode(list.one("/GetContents/ContentsNew/Author")), "O'Neil, J.");
    EXPECT_EQ(XmlDoc::decode(list.one("/GetContents/ContentsNew/DistributorURL")), "https://shop.example/a?b=c&d");
    EXPECT_EQ(list.one("/GetContents/ContentsNew/DownloadDate"), "2026-01-01 10:00:00");
    EXPECT_EQ(list.one("/GetContents/ContentsNew/FileType"), "2");
}

TEST_P(ContentsMessagesTest, SetContentsRefusesDownloadIdsOfAnotherAccount)
{
    registerContents(1, 1);
    sell("bob", "b2", "c2");
    sell("bob", "b5", "c@t 1 \u65e5\u672c");
    struct Case {
        const char* name;
        std::string records;
        int count;
        const char* status;
        std::vector<std::string> refused;
        std::vector<std::string> refusalStatus;
    };
    const Case cases[] = {
        {"only a foreign ID", "&DownloadID1=d1&ContentsID1=c1", 1, "10001", {"d1"}, {"20040"}},
        {"foreign and own",
         "&DownloadID1=d1&ContentsID1=c1&DownloadID2=b2&ContentsID2=c2",
         2,
         "10000",
         {"d1"},
         {"20040"}},
        {"malformed ID", "&DownloadID1=b%20x&ContentsID1=c3", 1, "10001", {"b x"}, {"20010"}},
        {"missing contents ID", "&DownloadID1=b4", 1, "10001", {"b4"}, {"20010"}},
        // A publication's own ID may hold spaces, "@" and letters beyond ASCII ("c@t 1 \u65e5\u672c").
        {"contents ID from outside", "&DownloadID1=b5&ContentsID1=c%40t%201%20%E6%97%A5%E6%9C%AC", 1, "10000", {}, {}},
        {"contents ID naming a folder", "&DownloadID1=b6&ContentsID1=a%2Fb", 1, "10001", {"b6"}, {"20010"}},
        {"contents ID that is no UTF-8", "&DownloadID1=b7&ContentsID1=c%FF", 1, "10001", {"b7"}, {"20010"}},
        {"contents ID with a control character", "&DownloadID1=b8&ContentsID1=c%0A", 1, "10001", {"b8"}, {"20010"}},
    };
    for (const Case& c : cases) {
        XmlDoc doc = post("SetContents", "DataCount=" + std::to_string(c.count) + "&UserID=bob&AccessCode=" + kBobCode +
                                             "&LibraryID=libBob" + c.records);
        EXPECT_EQ(doc.one("/SetContents/Status"), c.status) << c.name;
        EXPECT_EQ(doc.all("/SetContents/Error/DownloadID"), c.refused) << c.name;
        EXPECT_EQ(doc.all("/SetContents/Error/Status"), c.refusalStatus) << c.name;
    }
    // Bob's library never sees alice's content.
    XmlDoc bobs = post("GetContents", std::string("UserID=bob&AccessCode=") + kBobCode + "&LibraryID=libBob2");
    EXPECT_EQ(bobs.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"b2", "b5"}));
    EXPECT_EQ(XmlDoc::decode(bobs.one("/GetContents/ContentsNew[DownloadID='b5']/ContentsID")), "c@t 1 \u65e5\u672c");
}

TEST_P(ContentsMessagesTest, UpdateContentsRefusesUnknownDownloadIds)
{
    registerContents(1, 1);
    XmlDoc doc = post("UpdateContents", std::string("DataCount=3&LibraryID=libA&AccessCode=") + kAliceCode +
                                            "&DownloadID1=d1&LastModify1=2026-01-02 00:00:00" +
                                            "&DownloadID2=nosuch&Delete2=true&DownloadID3=d1&Delete3=maybe");
    EXPECT_EQ(doc.one("/UpdateContents/Status"), "15001");
    EXPECT_EQ(doc.all("/UpdateContents/Error/DownloadID"), (std::vector<std::string>{"nosuch", "d1"}));
    EXPECT_EQ(doc.all("/UpdateContents/Error/Status"), (std::vector<std::string>{"20030", "20010"}));

    m_clock->advance(1);
    XmlDoc list = page("libA", "2026-01-01 00:00:00", 0);
    EXPECT_EQ(list.one("/GetContents/ContentsUpdate[DownloadID='d1']/LastModify"), "2026-01-02 00:00:00");
    EXPECT_EQ(list.one("/GetContents/ContentsUpdate[DownloadID='d1']/DeleteFlag"), "false");
}

TEST_P(ContentsMessagesTest, GetContentsInfoAnswersStoreRecordWithSales)
{
    std::string pdf = m_dir.file("book.pdf");
    std::ofstream(pdf) << "%PDF-1.4\n% test content\n%%EOF\n";
    weblibd::StoreAdmin::Publication publication;
    publication.file = pdf;
    publication.type = "QNPDF";
    publication.contentsId = "cid0001";
    publication.publishedName = "My Book.pdf";
    publication.title = "Title & more";
    publication.author = "Writer";
    publication.pageCount = 12;
    publication.sales = {{"Shop One", "https://one.example/", "https://one.example/icon.png", 1},
                         {"Shop Two", "https://two.example/", "", 2}};
    auto stamper = std::make_unique<weblibd::PassThroughStamper>(); // the store, not the tag, is under test
    admin().addPublication(publication, *stamper);
    registerContents(7, 7); // c7: known only from alice's registration

    struct Case {
        const char* contentsId;
        const char* status;
        const char* title;
        std::size_t sales;
    };
    const Case cases[] = {
        {"cid0001", "11100", "Title & more", 2},
        {"c7", "11100", "", 0},
        {"unknown", "20030", "", 0},
    };
    for (const Case& c : cases) {
        XmlDoc doc = post("GetContentsInfo",
                          std::string("LibraryID=libA&AccessCode=") + kAliceCode + "&ContentsID=" + c.contentsId);
        EXPECT_EQ(doc.one("/GetContentsInfo/Status"), c.status) << c.contentsId;
        EXPECT_EQ(XmlDoc::decode(doc.one("/GetContentsInfo/Title")), c.title) << c.contentsId;
        EXPECT_EQ(doc.count("/GetContentsInfo/Sales"), c.sales) << c.contentsId;
    }
    XmlDoc store =
        post("GetContentsInfo", std::string("LibraryID=libA&AccessCode=") + kAliceCode + "&ContentsID=cid0001");
    EXPECT_EQ(store.one("/GetContentsInfo/FileType"), "2");
    EXPECT_EQ(store.one("/GetContentsInfo/PageCount"), "12");
    EXPECT_EQ(XmlDoc::decode(store.one("/GetContentsInfo/OriginalFileName")), "My Book.pdf");
    EXPECT_EQ(XmlDoc::decode(store.one("/GetContentsInfo/ContentsURL")), url("/store/contents/cid0001/My%20Book.pdf"));
    EXPECT_EQ(XmlDoc::decode(store.all("/GetContentsInfo/Sales/Title").front()), "Shop One");
    EXPECT_EQ(store.one("/GetContentsInfo/FileSize"), "30");
}
WEBLIBD_OVER_HTTP_AND_HTTPS(ContentsMessagesTest);
} // namespace
