// vellum_registration_shots <output folder>
// Saves the progress dialog of a registration while its content arrives from a slow store on
// loopback (registration-progress.png: the "Downloading" text with sizes and percentage), and
// the alert of a registration whose store answers 404 (registration-download-error.png), on a
// copy of the library of VELLUM_BUNDLE.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/AlertPresenter.h"
#include "common/DataFileCipher.h"
#include "common/FrameworkException.h"
#include "acquisition/OpenContentsFile.h"
#include "platform/ProgressControl.h"
#include "platform/ProgressDialogController.h"
#include "platform/ResourceImage.h"
#include "tests/gui/support/ScreenshotTools.h"
#include "tests/support/TestHttpServer.h"
#include "database/VellumDBUtil.h"
#include "platform/WidgetAlertPresenter.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

// Runs two registrations one after the other against a loopback store, one with a slow content and
// one with a missing content, and pictures the progress dialog of the first and the error alert of
// the second. For each, writeDataFile produces an enciphered data file and startRegistration opens
// it on a worker thread, while the main thread keeps the windows alive through settle. The worker
// hands back its result through an exception pointer and an atomic flag, both owned by the
// caller's block. The same progress dialog serves both runs and is closed before the alert is
// raised.
constexpr std::size_t kContentSize = 6 * 1024 * 1024;

// A store's data file for this library naming the address of its content.
std::string writeDataFile(const QTemporaryDir& work, const std::string& name, const std::string& contentsUrl,
                          const std::string& libraryId)
{
    // Each name gets its own folder, so the files of both runs can be called purchase.vld without
    // one overwriting the other: "01" gives VL01/purchase.vld.
    const std::string folder = work.filePath(QString::fromStdString("VL" + name)).toStdString();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/purchase.vld";
    // The name also ends both download IDs, which keeps the two registrations distinct. The fixed
    // part of GlobalDownloadID has 30 characters, so a two-character name such as "01" makes it
    // 32. The address is inserted without escaping and must therefore hold no XML special
    // characters.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VellumData>\n"
                            "<ContentsURL>" +
                            contentsUrl +
                            "</ContentsURL>\n"
                            "<ContentsType>PDF</ContentsType>\n"
                            "<DownloadID>shot-" +
                            name +
                            "</DownloadID>\n"
                            "<GlobalDownloadID>0123456789abcdef0123456789abcd" +
                            name +
                            "</GlobalDownloadID>\n"
                            "<Title>Harbour Lights</Title>\n<Author>M. Keel</Author>\n"
                            "<Tag>Novels</Tag>\n</VellumData>\n";
    // The key material is the library's own ID, so the file has to be written with the ID of the
    // library that will open it.
    DataFileCipher(libraryId).encipherToFile(xml, path);
    return path;
}

