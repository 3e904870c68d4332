// GetAwsInfo: Amazon S3 signature version 2, checked on the worked examples of Amazon's
// documentation (key AKIAIOSFODNN7EXAMPLE, bucket johnsmith).
#include "AwsSignatureV2.h"
#include "StorageSettings.h"
#include "WebLibFixture.h"

namespace {
const char* const kExampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

struct Example {
    const char* name;
    AwsSignatureV2::Request request;
    const char* signature;
};

const Example kExamples[] = {
    {"object GET", {"GET", "", "", "Tue, 27 Mar 2007 19:36:42 +0000", "", "/johnsmith/photos/puppy.jpg"},
     "bWq2s1WEIj+Ydj0vQ697zp+IXMU="},
    {"object PUT", {"PUT", "", "image/jpeg", "Tue, 27 Mar 2007 21:15:45 +0000", "", "/johnsmith/photos/puppy.jpg"},
     "MyyxeRY7whkBe+bq8fHCL/2kKUg="},
    {"list", {"GET", "", "", "Tue, 27 Mar 2007 19:42:41 +0000", "", "/johnsmith/"}, "htDYFYduRNen8P9ZfE/s9SuKy0U="},
    {"fetch ACL", {"GET", "", "", "Tue, 27 Mar 2007 19:44:46 +0000", "", "/johnsmith/?acl"},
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
        EXPECT_EQ(AwsSignatureV2::sign(kExampleSecret, AwsSignatureV2::stringToSign(e.request)), e.signature)
            << e.name;
    }
    EXPECT_EQ(AwsSignatureV2::stringToSign(kExamples[1].request),
              "PUT\n\nimage/jpeg\nTue, 27 Mar 2007 21:15:45 +0000\n/johnsmith/photos/puppy.jpg");
}

class AwsInfoTest : public WebLibFixture {
protected:
    void configure(const std::string& secret)
    {
        StorageSettings settings;
        settings.host = "s3.amazonaws.com";
        settings.bucket = "johnsmith";
        settings.accessId = "AKIAIOSFODNN7EXAMPLE";
        settings.secretKey = secret;
        auto lock = server().database().lock();
        StorageSettings::save(server().database(), settings);
    }
};

TEST_P(AwsInfoTest, AnswersTheSignatureOfAmazonsExamplesOverHttp)
{
    configure(kExampleSecret);
    struct Case {
        const char* name;
        std::string query;
        const char* signature;
    };
    // The query as the client escapes it; without amz headers it starts with "&Verb=".
    const Case cases[] = {
        {"object GET", "&Verb=GET&Date=Tue%2C%2027%20Mar%202007%2019%3A36%3A42%20%2B0000&Path=%2Fphotos%2Fpuppy.jpg&Content-Type=",
         "bWq2s1WEIj+Ydj0vQ697zp+IXMU="},
        {"object PUT", "&Verb=PUT&Date=Tue%2C%2027%20Mar%202007%2021%3A15%3A45%20%2B0000&Path=%2Fphotos%2Fpuppy.jpg&Content-Type=image%2Fjpeg",
         "MyyxeRY7whkBe+bq8fHCL/2kKUg="},
        {"list", "Verb=GET&Date=Tue%2C%2027%20Mar%202007%2019%3A42%3A41%20%2B0000&Path=/&Content-Type=",
         "htDYFYduRNen8P9ZfE/s9SuKy0U="},
    };
    for (const Case& c : cases) {
        CurlClient::Result result = m_client.post(url("/Vellum/GetAwsInfo?" + c.query), "");
        XmlDoc doc(result.body);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), "50000") << c.name << result.body;
        EXPECT_EQ(doc.one("/GetAwsInfo/HMAC"), c.signature) << c.name;
        EXPECT_EQ(doc.one("/GetAwsInfo/AccessID"), "AKIAIOSFODNN7EXAMPLE");
        EXPECT_EQ(doc.one("/GetAwsInfo/BucketName"), "johnsmith");
        EXPECT_EQ(doc.one("/GetAwsInfo/S3Host"), "s3.amazonaws.com");
        EXPECT_EQ(result.body.find(kExampleSecret), std::string::npos);
    }

    // A copy signs the amz headers the client sends.
    std::string amz = "x-amz-acl:private\nx-amz-copy-source:/johnsmith/db/tmp-u1\n";
    CurlClient::Result copy = m_client.post(
        url("/Vellum/GetAwsInfo?AwsHeaders=x-amz-acl%3Aprivate%0Ax-amz-copy-source%3A%2Fjohnsmith%2Fdb%2Ftmp-u1%0A"
            "&Verb=PUT&Date=Tue%2C%2027%20Mar%202007%2021%3A15%3A45%20GMT&Path=%2Fdb%2Fu1"
            "&Content-Type=application%2Fx-www-form-urlencoded%3B%20charset%3Dutf-8"),
        "");
    AwsSignatureV2::Request expected{"PUT", "", "application/x-www-form-urlencoded; charset=utf-8",
                                     "Tue, 27 Mar 2007 21:15:45 GMT", amz, "/johnsmith/db/u1"};
    EXPECT_EQ(XmlDoc(copy.body).one("/GetAwsInfo/HMAC"),
              AwsSignatureV2::sign(kExampleSecret, AwsSignatureV2::stringToSign(expected)));
}

TEST_P(AwsInfoTest, RefusesMalformedRequestsAndAnswersStoppedWithoutStorage)
{
    const std::string date = "&Date=Tue%2C%2027%20Mar%202007%2019%3A36%3A42%20GMT";
    EXPECT_EQ(XmlDoc(m_client.post(url("/Vellum/GetAwsInfo?Verb=GET" + date + "&Path=%2Fa"), "").body)
                  .one("/GetAwsInfo/Status"),
              "50011");
    configure(kExampleSecret);
    struct Case {
        const char* name;
        std::string query;
    };
    const Case cases[] = {
        {"unknown verb", "Verb=POST" + date + "&Path=%2Fa"},
        {"no path", "Verb=GET" + date},
        {"relative path", "Verb=GET" + date + "&Path=a"},
        {"line break in path", "Verb=GET" + date + "&Path=%2Fa%0AGET"},
        {"header without line end", "AwsHeaders=x-amz-acl%3Aprivate&Verb=PUT" + date + "&Path=%2Fa"},
        {"not an amz header", "AwsHeaders=host%3Aevil%0A&Verb=PUT" + date + "&Path=%2Fa"},
    };
    for (const Case& c : cases) {
        XmlDoc doc(m_client.post(url("/Vellum/GetAwsInfo?" + c.query), "").body);
        EXPECT_EQ(doc.one("/GetAwsInfo/Status"), "50010") << c.name;
        EXPECT_EQ(doc.count("/GetAwsInfo/HMAC"), 0u) << c.name;
    }
}
WEBLIBD_OVER_HTTP_AND_HTTPS(AwsInfoTest);
} // namespace
