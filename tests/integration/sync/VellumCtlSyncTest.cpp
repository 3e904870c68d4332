// "vellumctl sync" and "vellumctl download" end to end, and their cancel on Ctrl-C.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "common/ChildProcess.h"
#include "tools/weblibd/FaultInjector.h"
#include "tests/support/RunProgram.h"
#include "cloudstorage/S3SyncStorage.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "tests/support/FileContents.h"

namespace {

class VellumCtlSyncTest : public SyncFixture {
protected:
    ProgramResult vellumctl(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {BuiltProgram("vellumctl"), "--bundle", m_bundle->path()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    }

    // What a synchronisation changes: the date and the contents rows. (Every start of the
    // program stamps the trash label, so the file's bytes are not compared here.)
    std::string libraryState()
    {
        std::string state = VellumDBUtil::GetDBInfoTableData_LastSyncDate(libraryPath()).value_or("never") + "\n";
        for (const auto& row : localRows())
            state +=
                *row.download_id + " " + std::to_string(row.registerd) + " " + std::to_string(row.delete_flag) + "\n";
        return state;
    }

    // Starts vellumctl, sends Ctrl-C while the server holds back its answer to `api` and
    // returns the exit status.
    int interrupted(const std::vector<std::string>& args, const std::string& api)
    {
        return interruptedRun(args, api, 2000).exitCode;
    }

    struct InterruptedRun {
        int exitCode = -1;
        double secondsAfterSignal = 0; // from Ctrl-C to the end of the program
        std::string err;
    };
    // The same with the answer held back `delayMs`, also telling how long the program took to
    // end after the signal and what it printed on its error output.
    InterruptedRun interruptedRun(const std::vector<std::string>& args, const std::string& api, int delayMs)
    {
        weblibd::FaultInjector::setFromOption(m_server->database(), api + ":delay=" + std::to_string(delayMs) + ":1");
        const std::string errFile = m_bundle->path() + "/vellumctl.err";
        std::vector<std::string> argv = {BuiltProgram("vellumctl"), "--bundle", m_bundle->path()};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::Options options;
        options.output = ChildProcess::Stream::null();
        options.error = ChildProcess::Stream::file(errFile);
        ChildProcess vellumctl(argv, options);
        // A fault limited to one request is gone once that request reached the server.
        for (int i = 0; i < 2000 && serverValue("SELECT count(*) FROM fault WHERE api = '" + api + "'") != "0"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto signalled = std::chrono::steady_clock::now();
        vellumctl.signal(SIGINT);
        const int status = vellumctl.wait();
        InterruptedRun run;
        run.secondsAfterSignal = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = readFile(errFile);
        return run;
    }
};

} // namespace

TEST_F(VellumCtlSyncTest, SyncThenDownloadEverything)
{
    const std::string storeId = stock("QNPDF", "Store title");
    serverContent("storedownload1", storeId, "From the store");
    const std::string cloudId = digestOf("stored content bytes");
    serverContent("clouddownload1", cloudId, "From storage");
    storeContent(cloudId, "stored content bytes");
    auto sync = vellumctl({"sync", "--download"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    EXPECT_NE(sync.out.find("synchronised (download)"), std::string::npos) << sync.out;
    EXPECT_NE(sync.out.find("2 contents are not on this computer"), std::string::npos) << sync.out;

    auto download = vellumctl({"download", "--all"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_EQ(readFile(contentsFolder() + "/" + *rowOf("clouddownload1").file_name), "stored content bytes");
    EXPECT_GT(std::filesystem::file_size(contentsFolder() + "/" + *rowOf("storedownload1").file_name), 0u);

    auto again = vellumctl({"download", std::to_string(idOf("clouddownload1"))});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("already here"), std::string::npos) << again.out;

    auto upload = vellumctl({"sync"});
    EXPECT_EQ(upload.exitCode, 0) << upload.err;
}

TEST_F(VellumCtlSyncTest, RefusalsAndCancelLeaveTheLibraryAsItWas)
{
    serverContent("clouddownload1", "cloud1content", "From storage");
    ASSERT_EQ(vellumctl({"sync", "--download"}).exitCode, 0);

    weblibd::FaultInjector::setFromOption(m_server->database(), "GetAwsInfo:status=50012");
    localContent("newlocal", "nl1", "New local", "bytes", true);
    const std::string before = libraryState();
    auto refused = vellumctl({"sync"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(localized("VLErrS3Maintenance")), std::string::npos) << refused.err;
    EXPECT_EQ(libraryState(), before);
    weblibd::FaultInjector::clear(m_server->database(), "");

    // Ctrl-C while a download waits for its signature: no partial file, exit status 130.
    EXPECT_EQ(interrupted({"download", "--all"}, "GetAwsInfo"), 130);
    const auto row = rowOf("clouddownload1");
    EXPECT_FALSE(std::filesystem::exists(contentsFolder() + "/" + *row.file_name));

    // Ctrl-C while the contents list is on its way: the run stops and the library stays.
    serverContent("clouddownload2", "cloud2content", "Second", "", 0);
    const std::string synced = libraryState();
    EXPECT_EQ(interrupted({"sync", "--download"}, "GetContents"), 130);
    EXPECT_EQ(libraryState(), synced);
}

// Titles and names come from PDFs, data files and the server: printed, they must not drive the
// terminal (escape sequences, C1 controls) or forge lines.
TEST_F(VellumCtlSyncTest, OutsideTextReachesTheTerminalWithoutControlCharacters)
{
    const auto id = localContent("evildownload1", "evil1content",
                                 "Title\x1b[2J\x1b]0;owned\x07 red\r\nforged line\xc2\x9b"
                                 "31m\x7f end",
                                 "bytes", true);
    serverLabel("evil0000000001", "Label\r\nforged\xc2\x9b"
                                  "2J");
    ASSERT_EQ(vellumctl({"sync", "--download"}).exitCode, 0);

    auto clean = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
                return false;
            if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
                return false;
        }
        return true;
    };
    for (const auto& args : std::vector<std::vector<std::string>>{{"list"}, {"labels"}, {"info", std::to_string(id)}}) {
        const auto result = vellumctl(args);
        EXPECT_EQ(result.exitCode, 0) << args[0] << result.err;
        EXPECT_TRUE(clean(result.out)) << args[0] << ": " << result.out;
        EXPECT_TRUE(clean(result.err)) << args[0];
    }
    const auto list = vellumctl({"list"}).out;
    EXPECT_NE(list.find("Title[2J]0;owned red  forged line31m end"), std::string::npos) << list;
    const auto labels = vellumctl({"labels"}).out;
    const auto line = labels.find("evil0000000001\tLabel");
    ASSERT_NE(line, std::string::npos) << labels;
    EXPECT_LT(labels.find("forged2J", line), labels.find('\n', line)) << "one line: " << labels;
}

// Ctrl-C reaches a message exchange that the server has stalled: the program ends at once with
// its message, instead of waiting for the answer.
TEST_F(VellumCtlSyncTest, CtrlCEndsAStalledMessageExchangePromptly)
{
    ASSERT_EQ(vellumctl({"sync", "--download"}).exitCode, 0);
    const std::string synced = libraryState();
    const auto run = interruptedRun({"sync", "--download"}, "GetLabel", 12000);
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_NE(run.err.find("The synchronisation was cancelled; the library is unchanged."), std::string::npos)
        << run.err;
    EXPECT_LT(run.secondsAfterSignal, 5.0) << "the server holds its answer back 12 s";
    std::printf("vellumctl sync ended %.2f s after Ctrl-C\n", run.secondsAfterSignal);
    EXPECT_EQ(libraryState(), synced);
}

// The library database names each content's file and thumbnail, and a database from elsewhere
// (the cloud copy of another computer) may name anything. Neither a name leading out of the
// contents folder nor a content file replaced by a symbolic link makes vellumctl send a file from
// outside to storage (whose content objects anyone with the address can read), and no download
// writes outside the library; such rows are left out and the others go on.
TEST_F(VellumCtlSyncTest, NamesFromTheDatabaseStayInsideTheLibrary)
{
    namespace fs = std::filesystem;
    const std::string outside = m_bundle->path() + "/outside";
    fs::create_directories(outside);
    writeFile(outside + "/secret.txt", "the user's secret");
    // "../../../../" and on from there to the outside folder, whatever the temporary folder is.
    const fs::path up = (fs::path(contentsFolder()) / "../../../..").lexically_normal();
    const auto leading = [&](const std::string& name) {
        return "../../../../" + (fs::path(outside) / name).lexically_relative(up).string();
    };
    const auto rename = [&](std::int32_t id, std::optional<std::string> file, std::optional<std::string> thumb) {
        if (file) {
            VellumDB_Contents contents(libraryPath());
            contents.OpenContents_DB();
            auto row = *contents.SelectDataFromID(id);
            fs::remove(contentsFolder() + "/" + *row.file_name);
            row.file_name = file;
            contents.UpdateData(row);
        }
        if (thumb) {
            auto info = infoOf(id);
            fs::remove(contentsFolder() + "/" + *info.thumb_filename);
            info.thumb_filename = thumb;
            VellumDB_ContentsInfo infos(libraryPath());
            infos.OpenContents_DB();
            infos.UpdateData(info);
        }
    };
    ASSERT_EQ(fs::weakly_canonical(contentsFolder() + "/" + leading("secret.txt")), fs::path(outside) / "secret.txt");

    localContent("fine", "finecontent", "Fine", "fine bytes");
    rename(localContent("leadsout", "leak1", "Leads out", "x"), leading("secret.txt"), std::nullopt);
    const auto linked = localContent("linked", "leak2", "Linked", "x");
    fs::remove(contentsFolder() + "/fleak2");
    fs::create_symlink(outside + "/secret.txt", contentsFolder() + "/fleak2");
    rename(localContent("thumbout", "leak3", "Thumb out", "x"), std::nullopt, leading("secret.txt"));
    const std::string wanted = "content wanted here";
    const auto writer = localContent("writer", digestOf(wanted), "Writer", wanted);
    rename(writer, leading("written.pdf"), leading("thumb.png"));

    auto upload = vellumctl({"sync"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    EXPECT_EQ(storedObject(S3GetContents, "finecontent"), "fine bytes") << "the other contents were uploaded";
    for (const char* name : {"leak1", "leak2", "leak3_thumb"})
        EXPECT_FALSE(storedObject(S3GetContents, name)) << name << " was uploaded from outside the library";
    EXPECT_TRUE(fs::is_symlink(contentsFolder() + "/fleak2")) << linked;

    // The content and thumbnail of the last row are in storage: fetching them must not follow its names.
    storeContent(digestOf(wanted), wanted);
    storeContent(digestOf(wanted) + "_thumb", "thumbnail bytes");
    auto thumbnails = vellumctl({"sync", "--download"});
    EXPECT_EQ(thumbnails.exitCode, 0) << thumbnails.err;
    auto download = vellumctl({"download", std::to_string(writer)});
    EXPECT_NE(download.out.find(std::to_string(writer) + ": not downloadable"), std::string::npos) << download.out;
    vellumctl({"download", "--all"});
    EXPECT_FALSE(fs::exists(outside + "/written.pdf")) << "a download wrote outside the library";
    EXPECT_FALSE(fs::exists(outside + "/thumb.png")) << "a thumbnail was written outside the library";
    EXPECT_EQ(readFile(outside + "/secret.txt"), "the user's secret");
}
