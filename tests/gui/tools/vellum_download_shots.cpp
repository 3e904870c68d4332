// vellum_download_shots <output folder>
// Saves the download dialog mid-download (download-dialog.png) on a copy of the library of
// VELLUM_BUNDLE: some contents lose their files and are fetched again from a slow store on
// loopback, so that their progress bars stand part-way when the picture is taken.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/gui/support/ScreenshotTools.h"
#include "download/CollectionViewItem.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "platform/ResourceImage.h"
#include "tests/support/TestHttpServer.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "common/VellumUtilPath.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

// Contents that lose their file, with the size the store gives them: equal speed, so the
// bars stand at different places.
const std::map<std::string, std::size_t> kRefetched = {
    {"Orbital Gardens", 1536 * 1024},
    {"Night Train Notes", 3 * 1024 * 1024},
    {"Pocket Atlas", 6 * 1024 * 1024},
    {"Field Guide to Clouds", 2 * 1024 * 1024},
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || !std::getenv("VELLUM_BUNDLE")) {
        std::fprintf(stderr, "usage: VELLUM_BUNDLE=<demo library> vellum_download_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QTemporaryDir work;
    ScreenshotTools::useCopyOfLibrary(work);

    std::atomic<bool> stopping = false;
    TestHttpServer store;
    store.server().Get(R"(/store/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
        const std::size_t size = std::stoul(request.matches[1]);
        response.set_content_provider(size, "application/pdf",
                                      [&stopping](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                          if (stopping)
                                              return false;
                                          std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                          const std::string piece(std::min<std::size_t>(length, 8192), '%');
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    store.start();

    {
        const std::string library = VellumDBStartup::DefaultPaths().library;
        VellumDB_ContentsInfo infos(library);
        infos.OpenContents_DB();
        std::vector<VellumDB_contentsinfotable> rows;
        infos.GetAllData(rows);
        VellumDB_Contents contents(library);
        contents.OpenContents_DB();
        for (const auto& info : rows) {
            const auto found = kRefetched.find(info.title.value_or(""));
            auto row = contents.SelectDataFromID(info.id);
            if (found == kRefetched.end() || !row || !row->file_name)
                continue;
            std::filesystem::remove(*VellumUtil::GetDirPath(VellumUtil::ContentsDir) + "/" + *row->file_name);
            row->contents_url = store.baseURL() + "/store/" + std::to_string(found->second);
            row->file_size = static_cast<std::int32_t>(found->second);
            contents.UpdateData(*row);
        }
    }

    int failures = 0;
    {
        DCInfoDlgCollectionCtrl dialog;
        dialog.window()->resize(620, 640);
        dialog.ShowWindow(nullptr, [] {});
        settle(300);
        dialog.AllDownload();
        // Part-way: the first download has reached about half of its file.
        QElapsedTimer clock;
        clock.start();
        const auto firstBar = [&dialog]() -> int {
            for (const CollectionViewItem* item : dialog.items())
                if (item->item().title == "Orbital Gardens")
                    return item->progressBar()->value();
            return 100;
        };
        while (firstBar() < 45 && clock.elapsed() < 20000)
            settle(50);
        settle(100);
        const QString path = out.filePath(QStringLiteral("download-dialog.png"));
        const bool saved = dialog.window()->grab().save(path, "PNG");
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        failures += saved ? 0 : 1;
        dialog.Close();
        stopping = true;
    }
    // The operations stop on their own threads; the store must outlive them.
    QElapsedTimer clock;
    clock.start();
    while (DCInfoDlgCollectionCtrl::ClosingCount() > 0 && clock.elapsed() < 10000)
        settle(50);
    return failures == 0 ? 0 : 1;
}
