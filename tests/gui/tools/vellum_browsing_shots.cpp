// vellum_browsing_shots <output folder>
// Opens the library window on the library of VELLUM_BUNDLE with All contents and saves:
// window-search.png (the grid while a search is typed, the status bar counting "n of m"),
// window-sorted-list.png (the list sorted by title, A to Z, after a click on its heading) and
// window-details.png (the details pane beside the grid, for the selected content).
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QMainWindow>
#include <QTableView>
#include <cstdio>

#include "window/ContentsArrangement.h"
#include "window/ContentsSearchField.h"
#include "window/FileItemModel.h"
#include "window/LabelManager.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "window/MyWindowController.h"
#include "platform/ResourceImage.h"
#include "tests/gui/support/ScreenshotTools.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

void settleThumbnails(const MyWindowController& window)
{
    const auto* model =
        qobject_cast<const FileItemModel*>(window.imageBrowserViewController()->getThumbView()->model());
    for (int waited = 0; model && !model->thumbnailsSettled() && waited < 10000; waited += 50)
        settle(50);
    settle(200);
}

// The first letters of a word of a shown title: a search the user is in the middle of typing.
QString searchInProgress(const MyWindowController& window)
{
    const auto items = window.imageBrowserViewController()->FileItems();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        for (const QString& word : item->titleName.split(' ', Qt::SkipEmptyParts)) {
            if (word.size() >= 4)
                return word.left(3);
        }
    }
    return QStringLiteral("a");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_browsing_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failures = 0;

    MyWindowController window;
    window.window()->resize(1000, 640);
    window.showWindow();
    window.labelManager()->SetSelectedIndexPath({0});
    window.UpdateAllView();
    settleThumbnails(window);

    const QString typed = searchInProgress(window);
    window.searchField()->setFocus();
    // Letter by letter, as typed.
    for (int i = 1; i <= typed.size(); ++i)
        window.searchField()->setText(typed.left(i));
    settleThumbnails(window);
    std::fprintf(stderr, "search \"%s\": %s\n", qPrintable(typed), qPrintable(window.statusText()));
    failures += save(window.window(), out.filePath("window-search.png")) ? 0 : 1;
    window.searchField()->clear();

    window.selectListTabAction();
    QHeaderView* header = window.tableviewController()->tableView()->horizontalHeader();
    emit header->sectionClicked(2); // the title's heading
    settle(300);
    failures += save(window.window(), out.filePath("window-sorted-list.png")) ? 0 : 1;

    // Back to the grid in the default order, the second content selected, the pane shown.
    window.arrangement()->setSortOrder({});
    window.selectThumbTabAction();
    QListView* grid = window.imageBrowserViewController()->getThumbView();
    if (grid->model()->rowCount() > 1)
        grid->selectionModel()->select(grid->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    window.detailsPaneAction()->trigger();
    settleThumbnails(window);
    failures += save(window.window(), out.filePath("window-details.png")) ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
