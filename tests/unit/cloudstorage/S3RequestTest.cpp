// Storage requests: object names, the GetAwsInfo query, the date text and, above all, that the
// request sent to storage is exactly the one the web-library server signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "tools/weblibd/AwsSignatureV2.h"
#include "common/QNException.h"
#include "common/QNUtilCodec.h"
#include "cloudstorage/S3ObjectName.h"
#include "cloudstorage/VLOperationExchangeWithAmazonS3.h"
#include "cloudstorage/VLOperationGetS3Contents.h"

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
        weblibd::AwsSignatureV2::Request request;
        const char* signature;
    };
    const std::vector<Case> cases = {
        {"object GET",
         {"GET", "", "", "Tue, 27 Mar 2007 19:36:42 +0000", "", "/awsexamplebucket1/photos/puppy.jpg"},
         "qgk2+6Sv9/oM7G3qLEjTH1a1l1g="},
        {"object PUT",
         {"PUT", "", "image/jpeg", "Tue, 27 Mar 2007 21:15:45 +0000", "", "/awsexamplebucket1/photos/puppy.jpg"},
         "iqRzw+ileNPu1fhspnRs8nOjjIA="},
        {"list",
         {"GET", "", "", "Tue, 27 Mar 2007 19:42:41 +0000", "", "/awsexamplebucket1/"},
         "m0WP8eCtspQl5Ahe6L1SozdX9YA="},
        {"upload with amz headers",
         {"PUT", "4gJE4saaMU4BqNR0kLY+lw==", "application/x-download", "Tue, 27 Mar 2007 21:06:08 +0000",
          "x-amz-acl:public-read\nx-amz-meta-checksumalgorithm:crc32\nx-amz-meta-filechecksum:0x02661779\n"
          "x-amz-meta-reviewedby:joe@example.com,jane@example.com\n",
          "/static.example.com/db-backup.dat.gz"},
         "jtBQa0Aq+DkULFI8qrpwIjGEx0E="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weblibd::AwsSignatureV2::sign(kSecret, weblibd::AwsSignatureV2::stringToSign(c.request)), c.signature)
            << c.name;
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
        // Names from outside are percent-encoded, one segment each.
        {S3GetDatabase, "reader@example.com", "/db/reader%40example.com"},
        {S3PutDatabase, "reader@example.com_0a0b0c0d~", "/db/reader%40example.com_0a0b0c0d~"},
        {S3CopyDatabaseBackup, "reader@example.com_202612150230", "/db/backup/reader%40example.com_202612150230"},
        {S3GetContents, "a b/c?d#e+f", "/contents/a%20/a%20b%2Fc%3Fd%23e%2Bf"},
        {S3GetContents, "100%", "/contents/10/100%25"},
        {S3GetDatabase, "..", "/db/%2E%2E"},
        {S3GetContents, "..x", "/contents/%2E%2E/..x"},
        // The folder is the first two characters, not bytes: UTF-8 stays whole.
        {S3GetContents, "\u65e5\u672c\u8a9e", "/contents/%E6%97%A5%E6%9C%AC/%E6%97%A5%E6%9C%AC%E8%AA%9E"},
        {S3GetContents, "\U0001F600ab", "/contents/%F0%9F%98%80/%F0%9F%98%80ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange::convertLocalNameToS3Name(c.kind, c.name), c.path) << c.kind << " " << c.name;
}

// Whatever the name, its object path is a path start() accepts and names exactly the key
// "contents/<first two characters>/<name>".
TEST(S3ObjectNames, EveryNameNamesItsOwnKey)
{
    const std::vector<std::string> names = {"plain",        "reader@example.com",      "../db/u1", "a/b", "%2F",
                                            "sp ace\t\r\n", std::string("nul\0in", 6), "\xff\xfe", ".",   "~~"};
    for (const auto& name : names) {
        const std::string path = Exchange::convertLocalNameToS3Name(S3GetContents, name);
        EXPECT_TRUE(Exchange::IsSafeObjectPath(path)) << path;
        EXPECT_EQ(S3ObjectName::KeyOf(path), "contents/" + S3ObjectName::Prefix(name, 2) + "/" + name) << path;
    }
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
    // An encoded name reaches the server as it is sent to storage.
    EXPECT_EQ(parseQuery(VLOperationGetS3Contents::awsInfoQuery("/contents/re/reader%40x", date))["Path"],
              "/contents/re/reader%40x");
    EXPECT_EQ(parseQuery(Exchange::awsInfoQuery(S3HeadDatabase, "/db/reader%40x", "", "", date))["Path"],
              "/db/reader%40x");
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
    for (const std::string plain : {"abc123", "reader@example.com", "\u65e5\u672c x?#+%&"})
        for (int kind = S3GetContents; kind <= S3CopyDatabaseBackup; ++kind) {
            const bool copy = kind >= S3CopyContents;
            const std::string source = Exchange::convertLocalNameToS3Name(S3PutContents, plain + "_0f0f0f0f~");
            const std::string name = kind == S3Delete ? source : plain;
            Exchange exchange = copy ? Exchange(kind, name, source, bucket, nullptr, false, nullptr)
                                     : Exchange(kind, name, std::nullopt, std::nullopt, nullptr, false, nullptr);
            auto query = parseQuery(Exchange::awsInfoQuery(kind, exchange.target(), bucket, source, date));
            weblibd::AwsSignatureV2::Request signedRequest{query["Verb"],         "",
                                                           query["Content-Type"], query["Date"],
                                                           query["AwsHeaders"],   "/" + bucket + query["Path"]};
            const std::string signature =
                weblibd::AwsSignatureV2::sign(kSecret, weblibd::AwsSignatureV2::stringToSign(signedRequest));
            auto info =
                VLDTOGetAwsInfo::initWithResultString("<GetAwsInfo><Status>50000</Status><S3Host>" + storageHost +
                                                      "</S3Host><AccessID>AKID</AccessID><HMAC>" + signature +
                                                      "</HMAC><BucketName>" + bucket + "</BucketName></GetAwsInfo>");
            const QNURLRequest request = exchange.makeS3Request(*info, date);
            EXPECT_EQ(weblibd::AwsSignatureV2::sign(kSecret, receivedStringToSign(request, storageHost)), signature)
                << kind << " " << plain;
            EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("Authorization"), "AWS AKID:" + signature);
            EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("Date"), date);
            EXPECT_EQ(request.url(), "https://" + bucket + "." + storageHost + exchange.target() +
                                         (kind == S3ListContents ? "?prefix=contents" : ""));
            if (copy) {
                EXPECT_EQ(request.valueForHTTPHeaderFieldWithoutCapitalisation("x-amz-copy-source"),
                          "/" + bucket + "/" + S3ObjectName::EncodeCopySourceKey(*S3ObjectName::KeyOf(source)));
            }
        }
}

