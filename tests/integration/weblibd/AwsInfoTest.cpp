// GetAwsInfo: Amazon S3 signature version 2, checked on the worked examples of Amazon's
// documentation (key AKIAIOSFODNN7EXAMPLE, bucket johnsmith).
#include <cctype>
#include <fstream>

#include "tools/weblibd/PassThroughStamper.h"

#include "tools/weblibd/AwsSignatureV2.h"
#include "tools/weblibd/StorageSettings.h"
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {
const char* const kExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

struct Example {
    const char* name;
    weblibd::AwsSignatureV2::Request request;
    const char* signature;
};

const Example kExamples[] = {
    {"object GET",
     {"GET", "", "", "Tue, 27 Mar 2007 19:36:42 +0000", "", "/johnsmith/photos/puppy.jpg"},
     "bWq2s1WEIj+Ydj0vQ697zp+IXMU="},
    {"object PUT",
     {"PUT", "", "image/jpeg", "Tue, 27 Mar 2007 21:15:45 +0000", "", "/johnsmith/photos/puppy.jpg"},
     "MyyxeRY7whkBe+bq8fHCL/2kKUg="},
    {"list", {"GET", "", "", "Tue, 27 Mar 2007 19:42:41 +0000", "", "/johnsmith/"}, "htDYFYduRNen8P9ZfE/s9SuKy0U="},
    {"fetch ACL",
     {"GET", "", "", "Tue, 27 Mar 2007 19:44:46 +0000", "", "/johnsmith/?acl"},
     "c2WLPFtWHVgbEmeEG93a4cG37dM="},
    {"upload with amz headers",
     {"PUT", "4gJE4saaMU4BqNR0kLY+lw==", "application/x-download", "Tue, 27 Mar 2007 21:06:08 +0000",
      "x-amz-acl:public-read\nx-amz-meta-checksumalgorithm:crc32\nx-amz-meta-filechecksum:0x02661779\n"
      "x-amz-meta-reviewedby:joe@johnsmith.net,jane@johnsmith.net\n",
      "/static.johnsmith.net/db-backup.dat.gz"},
     "ilyl83RwaSoYIEdixDQcA4OnAnc="},
};

TEST(AwsSignatureV2Test, SignsAmazonsWorkedExamples)
{
    for (const Example& e : kExamples) {
        EXPECT_EQ(weblibd::AwsSignatureV2::sign(kExampleSecret, weblibd::AwsSignatureV2::stringToSign(e.request)),
                  e.signature)
            << e.name;
    }
    EXPECT_EQ(weblibd::AwsSignatureV2::stringToSign(kExamples[1].request),
              "PUT\n\nimage/jpeg\nTue, 27 Mar 2007 21:15:45 +0000\n/johnsmith/photos/puppy.jpg");
}

class AwsInfoTest : public WebLibFixture {
protected:
    void configure(const std::string& secret)
    {
        weblibd::StorageSettings settings;
        settings.host = "s3.amazonaws.com";
        settings.bucket = "johnsmith";
        settings.accessId = "AKIAIOSFODNN7EXAMPLE";
        settings.secretKey = secret;
        auto lock = server().database().lock();
        weblibd::StorageSettings::save(server().database(), settings);
    }
    // GetAwsInfo as the client sends it: the request to sign in the query, the account in the body.
    XmlDoc sign(const std::string& query, const std::string& account = alice())
    {
        CurlClient::Result result = m_client.post(url("/Vellum/GetAwsInfo?" + query), account);
        EXPECT_EQ(result.status, 200) << result.body;
        return XmlDoc(result.body);
    }
    static std::string query(const std::string& verb, const std::string& path, const std::string& amzHeaders = {})
    {
        std::string text = amzHeaders.empty() ? std::string() : "AwsHeaders=" + escape(amzHeaders);
        return text + "&Verb=" + verb + "&Date=" + escape(kDate) + "&Path=" + escape(path) + "&Content-Type=";
    }
    // Alice owns the content ab12cd, bob the content cd34ef.
    void ownContents()
    {
        sell("alice", "d-alice", "ab12cd");
        sell("bob", "d-bob", "cd34ef");
        post("SetContents", "DataCount=1&" + alice() + "&DownloadID1=d-alice&ContentsID1=ab12cd&Title1=A");
        post("SetContents", std::string("DataCount=1&UserID=bob&AccessCode=") + kBobCode +
                                "&LibraryID=libB&DownloadID1=d-bob&ContentsID1=cd34ef&Title1=B");
    }

    // A publication of the store; returns its contents ID.
    std::string publish(const std::string& bytes)
    {
        const std::string file = m_dir.file("p" + std::to_string(++m_publications) + ".pdf");
        std::ofstream(file, std::ios::binary) << bytes;
        weblibd::StoreAdmin::Publication publication;
        publication.file = file;
        publication.type = "PDF"; // named by the file's MD5
        weblibd::PassThroughStamper stamper;
        return admin().addPublication(publication, stamper);
    }
    // The store sells the publication to the account; returns the download ID its library registers.
    std::string buy(const std::string& userId, const std::string& contentsId)
    {
        weblibd::StoreAdmin::Purchase purchase;
        purchase.userId = userId;
        purchase.contentsId = contentsId;
        purchase.libraryId = "0123456789abcdef0123456789abcdef";
        purchase.outPath = m_dir.file("sale" + std::to_string(++m_sales) + ".vld");
        purchase.baseUrl = "https://store.example";
        return admin().purchase(purchase);
    }
    static std::string contentsPath(const std::string& name) { return "/contents/" + name.substr(0, 2) + "/" + name; }

    static constexpr const char* kDate = "Tue, 27 Mar 2007 19:36:42 GMT";
    int m_publications = 0;
    int m_sales = 0;
};

TEST_P(AwsInfoTest, AnswersTheSignatureOfAmazonsExamplesOverHttp)
{
    configure(kExampleSecret);
    // Amazon's listing example, as the client escapes it (it starts with "&Verb=" or "Verb=").
    for (const std::string& list :
         {std::string("Verb=GET&Date=Tue%2C%2027%20Mar%202007%2019%3A42%3A41%20%2B0000&Path=/&Content-Type="),
          std::string("&Verb=GET&Date=Tue%2C%2027%20Mar%202007%2019%3A42%3A41%20%2B0000&Path=%2F&Content-Type=")}) {
        CurlClient::Result result = m_client.post(url("/Vellum/GetAwsInfo?" + list), alice());
        XmlDoc doc(result.body);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), "50000") << result.body;
        EXPECT_EQ(doc.one("/GetAwsInfo/HMAC"), "htDYFYduRNen8P9ZfE/s9SuKy0U=");
        EXPECT_EQ(doc.one("/GetAwsInfo/AccessID"), "AKIAIOSFODNN7EXAMPLE");
        EXPECT_EQ(doc.one("/GetAwsInfo/BucketName"), "johnsmith");
        EXPECT_EQ(doc.one("/GetAwsInfo/S3Host"), "s3.amazonaws.com");
        EXPECT_EQ(result.body.find(kExampleSecret), std::string::npos);
    }

    // A copy signs the amz headers the client sends.
    std::string amz = "x-amz-acl:private\nx-amz-copy-source:/johnsmith/db/alice_0123abcd~\n";
    CurlClient::Result copy = m_client.post(
        url("/Vellum/"
            "GetAwsInfo?AwsHeaders=x-amz-acl%3Aprivate%0Ax-amz-copy-source%3A%2Fjohnsmith%2Fdb%2Falice_0123abcd~%0A"
            "&Verb=PUT&Date=Tue%2C%2027%20Mar%202007%2021%3A15%3A45%20GMT&Path=%2Fdb%2Falice"
            "&Content-Type=application%2Fx-www-form-urlencoded%3B%20charset%3Dutf-8"),
        alice());
    weblibd::AwsSignatureV2::Request expected{"PUT",
                                              "",
                                              "application/x-www-form-urlencoded; charset=utf-8",
                                              "Tue, 27 Mar 2007 21:15:45 GMT",
                                              amz,
                                              "/johnsmith/db/alice"};
    EXPECT_EQ(XmlDoc(copy.body).one("/GetAwsInfo/HMAC"),
              weblibd::AwsSignatureV2::sign(kExampleSecret, weblibd::AwsSignatureV2::stringToSign(expected)));
}