// Registers the data file on a worker thread, as the application does with a handed-over file.
// The failure is kept whole: the alert shows the exception's own text.
std::thread startRegistration(const std::string& dataFile, const std::shared_ptr<ProgressDialogController>& dialog,
                              std::exception_ptr& failure, std::atomic<bool>& ended)
{
    // The path and the dialog pointer are copied into the thread, but failure and ended are
    // captured by reference. The caller must keep both alive until it has joined the thread.
    return std::thread([dataFile, dialog, &failure, &ended] {
        try {
            ProgressControl progress(dialog);
            std::string label;
            OpenFile(dataFile, &progress, label);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // Set last, on success and on failure alike, so a caller that sees true also finds failure
        // already stored.
        ended = true;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || !std::getenv("VELLUM_BUNDLE")) {
        std::fprintf(stderr, "usage: VELLUM_BUNDLE=<demo library> vellum_registration_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    QTemporaryDir work;
    ScreenshotTools::useCopyOfLibrary(work);
    // Points temporary files into the work folder, which QTemporaryDir removes at the end. This is
    // done before the store and the workers start, because changing the environment while other
    // threads read it is a data race.
    setenv("TMPDIR", work.path().toLocal8Bit().constData(), 1);
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    // The data files are enciphered with this ID, so nothing can be registered without it.
    if (!identity.libraryId) {
        std::fprintf(stderr, "vellum_registration_shots: the library has no library ID\n");
        return 1;
    }

    // Declared before the store because its handler refers to this flag: locals are destroyed in
    // reverse order, so the flag outlives the store.
    std::atomic<bool> stopping = false;
    TestHttpServer store;
    store.server().Get("/store/slow.pdf", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(kContentSize, "application/pdf",
                                      [&stopping](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // Returning false makes httplib abandon the transfer,
                                          // which ends the download early.
                                          if (stopping)
                                              return false;
                                          // Sets the pace: 6 MiB in pieces of 16 KiB is 384
                                          // pieces, so with 10 ms before each the transfer takes
                                          // at least 3.84 seconds, long enough to catch the dialog
                                          // part-way.
                                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          std::string piece(std::min<std::size_t>(length, 16384), '%');
                                          // Only the first piece carries the PDF header. It
                                          // replaces nine characters with nine, so the piece keeps
                                          // its length and the total still matches the announced
                                          // size.
                                          if (offset == 0)
                                              piece.replace(0, 9, "%PDF-1.4\n");
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    store.server().Get("/store/missing.pdf", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>not here</html>", "text/html");
    });
    store.start();

    int failures = 0;
    const auto dialog = ProgressDialogController::create();
    dialog->showWindow();
    {
        std::exception_ptr failure;
        std::atomic<bool> ended = false;
        std::thread worker =
            startRegistration(writeDataFile(work, "01", store.baseURL() + "/store/slow.pdf", *identity.libraryId),
                              dialog, failure, ended);
        // About half of the content is here when the picture is taken.
        QElapsedTimer clock;
        clock.start();
        // Leaves the loop when the bar reaches 40, when the worker ends early, or after 30
        // seconds, so a stalled download cannot hang the tool. The picture is taken in all three
        // cases.
        while (!ended && dialog->progress()->value() < 40 && clock.elapsed() < 30000)
            settle(20);
        settle(100);
        failures += save(dialog->window(), out.filePath(QStringLiteral("registration-progress.png"))) ? 0 : 1;
        std::fprintf(stderr, "registration progress: \"%s\" at %d\n", qPrintable(dialog->textField()->text()),
                     dialog->progress()->value());
        stopping = true; // the rest of the registration is not needed
        // Waits through settle instead of joining at once, so this thread is not blocked while the
        // worker winds down. The exception this run may leave in failure is not looked at.
        while (!ended)
            settle(20);
        worker.join();
    }
    {
        std::exception_ptr failure;
        std::atomic<bool> ended = false;
        std::thread worker =
            startRegistration(writeDataFile(work, "02", store.baseURL() + "/store/missing.pdf", *identity.libraryId),
                              dialog, failure, ended);
        while (!ended)
            settle(20);
        worker.join();
        dialog->close();
        // Here an exception is the expected outcome. Without one there is no alert to show, and
        // std::rethrow_exception must not be given a null pointer.
        if (!failure) {
            std::fprintf(stderr, "vellum_registration_shots: the 404 download did not fail\n");
            return 1;
        }
        // The alert as the registration's worker shows it.
        QTimer::singleShot(400, [&] {
            // The timer is armed before the alert is raised, so that this runs while the alert is
            // open. Closing the alert here lets the tool carry on without a user.
            if (QWidget* alert = QApplication::activeModalWidget()) {
                failures += save(alert, out.filePath(QStringLiteral("registration-download-error.png"))) ? 0 : 1;
                alert->close();
            }
        });
        AlertPresenter::setCurrent(std::make_shared<WidgetAlertPresenter>());
        try {
            // Throwing the stored exception again recovers its type on this thread. A
            // FrameworkException shows its own alert; any other standard exception is wrapped in
            // one that carries its what() text.
            std::rethrow_exception(failure);
        } catch (const FrameworkException& error) {
            error.alertPanel(std::nullopt, "VellumDesktop");
        } catch (const std::exception& error) {
            FrameworkException("", error.what()).alertPanel(std::nullopt, "VellumDesktop");
        }
    }
    return failures == 0 ? 0 : 1;
}
