// vellum_reading_shots <output folder>
// Reading in the built-in display, on the library of VELLUM_BUNDLE: a find with its hits marked
// and "n of m" beside the field (reading-find.png), the outline panel beside the page
// (reading-outline.png), a right-to-left spread of two pages (reading-spread-rtl.png), night
// mode (reading-night.png) and text selected on a page (reading-selection.png). Run it with
// QT_SCALE_FACTOR=2 as well to see the window as on a high-density screen.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/ResourceImage.h"
#include "tests/gui/support/SamplePdf.h"
#include "tests/gui/support/ScreenshotTools.h"
#include "viewer/DocumentFind.h"
#include "viewer/DocumentTextSearch.h"
#include "viewer/MyVellumViewController.h"
#include "viewer/PageSpread.h"
#include "viewer/SpreadMenu.h"
#include "viewer/VellumView.h"
#include "window/MyWindowController.h"
#include "window/ViewerMode.h"
#include "window/MenuTag.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

// Six pages whose outline lists three chapters.
SamplePdf::Options outlined(const std::string& title)
{
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    const int pages = 6;
    const int outlines = SamplePdf::firstFreeObject(pages);
    SamplePdf::Options options{.pages = pages, .title = title};
    options.catalogEntries = "/Outlines " + ref(outlines);
    options.extraObjects.push_back("<< /Type /Outlines /First " + ref(outlines + 1) + " /Last " + ref(outlines + 3) +
                                   " >>");
    const char* const chapters[] = {"Departure", "The Long Current", "Landfall"};
    for (int i = 0; i < 3; ++i) {
        std::string item = std::string("<< /Title (") + chapters[i] + ") /Parent " + ref(outlines) + " /Dest [" +
                           ref(SamplePdf::pageObjectNumber(i * 2)) + " /Fit]";
        if (i > 0)
            item += " /Prev " + ref(outlines + i);
        if (i < 2)
            item += " /Next " + ref(outlines + i + 2);
        options.extraObjects.push_back(item + " >>");
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_reading_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir files;
    const QString book = files.filePath("sea-roads.pdf");
    try {
        SamplePdf::write(book.toStdString(), outlined("Sea Roads"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vellum_reading_shots: %s\n", error.what());
        return 1;
    }
    int failures = 0;
    MyWindowController window;
    window.window()->resize(1000, 640);
    window.showWindow();
    settle(300);
    ViewerMode& viewer = *window.viewerMode();
    window.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();

    // A find: every page says "Page n of 6"; the third hit is the one shown.
    window.OpenPDFContents(QStringLiteral("sea-roads"), book, QStringLiteral("2"));
    QLineEdit* field = window.toolbarSearchField();
    field->setFocus();
    field->setText(QStringLiteral("page"));
    for (int wait = 0; wait < 100 && viewer.documentFind()->search().isRunning(); ++wait)
        settle(50);
    viewer.documentFind()->findNext();
    viewer.documentFind()->findNext();
    settle(600);
    failures += save(window.window(), out.filePath("reading-find.png")) ? 0 : 1;
    field->clear();

    // The outline panel (F9) beside the page.
    if (!viewer.outlineItem()->isChecked())
        viewer.outlineItem()->trigger();
    settle(600);
    failures += save(window.window(), out.filePath("reading-outline.png")) ? 0 : 1;
    viewer.outlineItem()->trigger();

    // Pages 4 and 5 of a book read from the right: 5 stands on the left.
    viewer.spreadMenu()->twoPagesItem()->trigger();
    viewer.spreadMenu()->rightToLeftItem()->trigger();
    viewer.vellumViewController()->GetVellumView()->goToPage(3);
    settle(600);
    failures += save(window.window(), out.filePath("reading-spread-rtl.png")) ? 0 : 1;
    viewer.spreadMenu()->singlePageItem()->trigger();
    viewer.spreadMenu()->rightToLeftItem()->trigger();

    // Text selected (Ctrl+A) on a page in night mode, and night mode alone.
    VellumView* view = viewer.vellumViewController()->GetVellumView();
    view->goToPage(0);
    view->selectAllText();
    settle(400);
    failures += save(window.window(), out.filePath("reading-selection.png")) ? 0 : 1;
    view->clearSelection();
    viewer.nightModeItem()->trigger();
    settle(600);
    failures += save(window.window(), out.filePath("reading-night.png")) ? 0 : 1;
    viewer.nightModeItem()->trigger(); // the setting as it was
    window.viewModeAction();
    return failures == 0 ? 0 : 1;
}
