// Registers contents one after another (200 unless given) against the reference server on
// loopback (plain HTTP), into a library that already holds 10,000 contents unless given, and
// prints contents per second and where the time goes: the checks before the download, the
// download with identification and the server's registration, and the store's record with the
// library rows. The anchor, from the same run: the sqlite3 shell writing the same rows into the
// same library, one transaction per content.
//
//   build/rel/bench/bench_registration [contents] [registrations]
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>

#include "tools/weblibd/ContentsIdStamper.h"
#include "bench/database/LibraryFill.h"
#include "library/LibraryStartup.h"
#include "tests/support/pdf/MetadataFixture.h"
#include "acquisition/OpenContentsFile.h"
#include "metadata/PDFStamper.h"
#include "common/QNUtilFile.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StoreAdmin.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Identity.h"
#include "common/VellumUtilPath.h"
#include "tools/weblibd/WebLibServer.h"

namespace {

using Clock = std::chrono::steady_clock;

class Stamper final : public weblibd::ContentsIdStamper {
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
    void SetPos(std::int32_t, bool) override { }
    void SetMsg(const std::string& text, bool) override { marks[text] = Clock::now(); }
    std::map<std::string, Clock::time_point> marks;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The CPU time of this process so far (every thread: the client and the in-process server), ms.
double cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto toMs = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return toMs(usage.ru_utime) + toMs(usage.ru_stime);
}

// The rows a registration writes, as the sqlite3 shell writes them: one transaction per content
// (at the shell's default durability, as the library's). Returns the shell's wall time, ms.
double shellRegistrationsMs(const std::string& dir, const std::string& library, int count)
{
    const std::string script = dir + "/shell.sql";
    {
        std::ofstream out(script);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            out << "BEGIN IMMEDIATE;\n"
                   "INSERT INTO library_contents(contents_id,download_id,original_file_name,file_name,file_type,"
                   "last_modify,delete_flag,file_size,registerd,upload,recycle,global_id) VALUES('shell-"
                << n << "','shell-download-" << n << "','content.pdf','shell" << n
                << ".pdf','2','x',0,1234,1,0,0,1);\n"
                   "INSERT INTO library_contents_info(id,title,author,distributor_name,distributor_url,page_count,"
                   "thumb_filename,download_date,last_access_date) VALUES(last_insert_rowid(),'Shell "
                << n << "','Author',' ',' ',12,'shell" << n
                << ".png','2026-01-01 00:00:00','');\n"
                   "INSERT INTO library_contents_tag VALUES((SELECT max(id) FROM library_contents),'label');\n"
                   "INSERT INTO library_sales VALUES("
                << 2000000000 + i
                << ",'http://shop','Shop','icon.png','http://shop/icon.png',1);\n"
                   "INSERT INTO library_contents_sales VALUES((SELECT max(id) FROM library_contents),"
                << 2000000000 + i << ");\nCOMMIT;\n";
        }
    }
    const std::string command = "sqlite3 -batch -bail '" + library + "' < '" + script + "'";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed\n");
        std::exit(1);
    }
    return ms(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    const int contents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    if (contents < 0 || count < 1) {
        std::fprintf(stderr, "usage: bench_registration [contents] [registrations]\n");
        return 2;
    }
    char pattern[] = "/tmp/vellum-bench-registration-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    ::setenv("VELLUM_BUNDLE", (dir + "/app").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
    QNUtil::createDirectory(dir + "/app/Resources", {});

    weblibd::WebLibServer::Options options;
    options.dataDir = dir + "/server";
    options.logRequests = false;
    auto clock = std::make_shared<weblibd::SystemClock>();
    weblibd::WebLibServer server(options, clock);
    server.start();
    weblibd::StoreAdmin admin(server.database(), *clock);
    admin.createAccount("bench", "bench-code-1");

    LibraryStartup::InitFolderAndDataBase();
    {
        VellumDB_Identity identity(*VellumUtil::GetFilePath(VellumUtil::IdentityDB));
        identity.OpenContents_DB();
        identity.InsertData({"aid", "bench"});
        identity.InsertData({"ac", "bench-code-1"});
    }
    LibraryStartup::Run();
    const std::string library = *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
    FillLibrary(library, contents);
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
        weblibd::StoreAdmin::Publication publication;
        publication.file = file;
        publication.type = "QNPDF";
        publication.title = "Benchmark " + std::to_string(i);
        publication.sales = {{"Shop", "http://shop", "http://shop/icon.png", 1}};
        const std::string contentsId = admin.addPublication(publication, stamper);
        weblibd::StoreAdmin::Purchase order;
        order.userId = "bench";
        order.contentsId = contentsId;
        order.libraryId = identity.libraryId.value_or("");
        order.outPath = dir + "/data" + std::to_string(i) + ".vld";
        order.tag = "Bench/Label" + std::to_string(i % 10);
        admin.purchase(order);
        dataFiles.push_back(order.outPath);
    }

    double checks = 0, transfer = 0, rows = 0;
    const double cpuStart = cpuMs();
    const auto start = Clock::now();
    for (const auto& dataFile : dataFiles) {
        PhaseTimer timer;
        const auto begin = Clock::now();
        std::string label;
        OpenFile(dataFile, &timer, label);
        const auto end = Clock::now();
        checks += ms(timer.marks.at("VLMsgDownloading") - begin);
        transfer += ms(timer.marks.at("VLMsgRegistering") - timer.marks.at("VLMsgDownloading"));
        rows += ms(end - timer.marks.at("VLMsgRegistering"));
    }
    const double total = ms(Clock::now() - start);
    const double cpu = cpuMs() - cpuStart;
    server.stop();
    const double shell = shellRegistrationsMs(dir, library, count);
    std::printf("library of %d contents: registered %d in %.0f ms: %.1f contents/s\n", contents, count, total,
                count * 1000.0 / total);
    std::printf("per content: checks %.2f ms, download + identify + SetContents %.2f ms,"
                " GetContentsInfo + library rows %.2f ms\n",
                checks / count, transfer / count, rows / count);
    // The wall time also waits for the disk, which other work on the machine slows; the CPU time
    // does not.
    std::printf("CPU per content (client and server): %.2f ms\n", cpu / count);
    std::printf("anchor: sqlite3 shell, the same rows one transaction per content: %.0f ms, %.1f contents/s;"
                " registration takes %.1fx the shell's time\n",
                shell, count * 1000.0 / shell, total / shell);
    std::filesystem::remove_all(dir);
    return 0;
}
