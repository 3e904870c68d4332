// bench_viewer_pages [pages] [folder]
// Writes a PDF of 200 pages (or `pages`), each filled by its own 1240 x 1754 RGB image (A4 at
// 150 dpi, Flate), shows it in the built-in display at a device pixel ratio of 2
// (QT_SCALE_FACTOR=2 on the offscreen platform, the page fitted into a 900 x 1000 view), and
// turns 100 pages: the time of each turn to the page painted (median, 95th percentile,
// slowest) and the growth of resident memory across the turns. The anchor renders ten of the
// same pages with `pdftoppm -r 192 -f N -l N` (192 dpi: 2 x 96), one process per page.
// Release build, idle machine.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/viewer/GeneratedPdf.h"
#include "viewer/MyVellumViewController.h"
#include "viewer/VellumView.h"

namespace {

constexpr int kWidth = 1240;
constexpr int kHeight = 1754;
constexpr int kTurns = 100;

// Resident memory of this process in kB: anonymous (what the program allocated) and file-backed
// (pages of the mapped document the reader touched, which the kernel may drop at any time).
struct Resident {
    long anonymous = 0;
    long file = 0;
};

Resident resident()
{
    Resident now;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:")
            status >> now.anonymous;
        else if (key == "RssFile:")
            status >> now.file;
        status.ignore(1 << 16, '\n');
    }
    return now;
}

// Bands of colour that differ from page to page, with some grain: an image that compresses
// as a scan does, not to nothing.
std::string pixelsOf(int page)
{
    std::string data(size_t(kWidth) * kHeight * 3, '\0');
    unsigned grain = unsigned(page) * 2654435761u;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1103515245u + 12345u;
            const size_t at = (size_t(y) * kWidth + x) * 3;
            data[at] = char((x / 4 + page * 37) & 0xff);
            data[at + 1] = char(((y / 3) ^ (x / 64)) + int(grain >> 31));
            data[at + 2] = char((x + y + page * 11) / 8 & 0xff);
        }
    }
    return data;
}

std::string deflate(const std::string& data)
{
    // qCompress gives a zlib stream after a four-byte length: the stream is what Flate reads.
    const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()), 1);
    return std::string(packed.constData() + 4, size_t(packed.size() - 4));
}

qint64 percentile(std::vector<qint64> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(kTurns + 1, std::atoi(argv[1])) : 200;
    QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench_viewer_pages-XXXXXX"
                                  : QDir::tempPath() + "/bench_viewer_pages-XXXXXX");
    const QString path = folder.filePath("images.pdf");
    QElapsedTimer clock;
    clock.start();
    GeneratedPdf::writeImages(path.toStdString(), pages, kWidth, kHeight, pixelsOf, deflate);
    std::printf("wrote %d pages of %dx%d images (%.1f MB) in %lld ms\n", pages, kWidth, kHeight,
                QFileInfo(path).size() / 1048576.0, static_cast<long long>(clock.elapsed()));

    QWidget container;
    container.resize(900, 1000);
    auto* layout = new QVBoxLayout(&container);
    layout->setContentsMargins(0, 0, 0, 0);
    MyVellumViewController controller;
    layout->addWidget(controller.view());
    container.show();
    controller.SetFileName(path);
    controller.ShowPDF(2, QStringLiteral("bench"));
    VellumView* view = controller.GetVellumView();
    app.processEvents();
    view->viewport()->repaint();
    const QImage first = view->shownImage(0);
    std::printf("device pixel ratio %.1f; a page is drawn from a %dx%d image\n", view->viewport()->devicePixelRatioF(),
                first.width(), first.height());

    const Resident before = resident();
    long highest = before.anonymous;
    std::vector<qint64> turns;
    for (int turn = 0; turn < kTurns; ++turn) {
        clock.restart();
        view->goToNextPage();
        view->viewport()->repaint(); // renders the new page and paints it
        turns.push_back(clock.nsecsElapsed() / 1000);
        app.processEvents();
        highest = std::max(highest, resident().anonymous);
    }
    const Resident after = resident();
    std::printf("%d page turns: median %.1f ms, 95th percentile %.1f ms, slowest %.1f ms\n", kTurns,
                percentile(turns, 0.5) / 1000.0, percentile(turns, 0.95) / 1000.0, percentile(turns, 1.0) / 1000.0);
    std::printf("anonymous resident memory: %ld MB before the turns, %+ld MB after them, highest %+ld MB; "
                "file-backed (the mapped document): %+ld MB\n",
                before.anonymous / 1024, (after.anonymous - before.anonymous) / 1024,
                (highest - before.anonymous) / 1024, (after.file - before.file) / 1024);

    std::vector<qint64> anchor;
    for (int page = 10; page <= 100; page += 10) {
        clock.restart();
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("192"), QStringLiteral("-f"), QString::number(page),
                        QStringLiteral("-l"), QString::number(page), path, folder.filePath(QStringLiteral("anchor"))});
        if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0) {
            std::printf("pdftoppm failed on page %d\n", page);
            return 1;
        }
        anchor.push_back(clock.nsecsElapsed() / 1000);
    }
    std::printf("pdftoppm -r 192, ten pages one process each: median %.1f ms, slowest %.1f ms; ratio (our median / "
                "its median) %.2f\n",
                percentile(anchor, 0.5) / 1000.0, percentile(anchor, 1.0) / 1000.0,
                double(percentile(turns, 0.5)) / double(std::max<qint64>(1, percentile(anchor, 0.5))));
    return 0;
}
