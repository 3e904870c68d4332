// Refusals: a request without the right access code gets a refusal status and no data.
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {
class AccessTest : public WebLibFixture { };

TEST_P(AccessTest, WrongCredentialsAreRefusedWithoutData)
{
    // Alice has a content, a label and library libA.
    std::string aliceBody = std::string("&UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=libA";
    sell("alice", "d1", "c1");
    post("SetContents", "DataCount=1" + aliceBody + "&DownloadID1=d1&ContentsID1=c1&Title1=secret");
    post("SetLabel", "DataCount=1" + aliceBody + "&ID1=0123456789abcdef&Name1=private");

    struct Case {
        const char* name;
        const char* api;
        std::string body;
        const char* status;
    };
    const std::string bob = std::string("UserID=bob&AccessCode=") + kBobCode;
    const Case cases[] = {
        {"wrong code", "GetContents", "UserID=alice&AccessCode=guess-1234&LibraryID=libA", "20020"},
        {"unknown user", "GetLabel", "UserID=mallory&AccessCode=guess-1234&LibraryID=libM", "20020"},
        {"no code", "GetLabel", "UserID=alice&LibraryID=libA", "20020"},
        {"empty code", "GetSales", "UserID=alice&AccessCode=&LibraryID=libA", "20020"},
        {"library of another account", "GetContents", bob + "&LibraryID=libA", "20020"},
        {"unknown library, no user", "UpdateContents",
         "DataCount=1&LibraryID=libX&AccessCode=guess-1234&DownloadID1=d1", "20020"},
        {"known library, wrong code", "GetContentsInfo",
         "LibraryID=libA&AccessCode=" + std::string(kBobCode) + "&ContentsID=c1", "20020"},
        {"wrong code on label files", "UpdateContentsLabel",
         "DataCount=1&LibraryID=libA&AccessCode=nope-nope&LabelID1=0&DownloadID1=d1", "20020"},
        {"no library", "GetContents", "UserID=alice&AccessCode=" + std::string(kAliceCode), "20010"},
    };
    for (const Case& c : cases) {
        XmlDoc doc = post(c.api, c.body);
        EXPECT_EQ(doc.one(std::string("/") + c.api + "/Status"), c.status) << c.name;
        // The envelope only: no records, no identifiers, no echo of the code sent.
        EXPECT_EQ(doc.count(std::string("/") + c.api + "/*"), 2u) << c.name << ": " << doc.text();
        EXPECT_EQ(doc.text().find("secret"), std::string::npos) << c.name;
        EXPECT_EQ(doc.text().find("guess-1234"), std::string::npos) << c.name;
    }

    // The refused requests changed nothing: alice's content is still hers and not deleted.
    XmlDoc list = post("GetContents", std::string("UserID=alice&AccessCode=") + kAliceCode + "&LibraryID=libFresh");
    EXPECT_EQ(list.all("/GetContents/ContentsNew/DownloadID"), (std::vector<std::string>{"d1"}));
}

TEST_P(AccessTest, UnknownMessagesAndMethodsAreNotAnswered)
{
    CurlClient::Result unknown = m_client.post(url("/Vellum/DropTables"), "x=1");
    EXPECT_EQ(unknown.status, 404);
    CurlClient::Result get = m_client.get(url("/Vellum/GetContents"));
    EXPECT_EQ(get.status, 404);
}
WEBLIBD_OVER_HTTP_AND_HTTPS(AccessTest);
} // namespace