TEST_P(AwsInfoTest, RefusesMalformedRequestsAndAnswersStoppedWithoutStorage)
{
    const std::string date = "&Date=Tue%2C%2027%20Mar%202007%2019%3A36%3A42%20GMT";
    EXPECT_EQ(sign("Verb=GET" + date + "&Path=%2Fdb%2Falice").one("/GetAwsInfo/Status"), "50011");
    configure(kExampleSecret);
    struct Case {
        const char* name;
        std::string query;
    };
    const Case cases[] = {
        {"unknown verb", "Verb=POST" + date + "&Path=%2Fdb%2Falice"},
        {"no path", "Verb=GET" + date},
        {"relative path", "Verb=GET" + date + "&Path=db%2Falice"},
        {"line break in path", "Verb=GET" + date + "&Path=%2Fdb%2Falice%0AGET"},
        {"header without line end", "AwsHeaders=x-amz-acl%3Aprivate&Verb=PUT" + date + "&Path=%2Fdb%2Falice"},
        {"not an amz header", "AwsHeaders=host%3Aevil%0A&Verb=PUT" + date + "&Path=%2Fdb%2Falice"},
    };
    for (const Case& c : cases) {
        XmlDoc doc = sign(c.query);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), "50010") << c.name;
        EXPECT_EQ(doc.count("/GetAwsInfo/HMAC"), 0u) << c.name;
    }
}

