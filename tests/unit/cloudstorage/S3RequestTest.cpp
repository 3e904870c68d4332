// Storage requests: object names, the GetAwsInfo query, the date text and, above all, that the
// request sent to storage is exactly the one the web-library server signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "AwsSignatureV2.h"
#include "QNException.h"
#include "QNUtilCodec.h"
#include "VLOperationExchangeWithAmazonS3.h"
#include "VLOperationGetS3Contents.h"

namespace {

using Exchange = VLOperationExchangeWithAmazonS3;
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

std::map<std::string, std::string> parseQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (auto eq = pair.find('='); eq != std::string::npos)
            values[pair.substr(0, eq)] = QNUtil::urlDec(pair.substr(eq + 1));
        start = end + 1;
    }
    return values;
}

// Canonicalises a request as Amazon S3 does on receipt (signature version 2), independently of
// how the client built it: verb, Content-MD5, Content-Type, Date, sorted x-amz- headers, and
// "/" + bucket (from a virtual-host name) + path without the query.
std::string receivedStringToSign(const QNURLRequest& request, const std::string& storageHost)
{
    const std::string url = request.url();
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t pathStart = url.find('/', hostStart);
    const std::string host = url.substr(hostStart, pathStart - hostStart);
    std::string path = url.substr(pathStart);
    path = path.substr(0, path.find('?'));
    std::string resource = path;
    if (host != storageHost)
        resource = "/" + host.substr(0, host.size() - storageHost.size() - 1) + path;
    std::vector<std::string> amz;
    for (auto [name, value] : request.headerFields()) {
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        if (name.rfind("x-amz-", 0) == 0)
            amz.push_back(name + ":" + value + "\n");
    }
    std::sort(amz.begin(), amz.end());
    std::string amzText;
    for (const auto& line : amz)
        amzText += line;
    return request.method() + "\n" + request.valueForHTTPHeaderFieldWithoutCapitalisation("Content-MD5").value_or("") +
           "\n" + request.valueForHTTPHeaderFieldWithoutCapitalisation("Content-Type").value_or("") + "\n" +
           request.valueForHTTPHeaderFieldWithoutCapitalisation("Date").value_or("") + "\n" + amzText + resource;
}

} // namespace