// The copy source names the same key as the request path would; "@" and its kin travel as
// they are, since some servers decode only part of the header.
TEST(S3Request, CopySourceNamesTheSourceKey)
{
    struct Case {
        const char* sourcePath;
        const char* header;
    };
    const std::vector<Case> cases = {
        {"/contents/ab/abc123_0f0f0f0f~", "/bkt/contents/ab/abc123_0f0f0f0f~"},
        {"/db/reader%40example.com_00ff00ff~", "/bkt/db/reader@example.com_00ff00ff~"},
        {"/db/a%2Bb%20c%3Fd%23e%25", "/bkt/db/a%2Bb%20c%3Fd%23e%25"},
        {"/db/x%2Fy", "/bkt/db/x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange::copySource("bkt", c.sourcePath), c.header) << c.sourcePath;
}

// The fields of a GetAwsInfo answer become the request line and header fields: a line break,
// a user part or a path in them is refused.
TEST(S3AwsInfoAnswer, UnusableFieldsAreNamed)
{
    struct Case {
        const char* what;
        std::string host, accessId, signature, bucket;
        std::optional<std::string> invalid;
    };
    const std::string host = "s3.example.test:4443";
    const std::string sig = "qgk2+6Sv9/oM7G3qLEjTH1a1l1g=";
    const std::vector<Case> cases = {
        {"usable", host, "AKIAIOSFODNN7EXAMPLE", sig, "library-bucket", std::nullopt},
        {"no bucket", "127.0.0.1:9000", "S3RVER", sig, "", std::nullopt},
        {"line break in host", "s3.example.test&#13;&#10;X-Injected: 1", "AKID", sig, "b-1", "S3Host"},
        {"user part in host", "s3.example.test@evil.example", "AKID", sig, "b-1", "S3Host"},
        {"path in host", "evil.example/x", "AKID", sig, "b-1", "S3Host"},
        {"port zero", "s3.example.test:0", "AKID", sig, "b-1", "S3Host"},
        {"port too large", "s3.example.test:65536", "AKID", sig, "b-1", "S3Host"},
        {"label ends in hyphen", "s3-.example.test", "AKID", sig, "b-1", "S3Host"},
        {"no host", "", "AKID", sig, "b-1", "S3Host"},
        {"upper-case bucket", host, "AKID", sig, "Library", "BucketName"},
        {"bucket with user part", host, "AKID", sig, "evil.example@x", "BucketName"},
        {"bucket with slash", host, "AKID", sig, "evil.example:443/", "BucketName"},
        {"bucket like an address", host, "AKID", sig, "192.168.1.1", "BucketName"},
        {"bucket with two dots", host, "AKID", sig, "a..b", "BucketName"},
        {"bucket too short", host, "AKID", sig, "ab", "BucketName"},
        {"line break in access ID", host, "AKID&#13;&#10;X-Injected: 1", sig, "b-1", "AccessID"},
        {"space in access ID", host, "AK ID", sig, "b-1", "AccessID"},
        {"no access ID", host, "", sig, "b-1", "AccessID"},
        {"line break in signature", host, "AKID", "qgk2&#10;X-Injected: 1", "b-1", "HMAC"},
        {"padding inside signature", host, "AKID", "qg=k2+6Sv9", "b-1", "HMAC"},
        {"no signature", host, "AKID", "", "b-1", "HMAC"},
    };
    for (const auto& c : cases) {
        auto info = VLDTOGetAwsInfo::initWithResultString(
            "<GetAwsInfo><Status>50000</Status><S3Host>" + c.host + "</S3Host><AccessID>" + c.accessId +
            "</AccessID><HMAC>" + c.signature + "</HMAC><BucketName>" + c.bucket + "</BucketName></GetAwsInfo>");
        ASSERT_TRUE(info->hasStatus("50000")) << c.what;
        EXPECT_EQ(info->InvalidField(), c.invalid) << c.what;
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
        {"/db/reader%40example.com", true},
        {"/contents/%2E%2E/..%2Fdb", true},
        {"/db/reader@example.com", false},
        {"/db/a%4", false},
        {"/db/a%", false},
        {"/db/a%G0", false},
        {"/db/a\r\nX: y", false},
        {"/db/a%0D%0AX", true}, // one key holding the bytes CR LF, not a header
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange::IsSafeObjectPath(c.path), c.safe) << c.path;
    EXPECT_TRUE(Exchange::IsSafeObjectPath("/" + std::string(1024, 'k')));
    EXPECT_FALSE(Exchange::IsSafeObjectPath("/" + std::string(1025, 'k')));

    // A name is encoded into a key of its own; a full path handed in (kind 7) is checked as is.
    EXPECT_EQ(Exchange::convertLocalNameToS3Name(S3GetContents, "../db/u1"), "/contents/%2E%2E/..%2Fdb%2Fu1");
    Exchange exchange(S3Delete, "/contents/../db/u1", std::nullopt, std::nullopt, nullptr, false, nullptr);
    try {
        exchange.start();
        FAIL() << "sent";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), QNExceptionName::kInvalidParam);
    }
}