TEST_P(AwsInfoTest, SignsOnlyForAKnownAccountAndItsOwnObjects)
{
    configure(kExampleSecret);
    ownContents();
    const std::string bob = std::string("UserID=bob&AccessCode=") + kBobCode + "&LibraryID=libB";
    const std::string copyOf = "x-amz-acl:private\nx-amz-copy-source:/johnsmith";
    struct Case {
        const char* name;
        std::string account;
        const char* verb;
        const char* path;
        std::string amzHeaders;
        const char* status;
    };
    const Case cases[] = {
        {"own database", alice(), "GET", "/db/alice", "", "50000"},
        {"own database under a temporary name", alice(), "PUT", "/db/alice_0123abcd~", "", "50000"},
        {"own database from its temporary copy", alice(), "PUT", "/db/alice", copyOf + "/db/alice_0123abcd~\n",
         "50000"},
        {"own backup", alice(), "PUT", "/db/backup/alice_202601010000", copyOf + "/db/alice\n", "50000"},
        {"own database deleted", alice(), "DELETE", "/db/alice", "", "50000"},
        {"own reading state", alice(), "GET", "/reading/alice", "", "50000"},
        {"own reading state under a temporary name", alice(), "PUT", "/reading/alice_0123abcd~", "", "50000"},
        {"own reading state from its temporary copy", alice(), "PUT", "/reading/alice",
         copyOf + "/reading/alice_0123abcd~\n", "50000"},
        {"own content", alice(), "GET", "/contents/ab/ab12cd", "", "50000"},
        {"own thumbnail", alice(), "HEAD", "/contents/ab/ab12cd_thumb", "", "50000"},
        {"own thumbnail under a temporary name", alice(), "DELETE", "/contents/ab/ab12cd_thumb_89abcdef~", "", "50000"},
        {"the bucket listing", alice(), "GET", "/", "", "50000"},
        {"own backup named with an escaped slash", alice(), "GET", "/db/backup%2Falice_202601010000", "", "50000"},
        {"own database escaped", alice(), "GET", "/db/%61lice", "", "50000"},
        {"the library names the account", "LibraryID=libA&AccessCode=" + std::string(kAliceCode), "GET", "/db/alice",
         "", "50000"},

        {"no credentials", "", "GET", "/db/alice", "", "50010"},
        {"no access code", "UserID=alice&LibraryID=libA", "GET", "/db/alice", "", "50010"},
        {"wrong access code", "UserID=alice&AccessCode=" + std::string(kBobCode) + "&LibraryID=libA", "PUT",
         "/db/alice", "", "50010"},
        {"unknown user", "UserID=mallory&AccessCode=guess-1234&LibraryID=libM", "GET", "/", "", "50010"},
        {"another user's credentials for alice's database", bob, "PUT", "/db/alice", "", "50010"},
        {"another user's database", alice(), "GET", "/db/bob", "", "50010"},
        {"another user's database deleted", alice(), "DELETE", "/db/bob", "", "50010"},
        {"another user's temporary database", alice(), "PUT", "/db/bob_0123abcd~", "", "50010"},
        {"a user ID that begins like alice's", alice(), "GET", "/db/alice2", "", "50010"},
        {"another user's backup", alice(), "GET", "/db/backup/bob_202601010000", "", "50010"},
        {"another user's database escaped", alice(), "GET", "/db/%62ob", "", "50010"},
        {"a path climbing out of the own folder", alice(), "GET", "/db/alice%2F..%2Fbob", "", "50010"},
        {"a broken escape", alice(), "GET", "/db/alice%2", "", "50010"},
        {"a backup name without its time stamp", alice(), "GET", "/db/backup/alice_2026", "", "50010"},
        {"another user's reading state", alice(), "GET", "/reading/bob", "", "50010"},
        {"another user's reading state replaced", alice(), "PUT", "/reading/bob", copyOf + "/reading/alice\n", "50010"},
        {"another user's temporary reading state", alice(), "DELETE", "/reading/bob_0123abcd~", "", "50010"},
        {"a reading state of a user ID that begins like alice's", alice(), "HEAD", "/reading/alice2", "", "50010"},
        {"a reading state below the own name", alice(), "GET", "/reading/alice%2Fbob", "", "50010"},
        {"copy from another user's reading state", alice(), "PUT", "/reading/alice", copyOf + "/reading/bob\n",
         "50010"},
        {"another user's content", alice(), "GET", "/contents/cd/cd34ef", "", "50010"},
        {"another user's thumbnail", alice(), "PUT", "/contents/cd/cd34ef_thumb", "", "50010"},
        {"a content nobody owns", alice(), "PUT", "/contents/ee/ee0000", "", "50010"},
        {"own content in the wrong folder", alice(), "GET", "/contents/zz/ab12cd", "", "50010"},
        {"copy from another user's database", alice(), "PUT", "/db/alice", copyOf + "/db/bob\n", "50010"},
        {"copy from another bucket", alice(), "PUT", "/db/alice",
         "x-amz-acl:private\nx-amz-copy-source:/other/db/alice\n", "50010"},
        {"two copy sources", alice(), "PUT", "/db/alice", copyOf + "/db/alice\nx-amz-copy-source:/johnsmith/db/bob\n",
         "50010"},
        {"the bucket deleted", alice(), "DELETE", "/", "", "50010"},
        {"another object of the bucket", alice(), "GET", "/photos/puppy.jpg", "", "50010"},
    };
    for (const Case& c : cases) {
        XmlDoc doc = sign(query(c.verb, c.path, c.amzHeaders), c.account);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), c.status) << c.name;
        EXPECT_EQ(doc.count("/GetAwsInfo/HMAC"), std::string(c.status) == "50000" ? 1u : 0u) << c.name;
        EXPECT_EQ(doc.text().find(kAliceCode), std::string::npos) << c.name;
    }
}
TEST_P(AwsInfoTest, OnlyTheStoresSalesCountAndSharedObjectsStayReadOnly)
{
    configure(kExampleSecret);
    const std::string shared = publish("%PDF-1.4\n% bought by alice, claimed by bob\n%%EOF\n");
    const std::string own = publish("%PDF-1.4\n% bought by alice alone\n%%EOF\n");
    const std::string aliceSale = buy("alice", shared);
    buy("alice", own);
    const std::string bob = std::string("UserID=bob&AccessCode=") + kBobCode + "&LibraryID=libB";

    // Bob bought nothing: a download ID he makes up does not make alice's content his.
    XmlDoc claim = post("SetContents", "DataCount=2&" + bob + "&DownloadID1=madeup1&ContentsID1=" + shared +
                                           "&DownloadID2=" + aliceSale + "&ContentsID2=" + shared);
    EXPECT_EQ(claim.one("/SetContents/Status"), "10001");
    EXPECT_EQ(claim.all("/SetContents/Error/DownloadID"), (std::vector<std::string>{"madeup1", aliceSale}));
    EXPECT_EQ(claim.all("/SetContents/Error/Status"), (std::vector<std::string>{"20030", "20040"}));
    // Nor does one of alice's own sales registered under another contents ID.
    XmlDoc swapped =
        post("SetContents", "DataCount=1&" + alice() + "&DownloadID1=" + aliceSale + "&ContentsID1=" + own);
    EXPECT_EQ(swapped.one("/SetContents/Error/Status"), "20010");

    const std::string copyOnto = "x-amz-acl:public-read\nx-amz-copy-source:/johnsmith";
    struct Case {
        const char* name;
        std::string account;
        const char* verb;
        std::string path;
        std::string amzHeaders;
        const char* status;
    };
    const std::vector<Case> claimed = {
        {"claimed content read", bob, "GET", contentsPath(shared), "", "50010"},
        {"claimed content replaced", bob, "PUT", contentsPath(shared), "", "50010"},
        {"claimed content deleted", bob, "DELETE", contentsPath(shared), "", "50010"},
        {"claimed thumbnail replaced", bob, "PUT", contentsPath(shared + "_thumb"), "", "50010"},
        {"sole buyer stores its content", alice(), "PUT", contentsPath(shared),
         copyOnto + contentsPath(shared + "_0123abcd~") + "\n", "50000"},
        {"sole buyer deletes its content", alice(), "DELETE", contentsPath(own), "", "50000"},
    };
    for (const Case& c : claimed) {
        XmlDoc doc = sign(query(c.verb, c.path, c.amzHeaders), c.account);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), c.status) << c.name;
    }

    // Once bob buys it too, the object both download changes for neither; reading and the
    // temporary objects of an upload stay open to both.
    buy("bob", shared);
    const std::vector<Case> sharedCases = {
        {"read by the first buyer", alice(), "GET", contentsPath(shared), "", "50000"},
        {"read by the second buyer", bob, "HEAD", contentsPath(shared), "", "50000"},
        {"replaced by the first buyer", alice(), "PUT", contentsPath(shared), "", "50010"},
        {"copied onto by the second buyer", bob, "PUT", contentsPath(shared),
         copyOnto + contentsPath(shared + "_0123abcd~") + "\n", "50010"},
        {"deleted by the second buyer", bob, "DELETE", contentsPath(shared), "", "50010"},
        {"thumbnail replaced by the first buyer", alice(), "PUT", contentsPath(shared + "_thumb"), "", "50010"},
        {"temporary object stored", bob, "PUT", contentsPath(shared + "_0123abcd~"), "", "50000"},
        {"temporary object deleted", alice(), "DELETE", contentsPath(shared + "_thumb_89abcdef~"), "", "50000"},
        {"content alice alone bought, stored", alice(), "PUT", contentsPath(own), "", "50000"},
    };
    for (const Case& c : sharedCases) {
        XmlDoc doc = sign(query(c.verb, c.path, c.amzHeaders), c.account);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), c.status) << c.name;
    }
}
WEBLIBD_OVER_HTTP_AND_HTTPS(AwsInfoTest);
} // namespace