TEST(S3Signature, MatchesAmazonWorkedExamples)
{
    struct Case {
        const char* name;
        AwsSignatureV2::Request request;
        const char* signature;
    };
    const std::vector<Case> cases = {
        {"object GET", {"GET", "", "", "Tue, 27 Mar 2007 19:36:42 +0000", "", "/awsexamplebucket1/photos/puppy.jpg"},
         "qgk2+6Sv9/oM7G3qLEjTH1a1l1g="},
        {"object PUT", {"PUT", "", "image/jpeg", "Tue, 27 Mar 2007 21:15:45 +0000", "", "/awsexamplebucket1/photos/puppy.jpg"},
         "iqRzw+ileNPu1fhspnRs8nOjjIA="},
        {"list", {"GET", "", "", "Tue, 27 Mar 2007 19:42:41 +0000", "", "/awsexamplebucket1/"},
         "m0WP8eCtspQl5Ahe6L1SozdX9YA="},
        {"upload with amz headers",
         {"PUT", "4gJE4saaMU4BqNR0kLY+lw==", "application/x-download", "Tue, 27 Mar 2007 21:06:08 +0000",
          "x-amz-acl:public-read\nx-amz-meta-checksumalgorithm:crc32\nx-amz-meta-filechecksum:0x02661779\n"
          "x-amz-meta-reviewedby:joe@example.com,jane@example.com\n",
          "/static.example.com/db-backup.dat.gz"},
         "jtBQa0Aq+DkULFI8qrpwIjGEx0E="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AwsSignatureV2::sign(kSecret, AwsSignatureV2::stringToSign(c.request)), c.signature) << c.name;
}

TEST(S3ObjectNames, FollowTheKind)
{
    struct Case {
        int kind;
        const char* name;
        const char* path;
    };
    const std::vector<Case> cases = {
        {S3GetContents, "abc123", "/contents/ab/abc123"},
        {S3PutContents, "abc123_thumb", "/contents/ab/abc123_thumb"},
        {S3HeadContents, "x", "/contents/x/x"},
        {S3CopyContents, "cd9", "/contents/cd/cd9"},
        {S3HeadDatabase, "user1", "/db/user1"},
        {S3GetDatabase, "user1", "/db/user1"},
        {S3PutDatabase, "user1_0a0b0c0d~", "/db/user1_0a0b0c0d~"},
        {S3CopyDatabase, "user1", "/db/user1"},
        {S3CopyDatabaseBackup, "user1_202612150230", "/db/backup/user1_202612150230"},
        {S3ListContents, "ignored", "/"},
        {S3Delete, "/contents/ab/abc~", "/contents/ab/abc~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange::convertLocalNameToS3Name(c.kind, c.name), c.path) << c.kind;
}

TEST(S3AwsInfoQuery, SignsHeadersOnlyForWritesAndCopiesWithOneSlash)
{
    const std::string date = "Tue, 15 Dec 2026 2:05:09 GMT";
    const std::string head = Exchange::awsInfoQuery(S3HeadContents, "/contents/ab/abc", "", "", date);
    EXPECT_EQ(head.rfind("&Verb=HEAD&Date=", 0), 0u) << head;
    EXPECT_EQ(head.find("AwsHeaders"), std::string::npos);

    auto put = parseQuery(Exchange::awsInfoQuery(S3PutContents, "/contents/ab/abc_1~", "", "", date));
    EXPECT_EQ(put["AwsHeaders"], "x-amz-acl:public-read\n");
    EXPECT_EQ(put["Verb"], "PUT");
    EXPECT_EQ(put["Date"], date);
    EXPECT_EQ(put["Path"], "/contents/ab/abc_1~");
    EXPECT_EQ(put["Content-Type"], "application/x-www-form-urlencoded; charset=utf-8");

    auto copy = parseQuery(Exchange::awsInfoQuery(S3CopyDatabase, "/db/u1", "bkt", "/db/u1_00ff00ff~", date));
    EXPECT_EQ(copy["AwsHeaders"], "x-amz-acl:private\nx-amz-copy-source:/bkt/db/u1_00ff00ff~\n");
    EXPECT_EQ(parseQuery(Exchange::awsInfoQuery(S3PutDatabase, "/db/u1", "", "", date))["AwsHeaders"],
              "x-amz-acl:private\n");

    const std::string stream = VLOperationGetS3Contents::awsInfoQuery("/contents/ab/abc", date);
    EXPECT_EQ(stream.rfind("Verb=GET&Date=", 0), 0u);
    EXPECT_NE(stream.find("&Path=/contents/ab/abc&"), std::string::npos);
}

TEST(S3DateText, EnglishGmtWithOneDigitHourBeforeTen)
{
    using namespace std::chrono;
    const QNDate morning = time_point_cast<seconds>(sys_days{2007y / March / 27} + hours(9) + minutes(6) + seconds(42));
    EXPECT_EQ(Exchange::dateText(morning), "Tue, 27 Mar 2007 9:06:42 GMT");
    const QNDate evening = time_point_cast<seconds>(sys_days{2026y / December / 5} + hours(19) + minutes(36));
    EXPECT_EQ(Exchange::dateText(evening), "Sat, 05 Dec 2026 19:36:00 GMT");
}

// For every kind: the server signs what the query describes; the request sent must canonicalise
// to the same string, or storage would refuse it.
TEST(S3Request, IsTheRequestTheServerSigned)
{
    const std::string storageHost = "s3.example.test:4443";
    const std::string bucket = "library-bucket";
    const std::string date = "Tue, 15 Dec 2026 2:05:09 GMT";
    for (int kind = S3GetContents; kind <= S3CopyDatabaseBackup; ++kind) {
        const bool copy = kind >= S3CopyContents;
        const std::string name = kind == S3Delete ? "/contents/ab/abc_1~" : "abc123";
        Exchange exchange = copy ? Exchange(kind, name, "/contents/ab/abc123_0f0f0f0f~", bucket, nullptr, false, nullptr)
                                 : Exchange(kind, name, std::nullopt, std::nullopt, nullptr, false, nullptr);
        auto query = parseQuery(
            Exchange::awsInfoQuery(kind, exchange.target(), bucket, "/contents/ab/abc123_0f0f0f0f~", date));
        AwsSignatureV2::Request signedRequest{query["Verb"], "", query["Content-Type"], query["Date"],
                                              query["AwsHeaders"], "/" + bucket + query["Path"]};
        const std::string signature = AwsSignatureV2::sign(kSecret, AwsSignatureV2::stringToSign(signedRequest));
        auto info = VLDTOGetAwsInfo::initWithResultString(
            "<GetAwsInfo><Status>50000</Status><S3Host>" + storageHost + "</S3Host><AccessID>AKID</AccessID><HMAC>" +
            signature + "</HMAC><BucketName>" + bucket + "</BucketName></GetAwsInfo>");
        const QNURLRequest request = exchange.makeS3Request(*info, date);
        EXPECT_EQ(AwsSignatureV2::sign(kSecret, receivedStringToSign(request, storageHost)), signature) << kind;
        EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("Authorization"), "AWS AKID:" + signature);
        EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("Date"), date);
        EXPECT_EQ(request.url().rfind("https://" + bucket + "." + storageHost + "/", 0), 0u) << request.url();
        if (copy) {
            EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("x-amz-copy-source"),
                      "/" + bucket + "/contents/ab/abc123_0f0f0f0f~");
        }
    }
}

TEST(S3AwsInfoAnswer, LastElementWins)
{
    auto info = VLDTOGetAwsInfo::initWithResultString(
        "<GetAwsInfo><Status>50000</Status><S3Host>a</S3Host><S3Host>b</S3Host><AccessID>id</AccessID>"
        "<HMAC>x</HMAC><BucketName>bk</BucketName></GetAwsInfo>");
    EXPECT_EQ(info->getHost(), "b");
    EXPECT_EQ(info->getBucketName(), "bk");
    EXPECT_TRUE(info->hasStatus("50000"));
    EXPECT_FALSE(VLDTOGetAwsInfo::initWithResultString("not xml")->hasStatus("50000"));
}

// Object names come from the library database and the server: one that would travel as another
// key, a query or a fragment is refused before anything is sent.
TEST(S3ObjectNames, OnlyPlainKeysAreSent)
{
    struct Case {
        const char* path;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"/contents/ab/abc123", true},
        {"/contents/ab/abc123_thumb", true},
        {"/db/backup/user-1_202612150230", true},
        {"/db/u1_0a0b0c0d~", true},
        {"/", true},
        {"/contents/../db/u1", false},
        {"/contents/ab/abc?acl", false},
        {"/contents/ab/abc#x", false},
        {"/contents/a b/a b", false},
        {"/contents/%2e/x", false},
        {"contents/ab/abc", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange::IsSafeObjectPath(c.path), c.safe) << c.path;

    Exchange exchange(S3GetContents, "../db/u1", std::nullopt, std::nullopt, nullptr, false, nullptr);
    try {
        exchange.start();
        FAIL() << "sent";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), QNExceptionName::kInvalidParam);
    }
}
