// Registers 200 contents in a row against the reference server on loopback (plain HTTP) and
// prints contents per second and where the time goes: the checks before the download, the
// download with identification and the server's registration, the library rows, and the store
// information fetched afterwards.
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "ContentsIdStamper.h"
#include "LibraryStartup.h"
#include "MetadataFixture.h"
#include "OpenContentsFile.h"
#include "PDFStamper.h"
#include "QNUtilFile.h"
#include "ServerClock.h"
#include "StoreAdmin.h"
#include "VellumConfigFile.h"
#include "VellumDBUtil.h"
#include "VellumDB_Identity.h"
#include "VellumUtilPath.h"
#include "WebLibServer.h"

namespace {

using Clock = std::chrono::steady_clock;

class Stamper final : public ContentsIdStamper {
public:
    void stamp(const std::string& in, const std::string& out, const std::string& id) override
    {
        PDFStamper::stamp(in, out, id);
    }
    bool writesTag() const override { return true; }
};

// Notes the time each phase of a registration begins (phases are announced by their messages).
class PhaseTimer final : public QNProgress::IControlImplBase {
public:
    void SetPos(std::int32_t, bool) override {}
    void SetMsg(const std::string& text, bool) override { marks[text] = Clock::now(); }
    std::map<std::string, Clock::time_point> marks;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main()
{
    const int count = 200;
    char pattern[] = "/tmp/vellum-bench-registration-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    ::setenv("VELLUM_BUNDLE", (dir + "/app").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
    QNUtil::createDirectory(dir + "/app/Resources", {});

    WebLibServer::Options options;
    options.dataDir = dir + "/server";
    options.logRequests = false;
    auto clock = std::make_shared<SystemClock>();
    WebLibServer server(options, clock);
    server.start();
    StoreAdmin admin(server.database(), *clock);
    admin.createAccount("bench", "bench-code-1");

    LibraryStartup::InitFolderAndDataBase();
    {
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.InsertData({"aid", "bench"});
        identity.InsertData({"ac", "bench-code-1"});
    }
    LibraryStartup::Run();
    VellumConfigFile config;
    config.SetConfigInfo("debug_mode", "1");
    config.SetConfigInfo("staging_host", "127.0.0.1:" + std::to_string(server.port()));
    VellumDBUtil identity;
    identity.GetIdentityDBData();

    // 200 different publications, each bought once, as a library grows.
    MetadataFixture pdf;
    const std::string file = dir + "/content.pdf";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        const std::string bytes = pdf.bytes();
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    Stamper stamper;
    std::vector<std::string> dataFiles;
    for (int i = 0; i < count; ++i) {
        StoreAdmin::Publication publication;
        publication.file = file;
        publication.type = "QNPDF";
        publication.title = "Benchmark " + std::to_string(i);
        publication.sales = {{"Shop", "http://shop", "http://shop/icon.png", 1}};
        const std::string contentsId = admin.addPublication(publication, stamper);
        StoreAdmin::Purchase order;
        order.userId = "bench";
        order.contentsId = contentsId;
        order.libraryId = identity.libraryId.value_or("");
        order.outPath = dir + "/data" + std::to_string(i) + ".vld";
        order.tag = "Bench/Label" + std::to_string(i % 10);
        admin.purchase(order);
        dataFiles.push_back(order.outPath);
    }

    double checks = 0, transfer = 0, rows = 0, info = 0;
    const auto start = Clock::now();
    for (const auto& dataFile : dataFiles) {
        PhaseTimer timer;
        const auto begin = Clock::now();
        std::string label;
        OpenFile(dataFile, &timer, label);
        const auto end = Clock::now();
        checks += ms(timer.marks.at("VLMsgDownloading") - begin);
        transfer += ms(timer.marks.at("VLMsgRegistering") - timer.marks.at("VLMsgDownloading"));
        rows += ms(timer.marks.at("VLMsgComplete") - timer.marks.at("VLMsgRegistering"));
        info += ms(end - timer.marks.at("VLMsgComplete"));
    }
    const double total = ms(Clock::now() - start);
    server.stop();
    std::printf("registered %d contents in %.0f ms: %.1f contents/s\n", count, total, count * 1000.0 / total);
    std::printf("per content: checks %.2f ms, download + identify + SetContents %.2f ms, library rows %.2f ms,"
                " GetContentsInfo %.2f ms\n",
                checks / count, transfer / count, rows / count, info / count);
    std::filesystem::remove_all(dir);
    return 0;
}
