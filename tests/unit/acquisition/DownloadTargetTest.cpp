// Downloads of content files: only a complete, checked body ever becomes the file.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "acquisition/FileDownload.h"
#include "common/QNException.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TestHttpServer.h"
#include "acquisition/VLOperationDownloadFile.h"
#include "tests/support/FileContents.h"

namespace fs = std::filesystem;

namespace {

const std::string kPdf = "%PDF-1.4\n" + std::string(2000, 'p') + "\n%%EOF\n";

// The answers of a store, good and hostile.
void installStore(httplib::Server& server)
{
    server.Get("/good.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPdf, "application/pdf");
    });
    // Announces the whole file, sends half of it and closes the connection.
    server.Get("/dropped.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(kPdf.size(), "application/pdf",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= kPdf.size() / 2)
                                              return false;
                                          return sink.write(kPdf.data(), kPdf.size() / 2);
                                      });
    });
    server.Get("/page.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>Sorry, not here.</body></html>", "text/html");
    });
    // No length announced, and no end.
    server.Get("/endless.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/pdf", [](size_t offset, httplib::DataSink& sink) {
            const std::string piece = offset == 0 ? kPdf : std::string(16 * 1024, 'x');
            return offset < 64 * 1024 * 1024 && sink.write(piece.data(), piece.size());
        });
    });
    // Announces more than a download may hold.
    server.Get("/huge.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(64 * 1024 * 1024, "application/pdf", [](size_t, size_t, httplib::DataSink& sink) {
            return sink.write(kPdf.data(), kPdf.size());
        });
    });
    server.Get("/missing.pdf", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

struct Case {
    const char* name;
    std::string path;
    bool complete;
    bool raisesStatus = false; // the store-download error with the status and the address
};
const Case kCases[] = {
    {"complete PDF", "/good.pdf", true},
    {"connection dropped halfway", "/dropped.pdf", false},
    {"HTML page instead of a PDF", "/page.pdf", false},
    {"endless body without a length", "/endless.pdf", false},
    {"announced length over the limit", "/huge.pdf", false},
    {"HTTP 404", "/missing.pdf", false, true},
};
constexpr std::int64_t kLimit = 1024 * 1024;

class Downloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStore(m_server.server());
        m_server.start();
    }
    TestHttpServer m_server;
};

class Events final : public VLOperationDelegate {
public:
    void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&) override { finished = true; }
    void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>& answer) override
    {
        errors.push_back(answer->getStatusDescription().value_or(""));
    }
    bool finished = false;
    std::vector<std::string> errors;
};

} // namespace

// The registration's fetch: the reserved name becomes the whole file or disappears, and no
// temporary file is left behind either way, whether the file is flushed in the fetch or later by
// its caller.
TEST_F(Downloads, FetchKeepsOnlyACompletePdf)
{
    for (const auto flush : {DownloadTarget::Flush::InCommit, DownloadTarget::Flush::ByCaller})
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(flush == DownloadTarget::Flush::InCommit ? "flushed in the fetch" : "flushed by the caller");
            ScopedTempDir folder;
            const std::string path = folder.path() + "/a1b2c3d4";
            std::ofstream(path).close(); // reserved, as the contents folder's unique names are
            std::optional<FileDownload::Error> error;
            try {
                error = FileDownload::Fetch(m_server.baseURL() + c.path, path, nullptr, 20, 60,
                                            DownloadTarget::Limits{kLimit, true}, nullptr, flush);
                EXPECT_FALSE(c.raisesStatus) << "no error raised";
            } catch (const QNException& raised) {
                ASSERT_TRUE(c.raisesStatus) << raised.reason();
                EXPECT_EQ(raised.userInfo().at("HTTP"), "404");
                EXPECT_EQ(raised.userInfo().at("URL"), m_server.baseURL() + c.path);
                EXPECT_TRUE(filesIn(folder.path()).empty()) << "neither the file nor a temporary one stays";
                continue;
            }
            if (c.complete) {
                EXPECT_FALSE(error) << error->description;
                EXPECT_EQ(readFile(path), kPdf);
                EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"a1b2c3d4"});
                EXPECT_EQ(DownloadTarget::MakeDurable({path}), std::nullopt);
            } else {
                ASSERT_TRUE(error);
                EXPECT_TRUE(filesIn(folder.path()).empty()) << "neither the file nor a temporary one stays";
            }
        }
}

// A file that went before it reached the disk is a failure that names it.
TEST(DownloadTargetFlush, AFileGoneBeforeItsFlushIsReported)
{
    ScopedTempDir folder;
    const std::string kept = folder.path() + "/kept";
    std::ofstream(kept) << kPdf;
    const auto failure = DownloadTarget::MakeDurable({kept, folder.path() + "/gone"});
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find(folder.path() + "/gone"), std::string::npos) << *failure;
}

// A body that is not a PDF is refused with its first bytes, for the "VLErrContentFormat" text.
TEST_F(Downloads, NonPdfBodyIsRefusedWithItsHead)
{
    ScopedTempDir folder;
    const auto error = FileDownload::Fetch(m_server.baseURL() + "/page.pdf", folder.path() + "/c", nullptr, 0, 100,
                                           DownloadTarget::Limits{kLimit, true});
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->notPdfHead);
    EXPECT_EQ(*error->notPdfHead, "<html><body>Sorry, not here.</body></html>");
}

// The download dialog's direct download: the same rule, reported through the delegate.
TEST_F(Downloads, DirectDownloadOperationKeepsOnlyACompletePdf)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir folder;
        const std::string path = folder.path() + "/content";
        Events events;
        auto operation = std::make_shared<VLOperationDownloadFile>(m_server.baseURL() + c.path, path, &events,
                                                                   DownloadTarget::Limits{kLimit, true});
        operation->run();
        EXPECT_TRUE(operation->isFinished());
        if (c.complete) {
            EXPECT_TRUE(events.finished);
            EXPECT_TRUE(events.errors.empty());
            EXPECT_EQ(readFile(path), kPdf);
            EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"content"});
        } else {
            EXPECT_FALSE(events.finished);
            EXPECT_EQ(events.errors.size(), 1u);
            EXPECT_TRUE(operation->isCancelled());
            EXPECT_TRUE(filesIn(folder.path()).empty()) << "neither the file nor a temporary one stays";
        }
    }
}
