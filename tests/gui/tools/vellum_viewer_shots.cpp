// vellum_viewer_shots <output folder>
// Opens the library window on the library of VELLUM_BUNDLE, opens a four-page sample document
// in the web display and then in the built-in display, and saves pictures of both:
// viewer-web.png and viewer-builtin.png; then the whole screen with the web display in full
// screen and its close button (viewer-fullscreen.png); then a forty-page document in the built-in
// display, gone to page 12 through the toolbar's go-to-page field (viewer-page-12-of-40.png).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "tests/gui/support/ScreenshotTools.h"
#include "window/MyWindowController.h"
#include "viewer/PageNumberField.h"
#include "platform/ResourceImage.h"
#include "tests/gui/support/SamplePdf.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "window/ViewerMode.h"
#include "window/MenuTag.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_viewer_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir files;
    const QString document = files.filePath("orbital-gardens.pdf");
    const QString longDocument = files.filePath("atlas-of-tides.pdf");
    try {
        SamplePdf::write(document.toStdString(), {.pages = 4, .title = "Orbital Gardens"});
        SamplePdf::write(longDocument.toStdString(), {.pages = 40, .title = "Atlas of Tides"});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellum_viewer_shots: %s\n", error.what());
        return 1;
    }
    int failures = 0;

    MyWindowController window;
    window.window()->resize(1000, 640);
    window.showWindow();
    settle(300);

    // The web display is the start choice of the content-display menu.
    QElapsedTimer clock;
    clock.start();
    window.OpenPDFContents(QStringLiteral("demo"), document, QStringLiteral("2"));
    std::fprintf(stderr, "web display opened in %lld ms\n", static_cast<long long>(clock.elapsed()));
    settle(800);
    failures += save(window.window(), out.filePath("viewer-web.png")) ? 0 : 1;
    window.viewModeAction();

    window.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();
    clock.restart();
    window.OpenPDFContents(QStringLiteral("demo"), document, QStringLiteral("2"));
    std::fprintf(stderr, "built-in display opened in %lld ms\n", static_cast<long long>(clock.elapsed()));
    window.goToNextPage();
    settle(800);
    failures += save(window.window(), out.filePath("viewer-builtin.png")) ? 0 : 1;
    window.viewModeAction();

    window.menuItemWithTag(MenuTag::kWebDisplay)->trigger();
    window.OpenPDFContents(QStringLiteral("demo"), document, QStringLiteral("2"));
    window.enableFullScreen();
    settle(800);
    const QString screenShot = out.filePath("viewer-fullscreen.png");
    const bool grabbed = QGuiApplication::primaryScreen()->grabWindow(0).save(screenShot, "PNG");
    std::fprintf(stderr, "%s %s\n", grabbed ? "wrote" : "could not write", qPrintable(screenShot));
    failures += grabbed ? 0 : 1;
    window.disableFullScreen();
    window.viewModeAction();

    // The page indicator: page 12 of 40, reached as a reader would, through the field.
    window.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();
    window.OpenPDFContents(QStringLiteral("atlas"), longDocument, QStringLiteral("2"));
    if (PageNumberField* field = window.viewerMode()->pageNumberField()) {
        field->field()->setText(QStringLiteral("12"));
        emit field->field()->returnPressed();
    }
    settle(800);
    failures += save(window.window(), out.filePath("viewer-page-12-of-40.png")) ? 0 : 1;
    window.viewModeAction();
    return failures == 0 ? 0 : 1;
}
