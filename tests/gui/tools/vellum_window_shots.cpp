// vellum_window_shots <output folder>
// Opens the library window on the library of VELLUM_BUNDLE and saves pictures of it: the grid
// with All contents, the list of a label, the account dialog and an error alert.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "tests/gui/support/ScreenshotTools.h"
#include "app/AccountDialogController.h"
#include "window/FileItemModel.h"
#include "window/LabelManager.h"
#include "window/LabelNames.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyWindowController.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "platform/ResourceImage.h"
#include "platform/WidgetAlertPresenter.h"

using ScreenshotTools::save;
using ScreenshotTools::settle;

namespace {

// Lets the grid's thumbnails, composed on worker threads, arrive and be drawn.
void settleThumbnails(const MyWindowController& window)
{
    const auto* model =
        qobject_cast<const FileItemModel*>(window.imageBrowserViewController()->getThumbView()->model());
    for (int waited = 0; model && !model->thumbnailsSettled() && waited < 10000; waited += 50)
        settle(50);
    settle(200);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_window_shots <output folder>\n");
        return 2;
    }
    QApplication::setWindowIcon(ResourceImage::icon(QStringLiteral("global.tiff")));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failures = 0;

    QElapsedTimer clock;
    clock.start();
    MyWindowController window;
    window.window()->resize(1000, 640);
    window.showWindow();
    window.window()->repaint();
    std::fprintf(stderr, "window open and painted in %lld ms\n", static_cast<long long>(clock.elapsed()));
    settleThumbnails(window);
    failures += save(window.window(), out.filePath("window-label-grid.png")) ? 0 : 1;

    window.labelManager()->SetSelectedIndexPath({0});
    clock.restart();
    window.UpdateAllView();
    std::fprintf(stderr, "UpdateAllView for All contents (%zu items) in %lld ms\n",
                 window.imageBrowserViewController()->FileItems().size(), static_cast<long long>(clock.elapsed()));
    settleThumbnails(window);
    failures += save(window.window(), out.filePath("window-all-grid.png")) ? 0 : 1;

    clock.restart();
    window.selectListTabAction();
    std::fprintf(stderr, "list of All contents filled in %lld ms\n", static_cast<long long>(clock.elapsed()));
    settle(300);
    failures += save(window.window(), out.filePath("window-all-list.png")) ? 0 : 1;

    // The account dialog with a user ID typed and the access code hidden.
    AccountDialogController account(window.window());
    account.open();
    account.userIdField()->setText(QStringLiteral("demo"));
    account.accessCodeField()->setText(QStringLiteral("demo-access-1"));
    settle(300);
    failures += save(account.window(), out.filePath("account-dialog.png")) ? 0 : 1;
    account.window()->reject();

    // An error alert as a failing command shows it.
    QTimer::singleShot(400, [&] {
        if (QWidget* alert = QApplication::activeModalWidget()) {
            failures += save(alert, out.filePath("alert-error.png")) ? 0 : 1;
            alert->close();
        }
    });
    AlertPresenter::setCurrent(std::make_shared<WidgetAlertPresenter>());
    QNException(QNExceptionName::kDesktop, 0,
                QNBundle::mainBundle()->localizedString("VLErrNotExistFile", std::nullopt))
        .alertPanel(std::nullopt, "VellumDesktop");
    return failures == 0 ? 0 : 1;
}
