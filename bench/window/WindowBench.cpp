// Opens the library window on a library of 10,000 contents (offscreen platform by default) and
// prints the time to the first paint and the time of UpdateAllView for All contents.
// Targets: first paint under 1 s, UpdateAllView under 200 ms (thumbnails fill in afterwards).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QMainWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DemoLibrary.h"
#include "FileItemModel.h"
#include "LibraryFixture.h"
#include "MyImageBrowserViewController.h"
#include "MyWindowController.h"

namespace {

// Notes when the window has been painted for the first time.
class PaintWatcher final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(object, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The library is made with the build's resources (strings, images).
    ::setenv("VELLUM_BINARY_DIR", VELLUM_BENCH_BINARY_DIR, 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    LibraryFixture library;
    const std::string novels = DemoLibrary::addLabel("Novels");
    QElapsedTimer fill;
    fill.start();
    for (int i = 0; i < count; ++i) {
        DemoLibrary::Content content;
        content.title = "Title " + std::to_string(i);
        content.author = "Author " + std::to_string(i % 97);
        content.downloadDate = "2026-01-01 00:00:00";
        content.labelId = i % 3 == 0 ? std::optional<std::string>(novels) : std::nullopt;
        content.thumbnailSize = QSize(60, 80);
        content.sales = i % 5 == 0;
        DemoLibrary::addContent(content);
    }
    std::printf("library of %d contents made in %lld ms\n", count, static_cast<long long>(fill.elapsed()));

    QElapsedTimer firstPaint;
    firstPaint.start();
    MyWindowController window;
    PaintWatcher watcher;
    window.window()->installEventFilter(&watcher);
    window.showWindow();
    while (!watcher.painted && firstPaint.elapsed() < 60000)
        app.processEvents(QEventLoop::AllEvents, 10);
    const qint64 paintMs = firstPaint.elapsed();

    // The first UpdateAllView is the figure; further runs (second argument) show how steady it is.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QElapsedTimer update;
    update.start();
    window.UpdateAllView();
    const qint64 updateMs = update.elapsed();
    if (repeats > 1) {
        QElapsedTimer again;
        again.start();
        for (int i = 1; i < repeats; ++i)
            window.UpdateAllView();
        std::printf("UpdateAllView repeated %d times: %.1f ms each\n", repeats - 1,
                    static_cast<double>(again.elapsed()) / (repeats - 1));
    }

    // The thumbnails on screen fill in afterwards, composed on worker threads.
    QElapsedTimer thumbnails;
    thumbnails.start();
    window.window()->repaint();
    const auto* model =
        qobject_cast<const FileItemModel*>(window.imageBrowserViewController()->getThumbView()->model());
    while (model && !model->thumbnailsSettled() && thumbnails.elapsed() < 60000)
        app.processEvents(QEventLoop::AllEvents, 5);
    const qint64 thumbnailsMs = thumbnails.elapsed();

    std::printf("first paint %lld ms (target < 1000), UpdateAllView for All contents %lld ms (target < 200), "
                "thumbnails on screen %lld ms later\n",
                static_cast<long long>(paintMs), static_cast<long long>(updateMs),
                static_cast<long long>(thumbnailsMs));
    return 0;
}
