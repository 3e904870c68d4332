// bench_viewer [--copy] [megabytes] [folder]
// Writes a four-page PDF of about that size (default 200 MB; its last page carries one large
// uncompressed image) into a temporary folder, opens it as a content of type 2 in the built-in
// display, and prints the time until the first page has been rendered and painted, and how much
// the process's resident memory grew: anonymous memory (copies) and file-backed pages (the
// mapping). Targets: first page under 1 s; no copy of the file (anonymous growth far below the
// file size). Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. --copy is the
// control: the document is given a copy of the file read into memory instead of the mapping, to
// show what a copy costs in the same figures.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "viewer/MyVellumViewController.h"
#include "tests/gui/support/SamplePdf.h"
#include "viewer/VellumView.h"

namespace {

// VmRSS, RssAnon and RssFile of this process, in kB.
std::map<std::string, long> residentMemory()
{
    std::map<std::string, long> values;
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    std::string unit;
    while (status >> key) {
        if (key == "VmRSS:" || key == "RssAnon:" || key == "RssFile:") {
            status >> value >> unit;
            values[key.substr(0, key.size() - 1)] = value;
        } else {
            status.ignore(1 << 16, '\n');
        }
    }
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const bool copy = argc > 1 && std::string(argv[1]) == "--copy";
    if (copy) {
        --argc;
        ++argv;
    }
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
    QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench_viewer-XXXXXX"
                                  : QDir::tempPath() + "/bench_viewer-XXXXXX");
    const QString path = folder.filePath("large.pdf");

    QElapsedTimer clock;
    clock.start();
    SamplePdf::write(path.toStdString(), {.pages = 4, .title = "Large", .imageBytes = std::uint64_t(megabytes) << 20});
    std::printf("wrote a %.1f MB PDF in %lld ms\n", QFileInfo(path).size() / 1048576.0,
                static_cast<long long>(clock.elapsed()));

    QWidget container;
    container.resize(900, 700);
    auto* layout = new QVBoxLayout(&container);
    layout->setContentsMargins(0, 0, 0, 0);
    container.show();
    app.processEvents();

    const auto before = residentMemory();
    clock.restart();
    QByteArray bytes; // the control's copy, kept until the document is gone
    QBuffer buffer;
    MyVellumViewController controller;
    layout->addWidget(controller.view());
    VellumView* view = controller.GetVellumView();
    controller.SetFileName(path);
    if (copy) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        controller.document()->load(&buffer);
    } else {
        controller.ShowPDF(2, QStringLiteral("bench"));
    }
    const qint64 readyMs = clock.elapsed();
    // The view renders a page while it paints it and keeps the image of the page shown.
    while (view->shownImage(0).isNull() && clock.elapsed() < 30000)
        app.processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstPageMs = clock.elapsed();
    const auto after = residentMemory();

    const bool ok = controller.document()->status() == QPdfDocument::Status::Ready && !view->shownImage(0).isNull();
    std::printf("document %s (%d pages, %s) in %lld ms; first page rendered and painted in %lld ms (target < 1000)\n",
                ok ? "ready" : "NOT SHOWN", controller.document()->pageCount(),
                controller.isMapped() ? "read from the mapping"
                : copy                ? "read from a copy"
                                      : "not mapped",
                static_cast<long long>(readyMs), static_cast<long long>(firstPageMs));
    std::printf("resident memory growth: total %+ld kB, anonymous %+ld kB, file-backed %+ld kB (file %ld kB)\n",
                after.at("VmRSS") - before.at("VmRSS"), after.at("RssAnon") - before.at("RssAnon"),
                after.at("RssFile") - before.at("RssFile"), static_cast<long>(QFileInfo(path).size() / 1024));
    return ok ? 0 : 1;
}
