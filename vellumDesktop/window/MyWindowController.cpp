/*
 * Builds the main window and joins its parts: toolbar, menus, label outline, thumbnail and list
 * views, status bar, details pane and document viewer. The label selected in the outline is turned
 * into label IDs, and the view on screen is filled from them; the hidden view is filled when its
 * tab comes up. Much of the work is forwarded to helper objects created during set-up, in an order
 * that matters because they use one another. User commands mostly pass through one wrapper that
 * turns exceptions into an alert. The tab on show and some toolbar tooltips serve as the record of
 * the mode.
 */
#include "window/MyWindowController.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QStatusBar>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWidgetAction>
#include <algorithm>

#include "store/BookStoreView.h"
#include "library/ContentsAccessRecord.h"
#include "window/ContentsArrangement.h"
#include "window/ContentsDetailsPane.h"
#include "window/ContentsFiling.h"
#include "window/ContentsSearchField.h"
#include "window/ContentsStatusText.h"
#include "window/ContentsCommands.h"
#include "window/ContentsViewKeys.h"
#include "download/DCInfoDlgCollectionCtrl.h"
#include "library/DebugModeNotice.h"
#include "common/FrameworkException.h"
#include "library/ErrorReport.h"
#include "platform/ImageAndTextCell.h"
#include "window/LabelCommands.h"
#include "window/LabelManager.h"
#include "window/MainToolbar.h"
#include "library/LabelMessageQueue.h"
#include "library/LabelSelection.h"
#include "window/LabelNames.h"
#include "window/ContentsCatalog.h"
#include "window/LibraryCloudStatus.h"
#include "window/ContentsViewController.h"
#include "window/MyImageBrowserViewController.h"
#include "window/MyTableViewController.h"
#include "platform/ProgressDialogController.h"
#include "common/QNBundle.h"
#include "platform/ResourceImage.h"
#include "store/StoresitelistWinController.h"
#include "common/StringResource.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "window/TrashBox.h"
#include "platform/TreeController.h"
#include "platform/VellumAlertPanel.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "platform/VellumAlertPanel.h"
#include "database/VellumDB_Contents.h"
#include "common/VellumUtilHelp.h"
#include "window/ViewerMode.h"
#include "ui_MainWindow.h"
#include "window/MenuTag.h"

namespace {

// References instead of copies: binding one does not read the string, so these names do not depend
// on whether MainToolbar's strings were constructed before this file's.
const QString& kViewModeItem = MainToolbar::kViewModeItem;
const QString& kSynchronizeItem = MainToolbar::kSynchronizeItem;
const QString& kDownloadItem = MainToolbar::kDownloadItem;
const QString& kBuyItem = MainToolbar::kBuyItem;

// currentView() compares this with the text of the tab on show, so the tab's title in the form has
// to stay exactly this and must not be translated. The tab bar is hidden, so the user does not see
// it.
const QString kListTabLabel = QStringLiteral("TableView");
// Positions of the tabs in the form, used to select one, while currentView() recognises the list
// by its title. Moving a tab in the form means changing the numbers here too.
constexpr int kListTab = 1;
constexpr int kThumbnailTab = 2;

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// Empty parts do not count: "/A//B/" gives the two parts A and B. UpdateOutlineView relies on this
// count to tell a full match from a partial one.
QStringList components(const QString& path)
{
    return path.split('/', Qt::SkipEmptyParts);
}

} // namespace

MyWindowController::MyWindowController(QObject* parent)
    : QObject(parent), m_window(std::make_unique<QMainWindow>()), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(m_window.get());
    // Has to come before the count below, because the status widget that takes the count is
    // created in there.
    setUpWindow();
    // The purchases a synchronisation learnt of without their files, until they are downloaded.
    try {
        m_cloudStatus->setMissingCount(CountMissingPurchases());
    } catch (const FrameworkException&) {
        // An unreadable library says so in its views; the hint waits for the next redraw.
    }
}

MyWindowController::~MyWindowController()
{
    // The views and the details pane's item outlive the window's widgets and speak up as those go:
    // nothing here is left to answer them.
    for (QObject* sender : {static_cast<QObject*>(m_imageBrowserViewController),
                            static_cast<QObject*>(m_tableviewController), static_cast<QObject*>(m_detailsPaneAction)}) {
        // Cuts every connection from the sender to this object, including the lambdas, since they
        // were connected with this object as their context. The two view controllers are children
        // of this object and so are deleted by the QObject base, after members such as the window
        // have gone.
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
    }
}

// Reads the "InfoPlist" table, where localized() names no table. Some of these texts do more than
// inform: isViewerMode and contentsSynchronizeAction compare tooltips with them to learn the mode.
QString MyWindowController::infoPlistString(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt, "InfoPlist"));
}

QTabWidget* MyWindowController::tabview() const
{
    return m_ui->Tabview;
}

QSlider* MyWindowController::sizeRange() const
{
    return m_ui->SizeRange;
}

void MyWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The order of the steps carries dependencies: the content views before setUpBrowsing, which wires
// them; the outline before the first UpdateAllView, which asks it for the label; the viewer last.
// Until the viewer exists m_viewerMode is null, and the toolbar and search callbacks test for
// that.
void MyWindowController::setUpWindow()
{
    m_progressDlgCtrl = ProgressDialogController::create();
    // Debug mode talks to the server in clear text: the title says so for as long as it lasts.
    m_window->setWindowTitle(QString::fromStdString(DebugModeNotice::WindowTitle(StringResource::getAppName())));

    setUpToolbar();
    // Both tags are set before setUpMenus, which ends by ticking the View menu items that match
    // them.
    m_currentListviewMenuItemTag = MenuTag::kThumbnails;
    m_currentContentviewMenuItemTag = MenuTag::kWebDisplay;
    setUpMenus();

    // Buy item: the store image, hidden until a selected content has sales information.
    if (ToolbarItem* buy = m_toolbar->itemWithIdentifier(kBuyItem)) {
        auto* store = new BookStoreView(ResourceImage::image(infoPlistString("kaenai_path")), localized("VLTitleStore"),
                                        localized("VLTitleStoreSites"));
        connect(store, &BookStoreView::clicked, this, guarded(&MyWindowController::buyAction));
        buy->setView(store);
        // Equal minimum and maximum sizes fix the item at 98 by 28, so the toolbar neither
        // stretches nor squeezes it.
        buy->setMinSize(QSize(98, 28));
        buy->setMaxSize(QSize(98, 28));
        SetBookStoreViewHidden(true);
        m_toolbar->nameItemWidgets(); // the store view is the button now
    }

    // The content views in their containers; the list's container stays hidden until chosen.
    m_imageBrowserViewController = new MyImageBrowserViewController(this);
    m_tableviewController = new MyTableViewController(this);
    for (auto [container, view] : {std::pair{m_ui->ImageBrowserView, m_imageBrowserViewController->view()},
                                   std::pair{m_ui->TableView, m_tableviewController->view()}}) {
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    m_ui->TableView->hide();
    // Handed over as a function, so a view that asks gets the label selected at that moment. It
    // reads m_treeController, which is created further down, so nothing may call it before then.
    const auto current = [this] { return GetCurrentLabelID(); };
    for (ContentsViewController* view : contentsViews()) {
        view->setCurrentLabelIDs(current);
        // Only the view on screen decides; the hidden one catches up with a search when it shows.
        connect(view, &ContentsViewController::salesInfoInSelection, this, [this, view](const QString& id) {
            if (view == &currentView())
                SetBookStoreViewHidden(id.isEmpty());
        });
        connect(view, &ContentsViewController::openContents, this, &MyWindowController::OpenPDFContents);
        connect(view, &ContentsViewController::contentsOpened, this, &MyWindowController::RecordContentsOpened);
    }
    m_ui->Tabview->tabBar()->hide();
    // Selecting a tab in code also ends up here, which is how selectTab gets the new view filled.
    // The wrapper is needed because filling reads the library and can throw.
    connect(m_ui->Tabview, &QTabWidget::currentChanged, this, [this] { runCommand([this] { handleTabChanged(); }); });
    // Comes after the views exist and before the first UpdateAllView: that refresh sets the count
    // on the cloud status widget, and the views' change signals write to the status label, both of
    // which are created in there.
    setUpBrowsing();

    // The label outline.
    m_treeController = new TreeController(this);
    m_ui->OutlineView->setModel(m_treeController);
    // Must follow setModel, which gives the tree view a fresh selection model of its own. With the
    // two calls swapped, the view and the controller would each hold a different selection.
    m_ui->OutlineView->setSelectionModel(m_treeController->selectionModel());
    m_cell = new ImageAndTextCell(this);
    m_ui->OutlineView->setItemDelegate(m_cell);
    m_ui->OutlineView->setIconSize(QSize(16, 16));
    m_labelManager = std::make_unique<LabelManager>(m_ui->OutlineView, m_treeController);
    m_labelManager->SetNodeIcon(ResourceImage::folderIcon());
    m_labelManager->AddEntries(m_labelManager->GetAllLabel());
    m_ui->OutlineView->expand(m_treeController->indexForPath({0}));

    // A saved label path is looked up and selected; with none saved, the unlabelled entry is
    // chosen. This runs before the selection handler is connected and before UpdateAllView, so the
    // first fill already lists the right label.
    if (const auto last = VellumConfigFile().GetConfigInfo("last_label")) {
        m_labelManager->SetSelectedIndexPath({0});
        m_labelManager->SetSelectedIndexPath(
            m_labelManager->GetIndexPathFromSpecifledLabel(QString::fromStdString(*last)));
    } else {
        m_labelManager->SetSelectedIndexPathInUnlabeled();
    }
    // The outline keeps a selection: a label deselected by itself (a control-click) is selected
    // again once the event that cleared it is over.
    connect(m_treeController->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection&, const QItemSelection& deselected) {
                // Two cases need no repair: something is still selected, as when the user moves
                // from one label to another, or nothing was deselected. The reselection below
                // raises this signal again and ends at this test, so it does not loop.
                if (m_treeController->selectionModel()->hasSelection() || deselected.isEmpty())
                    return;
                // A persistent index, because the row may be moved or removed before the timer
                // fires; it follows a move and turns invalid on removal. The check for a selection
                // is repeated then, so that a label chosen in the meantime is not overridden.
                const QPersistentModelIndex previous(deselected.indexes().front());
                QTimer::singleShot(0, this, [this, previous] {
                    if (previous.isValid() && !m_treeController->selectionModel()->hasSelection())
                        m_treeController->setSelectionIndexPath(m_treeController->pathForIndex(previous));
                });
            });
    // The views are refilled on a click or an activation, not on the selection change itself. Code
    // here that moves the selection therefore has to call UpdateAllView when the views should
    // follow.
    connect(m_ui->OutlineView, &QTreeView::clicked, this, guarded(&MyWindowController::OutlineViewClickAction));
    connect(m_ui->OutlineView, &QTreeView::activated, this, guarded(&MyWindowController::OutlineViewClickAction));

    UpdateAllView();

    m_ui->AddFolderButton->setToolTip(localized("VLBtnTipAddFolder"));
    m_ui->RemoveButton->setToolTip(localized("VLBtnTipDeleteFolder"));
    m_ui->EditButton->setToolTip(localized("VLBtnTipRenameFolder"));
    connect(m_ui->AddFolderButton, &QToolButton::clicked, this, guarded(&MyWindowController::addFolderAction));
    connect(m_ui->RemoveButton, &QToolButton::clicked, this, guarded(&MyWindowController::removeFolderAction));
    connect(m_ui->EditButton, &QToolButton::clicked, this, guarded(&MyWindowController::editFolderNameAction));
    // Set before valueChanged is connected, so taking over the browser's zoom does not send the
    // same value back to it.
    m_ui->SizeRange->setValue(m_imageBrowserViewController->zoomValue());
    connect(m_ui->SizeRange, &QSlider::valueChanged, this, &MyWindowController::slidersMoved);
    m_ui->OutlineView->scrollToTop();
    // Gives extra width to the content side (index 1) when the window grows, so the outline keeps
    // its width. The sizes below are the starting split, 220 to 780.
    m_ui->splitview->setStretchFactor(1, 1);
    m_ui->splitview->setSizes({220, 780});
    setUpLabelCommands();

    // The document viewer, with the full-screen overlay in the web view.
    m_viewerMode =
        std::make_unique<ViewerMode>(*this, ViewerMode::Views{m_ui->webview,
                                                              m_ui->vellumview,
                                                              {m_ui->splitview, m_ui->SizeRange, m_ui->AddFolderButton,
                                                               m_ui->RemoveButton, m_ui->EditButton}});
    connect(m_viewerMode.get(), &ViewerMode::toolbarStateChanged, this, &MyWindowController::validateToolbar);
}

void MyWindowController::setUpToolbar()
{
    // These closures let exceptions through. The error handling travels separately as window.run,
    // so a command called directly, without it, would throw at its caller.
    const auto command = [this](void (MyWindowController::*action)()) { return [this, action] { (this->*action)(); }; };
    MainToolbar::Window window;
    window.run = [](const MainToolbar::Command& action) { runCommand(action); };
    // The toolbar is set up long before the viewer exists, so a request for a viewer item can come
    // too early and is then answered with null.
    window.viewerItem = [this](const QString& identifier) {
        return m_viewerMode ? m_viewerMode->makeToolbarItem(identifier) : nullptr;
    };
    window.isEnabled = [this](const ToolbarItem* item) { return validateToolbarItem(item); };
    window.commands = {{kViewModeItem, command(&MyWindowController::viewModeAction)},
                       {kSynchronizeItem, command(&MyWindowController::contentsSynchronizeAction)},
                       {kDownloadItem, command(&MyWindowController::downloadAction)},
                       {MainToolbar::kHelpItem, command(&MyWindowController::helpAction)},
                       {QStringLiteral("Next"), command(&MyWindowController::goToNextPage)},
                       {QStringLiteral("Previous"), command(&MyWindowController::goToPreviousPage)},
                       {QStringLiteral("ZoomIn"), command(&MyWindowController::zoomIn)},
                       {QStringLiteral("ZoomOut"), command(&MyWindowController::zoomOut)},
                       {QStringLiteral("Print"), command(&MyWindowController::printDocument)},
                       {MainToolbar::kPrintItem, command(&MyWindowController::printDocument)}};
    m_mainToolbar = new MainToolbar(m_ui->Toolbar, std::move(window), this);
    m_toolbar = m_mainToolbar->toolbar();
    m_mainToolbar->setUp();
}

void MyWindowController::setUpMenus()
{
    const QString appName = QString::fromStdString(StringResource::getAppName());
    m_ui->menuApp->setTitle(appName);
    // The entries are picked by position: 0 is About and 2 is Quit. An entry inserted before them
    // in the form would receive the wrong text, and a menu of fewer than three entries would break
    // the at(2) calls.
    const QList<QAction*> appItems = m_ui->menuApp->actions();
    appItems.at(0)->setText(QString::fromStdString(StringResource::getMenuAboutApp()));
    appItems.at(2)->setText(QString::fromStdString(StringResource::getMenuQuitApp()));
    // Set explicitly because on macOS Qt otherwise guesses from the text which entry is Quit, and
    // this text is localised.
    appItems.at(2)->setMenuRole(QAction::QuitRole);
    // Every title from the strings tables, in the user's language.
    const std::pair<QMenu*, const char*> menus[] = {
        {m_ui->menuLibrary, "VLMenuLibrary"}, {m_ui->menuView, "VLMenuView"}, {m_ui->menuHelp, "VLMenuHelp"}};
    for (const auto& [menu, key] : menus)
        menu->setTitle(localized(key));
    const std::pair<QAction*, const char*> items[] = {{m_ui->actionSynchronize, "VLMenuSynchronize"},
                                                      {m_ui->actionRestore, "VLMenuRestoreLibrary"},
                                                      {m_ui->actionAddFolder, "VLMenuNewFolder"},
                                                      {m_ui->actionEditFolder, "VLMenuRenameFolder"},
                                                      {m_ui->actionRemoveFolder, "VLMenuDeleteFolder"},
                                                      {m_ui->actionClearGarbage, "VLCMClearTrashbox"},
                                                      {m_ui->actionThumbnail, "VLMenuThumbnails"},
                                                      {m_ui->actionList, "VLMenuList"},
                                                      {m_ui->actionPDFView, "VLMenuBuiltInView"},
                                                      {m_ui->actionWebView, "VLMenuWebView"},
                                                      {m_ui->actionHelp, "VLMenuHelpItem"}};
    for (const auto& [item, key] : items)
        item->setText(localized(key));
    connect(m_ui->actionAbout, &QAction::triggered, this, guarded(&MyWindowController::showVersion));
    // Closes the window instead of ending the application directly, so the menu entry takes the
    // same route as the window's own close button.
    connect(m_ui->actionQuit, &QAction::triggered, m_window.get(), &QMainWindow::close);

    // The tag ties a menu item to a mode: validateMenuItem uses it to place the ticks, and
    // menuItemWithTag uses it to find the item.
    for (auto [item, tag] : {std::pair{m_ui->actionThumbnail, MenuTag::kThumbnails},
                             {m_ui->actionList, MenuTag::kList},
                             {m_ui->actionPDFView, MenuTag::kBuiltInDisplay},
                             {m_ui->actionWebView, MenuTag::kWebDisplay}})
        item->setProperty("tag", tag);
    // Action groups are exclusive by default. Two separate groups let the choice of list or
    // thumbnails and the choice of viewer each keep a tick of its own.
    auto* listGroup = new QActionGroup(this);
    listGroup->addAction(m_ui->actionThumbnail);
    listGroup->addAction(m_ui->actionList);
    auto* contentGroup = new QActionGroup(this);
    contentGroup->addAction(m_ui->actionPDFView);
    contentGroup->addAction(m_ui->actionWebView);
    connect(m_ui->actionThumbnail, &QAction::triggered, this, guarded(&MyWindowController::selectThumbTabAction));
    connect(m_ui->actionList, &QAction::triggered, this, guarded(&MyWindowController::selectListTabAction));
    connect(m_ui->actionPDFView, &QAction::triggered, this, guarded(&MyWindowController::selectPDFViewAction));
    connect(m_ui->actionWebView, &QAction::triggered, this, guarded(&MyWindowController::selectWebViewAction));
    // The ticks are also refreshed each time the menu opens, so a tag changed without a call to
    // validateMenus still shows correctly.
    connect(m_ui->menuView, &QMenu::aboutToShow, this, &MyWindowController::validateMenus);

    connect(m_ui->actionSynchronize, &QAction::triggered, this, guarded(&MyWindowController::synchronizeAction));
    connect(m_ui->actionRestore, &QAction::triggered, this, guarded(&MyWindowController::restoreAction));
    connect(m_ui->actionAddFolder, &QAction::triggered, this, guarded(&MyWindowController::addFolderAction));
    connect(m_ui->actionEditFolder, &QAction::triggered, this, guarded(&MyWindowController::editFolderNameAction));
    connect(m_ui->actionRemoveFolder, &QAction::triggered, this, guarded(&MyWindowController::removeFolderAction));
    connect(m_ui->actionClearGarbage, &QAction::triggered, this, guarded(&MyWindowController::clearGarbage));
    connect(m_ui->actionHelp, &QAction::triggered, this, guarded(&MyWindowController::showHelp));
    validateMenus();
}

// ---- Search, order, status and keys of the content views

void MyWindowController::setUpBrowsing()
{
    // One arrangement object serves both views, so a search text or a sort order stays in force
    // when the user switches between thumbnails and list.
    m_arrangement = new ContentsArrangement(this);
    m_imageBrowserViewController->setArrangement(m_arrangement);
    m_tableviewController->setArrangement(m_arrangement);

    m_searchField = MainToolbar::placeSearchField(m_window.get());
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_viewerMode && m_viewerMode->findsInDocument())
            return; // the field finds in the document shown
        // The text is captured by value and the search runs under the wrapper, since applying it
        // may make the views read the library and fail.
        runCommand([this, text] { m_arrangement->setSearchText(text); });
    });

    m_statusLabel = new QLabel(m_window.get());
    m_statusLabel->setObjectName(QStringLiteral("ContentsStatus"));
    m_window->statusBar()->addWidget(m_statusLabel);
    m_cloudStatus = new LibraryCloudStatus(m_window.get());
    m_window->statusBar()->addPermanentWidget(m_cloudStatus);
    connect(m_cloudStatus, &LibraryCloudStatus::downloadRequested, this,
            guarded(&MyWindowController::DownloadContents));
    // Both views report to the same method, which reads its numbers from the view on screen and
    // not from the sender. A change in the hidden view thus cannot put that view's counts into the
    // status bar.
    connect(m_imageBrowserViewController, &MyImageBrowserViewController::shownChanged, this,
            &MyWindowController::updateStatus);
    connect(m_tableviewController, &MyTableViewController::shownChanged, this, &MyWindowController::updateStatus);

    // The details pane, hidden until asked for from the View menu.
    auto* dock = new QDockWidget(m_window.get());
    dock->setObjectName(QStringLiteral("DetailsDock"));
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    // An empty widget takes the place of the title bar, so the pane has no caption and no close
    // button. The View menu action is the way to open and close it.
    dock->setTitleBarWidget(new QWidget(dock));
    m_detailsPane = new ContentsDetailsPane(dock);
    dock->setWidget(m_detailsPane);
    m_window->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    m_detailsPaneAction = dock->toggleViewAction();
    m_detailsPaneAction->setText(localized("VLMenuDetailsPane"));
    m_detailsPaneAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_ui->menuView->addSeparator();
    m_ui->menuView->addAction(m_detailsPaneAction);
    // Opening the pane fills it at once for the present selection instead of waiting for the next
    // change. Closing it takes the same path, which stops after the status text.
    connect(m_detailsPaneAction, &QAction::toggled, this, [this] { updateStatus(); });

    m_ui->actionThumbnail->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    m_ui->actionList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // Enter, Delete and the other commands on the selection come with the Contents menu.
    const ContentsViewKeys::Commands commands{{}, {}, [this] {
                                                  // Only the trash box is emptied, and through its confirmation.
                                                  if (GetCurrentLabelID() == QStringList{LabelNames::trashBoxID()})
                                                      runCommand([this] { clearGarbage(); });
                                              }};
    ContentsViewKeys::install(m_imageBrowserViewController->getThumbView(), commands);
    ContentsViewKeys::install(m_tableviewController->tableView(), commands);
    ContentsViewKeys::installRowKeys(m_tableviewController->tableView());
    m_contentsCommands = std::make_unique<ContentsCommands>(*this);
    m_contentsCommands->attach(m_imageBrowserViewController->getThumbView());
    m_contentsCommands->attach(m_tableviewController->tableView());
    m_window->menuBar()->insertMenu(m_ui->menuView->menuAction(), m_contentsCommands->menu());
}

QString MyWindowController::statusText() const
{
    const ContentsViewController& view = currentView();
    return ContentsStatusText::text(view.shownCount(), view.labelCount(), m_arrangement->isFiltering(),
                                    view.selectedCount());
}

void MyWindowController::updateStatus()
{
    m_statusLabel->setText(statusText());
    // The pane reads the library (one content by its ID) only while it is shown.
    if (!m_detailsPaneAction || !m_detailsPaneAction->isChecked())
        return;
    // With several contents selected, the pane describes the first one. With none selected it is
    // handed nullopt, so the absence of a content is never passed as an ID of 0.
    const QStringList ids = selectedContentIds();
    m_detailsPane->showContent(ids.isEmpty() ? std::nullopt : std::optional(ids.first().toInt()));
}

QStringList MyWindowController::selectedContentIds() const
{
    return currentView().selectedIds();
}

void MyWindowController::openSelection()
{
    currentView().openSelection();
}

// Does nothing when the trash box is the current label or when nothing is selected. The comparison
// is with a list of exactly one ID, so a label that resolves to several IDs is not taken for the
// trash box even if the trash ID is among them.
void MyWindowController::moveSelectionToTrash()
{
    if (GetCurrentLabelID() == QStringList{LabelNames::trashBoxID()})
        return;
    const QStringList ids = selectedContentIds();
    if (ids.isEmpty())
        return;
    // Trashing means filing the contents under the trash label; no file is removed here. The
    // refresh afterwards is needed because the rows on screen were read before the change.
    UpdateContentsTagTable(LabelNames::trashBox(), ids);
    UpdateAllView();
}

// ---- Commands

void MyWindowController::runCommand(const std::function<void()>& command)
{
    // Commands are started from signals, and Qt does not support exceptions passing through its
    // event delivery, so they end here. Steps a command completed before throwing are not undone,
    // and the caller continues as if it had returned normally.
    try {
        command();
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), std::nullopt, "VellumDesktop");
    }
}

// Turns a member function into a slot without arguments, so signals that carry some, such as
// triggered(bool), can be connected to it. The closure keeps a bare pointer to this object;
// passing this object as the connection's context makes Qt drop the connection in time.
std::function<void()> MyWindowController::guarded(void (MyWindowController::*command)())
{
    return [this, command] { runCommand([this, command] { (this->*command)(); }); };
}

// ---- Toolbar delegate

void MyWindowController::InitToolbarItem(bool libraryMode)
{
    m_mainToolbar->initItems(libraryMode);
}

ToolbarItem* MyWindowController::itemForItemIdentifier(const QString& identifier)
{
    return m_mainToolbar->itemForIdentifier(identifier);
}

QStringList MyWindowController::toolbarDefaultItemIdentifiers()
{
    return MainToolbar::defaultItemIdentifiers();
}

QStringList MyWindowController::toolbarAllowedItemIdentifiers()
{
    return MainToolbar::allowedItemIdentifiers();
}

QStringList MyWindowController::toolbarSelectableItemIdentifiers()
{
    return MainToolbar::selectableItemIdentifiers();
}

bool MyWindowController::validateToolbarItem(const ToolbarItem* item) const
{
    // The page and zoom items follow the document view; there is none before set-up ends.
    if (m_viewerMode)
        return m_viewerMode->validateToolbarItem(item->itemIdentifier());
    // Fallback until the viewer exists: "Next" is disabled because there is no page to turn, while
    // the synchronise item, which is not in the list, is enabled.
    static const QStringList documentItems = {"Next", "Previous", "ZoomIn", "ZoomOut"};
    return !documentItems.contains(item->itemIdentifier());
}

void MyWindowController::validateToolbar() const
{
    m_mainToolbar->validate();
}

void MyWindowController::validateMenuItem(QAction* item) const
{
    // An item without the property, such as a separator or the details pane action, reads as 0. It
    // keeps its tick only as long as none of the four mode tags has that value.
    const int tag = item->property("tag").toInt();
    if (tag == MenuTag::kThumbnails || tag == MenuTag::kList)
        item->setChecked(tag == m_currentListviewMenuItemTag);
    else if (tag == MenuTag::kBuiltInDisplay || tag == MenuTag::kWebDisplay)
        item->setChecked(tag == m_currentContentviewMenuItemTag);
    item->setEnabled(true);
}

// Needed after each change of one of the two mode tags, because the ticks are copies of them. The
// loop visits every entry of the View menu, including those added later in code.
void MyWindowController::validateMenus() const
{
    for (QAction* item : m_ui->menuView->actions())
        validateMenuItem(item);
}

QLineEdit* MyWindowController::toolbarSearchField() const
{
    return m_searchField;
}

QMenu* MyWindowController::viewMenu() const
{
    return m_ui->menuView;
}

// Returns the first match, or null when no item carries the tag, so callers have to test the
// result. Asking for 0 would match an item that has no tag at all.
QAction* MyWindowController::menuItemWithTag(int tag) const
{
    for (QAction* item : m_ui->menuView->actions()) {
        if (item->property("tag").toInt() == tag)
            return item;
    }
    return nullptr;
}

void MyWindowController::SetToolbarItemImage(const QString& identifier, const QString& imagePath,
                                             const QString& toolTip)
{
    m_mainToolbar->setItemImage(identifier, imagePath, toolTip);
}

void MyWindowController::SetBookStoreViewHidden(bool hidden)
{
    m_mainToolbar->setBuyItemHidden(hidden);
}

// ---- Labels

QString MyWindowController::GetTotalPath(const TreeNode* node) const
{
    // Climbs from the node to its root and puts each title in front: for B under A under a root R
    // the result is "R/A/B". A null node gives an empty string.
    QStringList titles;
    for (; node; node = node->parentNode())
        titles.prepend(node->nodeTitle());
    return titles.join('/');
}

// Takes the first selected node and resolves its path to label IDs on each call; nothing is cached
// here, so a renamed or moved label is seen at once. With no selection the path stays nullopt,
// which is distinct from an empty path.
QStringList MyWindowController::GetCurrentLabelID() const
{
    const std::vector<TreeNode*> selected = m_treeController->selectedObjects();
    std::optional<std::string> path;
    if (!selected.empty())
        path = GetTotalPath(selected.front()).toStdString();
    QStringList ids;
    // The outline shows the fixed labels under translated titles, so the localised names are
    // passed along for the lookup to recognise them in the path.
    for (const std::string& id : VellumLibrary::LabelIDsOfPath(path, VellumDBStartup::DefaultPaths().library,
                                                               VellumLibrary::FixedLabelNames::Localized()))
        ids << QString::fromStdString(id);
    return ids;
}

void MyWindowController::UpdateOutlineView(const std::optional<QString>& labelPath)
{
    if (labelPath && !labelPath->isEmpty()) {
        m_labelManager->SetSelectedIndexPath({0});
        // The search may stop at a parent when the last part does not exist, so the length of the
        // result is checked. For "A/B" a full match has three indexes, one for the top node and
        // one for each part; a result of two means that only A was found.
        const LabelManager::IndexPath found = m_labelManager->GetIndexPathFromSpecifledLabel(*labelPath);
        const bool fullMatch =
            found != LabelManager::IndexPath{0} &&
            found.size() == static_cast<std::size_t>(components(LabelNames::withoutAllContents(*labelPath)).size()) + 1;
        // The two fixed labels are accepted whatever the length test says, because their position
        // does not follow the rule of one index for each part.
        if (fullMatch || *labelPath == LabelNames::allContents() || *labelPath == LabelNames::trashBox()) {
            m_labelManager->SetSelectedIndexPath(found);
            return;
        }
    }
    // Reached without a path, with an empty one, or with one that was found only in part, as for a
    // label the outline does not hold yet. In the last case the top node is already selected.
    m_labelManager->UpdateLabel();
    m_ui->OutlineView->expand(m_treeController->indexForPath({0}));
}

// ---- Views

ContentsViewController& MyWindowController::currentView() const
{
    // The tab on show is the one record of the mode: the saved settings and the toolbar's view
    // item choose it by selecting a tab, and the tab bar itself stays hidden.
    if (m_ui->Tabview->tabText(m_ui->Tabview->currentIndex()) == kListTabLabel)
        return *m_tableviewController;
    // Any tab other than the list counts as thumbnails, so the result is a valid view whichever
    // tab is on show.
    return *m_imageBrowserViewController;
}

std::array<ContentsViewController*, 2> MyWindowController::contentsViews() const
{
    return {m_imageBrowserViewController, m_tableviewController};
}

bool MyWindowController::showsList() const
{
    return &currentView() == m_tableviewController;
}

// Also closes the progress dialog, which makes it the call to use when a longer operation has
// ended. A refresh while such an operation may still run has to use RefreshLibraryViews, which
// leaves the dialog open.
void MyWindowController::UpdateAllView()
{
    RefreshLibraryViews();
    if (m_progressDlgCtrl)
        m_progressDlgCtrl->close();
}

void MyWindowController::RefreshLibraryViews()
{
    // Refills the view on screen only. The other one may hold old rows until handleTabChanged
    // fills it.
    currentView().showLabels(GetCurrentLabelID());
    m_cloudStatus->setMissingCount(CountMissingPurchases());
}

// Counts records that are not marked deleted and have no file. Of three records, one with its
// file, one without, and one deleted without a file, the result is 1.
int MyWindowController::CountMissingPurchases() const
{
    // The result is kept in a local for the whole count, so both ends of the range come from the
    // same set of records even if the catalogue is replaced by a newer one.
    const auto records = ContentsCatalog::current()->records();
    return static_cast<int>(std::count_if(records->records.begin(), records->records.end(),
                                          [](const CatalogRecord& r) { return r.deleteFlag == 0 && !r.fileExists; }));
}

// Brings the view that has just come up to date, since refreshes skip it while it is hidden. The
// size slider acts on the thumbnails alone, so it disappears with the list.
void MyWindowController::handleTabChanged()
{
    currentView().showLabels(GetCurrentLabelID());
    m_ui->SizeRange->setVisible(!showsList());
    if (showsList()) {
        m_ui->TableView->show();
        // Sales signals from a view that is not on screen are ignored, so the buy item may still
        // reflect the other view's selection. It is therefore set afresh from the list's own
        // selection.
        SetBookStoreViewHidden(m_tableviewController->haveSalesInfoInSelection().isEmpty());
    }
}

// Qt sends currentChanged only when the index really changes. Calling the handler directly in the
// other case means that choosing the mode already shown still refills the view, and in neither
// case does the handler run twice.
void MyWindowController::selectTab(int index)
{
    if (m_ui->Tabview->currentIndex() == index)
        handleTabChanged();
    else
        m_ui->Tabview->setCurrentIndex(index);
}

bool MyWindowController::isViewerMode() const
{
    // The view item's tooltip is the record of the mode: opening a content and going back each
    // set the item's image and tooltip, and nothing else is kept that could disagree with them.
    const ToolbarItem* item = m_toolbar->itemWithIdentifier(kViewModeItem);
    // This works only while the translated "back tip" differs from the texts for list and
    // thumbnail mode in each language. A toolbar without the item counts as library mode.
    return item && item->toolTip() == infoPlistString("back tip");
}

void MyWindowController::showLibraryViews()
{
    m_ui->webview->hide();
    m_ui->vellumview->hide();
    // The slider is shown whatever the mode, so selectListTabAction and viewModeAction hide it
    // again afterwards when the list is on screen.
    m_ui->SizeRange->show();
    m_ui->AddFolderButton->show();
    m_ui->RemoveButton->show();
    m_ui->EditButton->show();
    m_ui->splitview->show();
}

void MyWindowController::selectThumbTabAction()
{
    m_currentListviewMenuItemTag = MenuTag::kThumbnails;
    selectTab(kThumbnailTab);
    // The item shows where a click leads, not where the user is: with thumbnails on screen it
    // carries the list image and tooltip. The new tooltip also ends viewer mode as far as
    // isViewerMode is concerned.
    SetToolbarItemImage(kViewModeItem, ResourceImage::path("listmode.tiff"), infoPlistString("list mode"));
    // A hidden splitter means that a document covers the library. isHidden is true only for a
    // widget hidden on purpose, whereas isVisible would also be false while the window itself is
    // not shown.
    if (m_ui->splitview->isHidden())
        showLibraryViews();
    validateMenus();
}

void MyWindowController::selectListTabAction()
{
    m_currentListviewMenuItemTag = MenuTag::kList;
    selectTab(kListTab);
    SetToolbarItemImage(kViewModeItem, ResourceImage::path("viewmode.tiff"), infoPlistString("thumbnail mode"));
    if (m_ui->splitview->isHidden()) {
        showLibraryViews();
        // Has to follow showLibraryViews, which has just made the slider visible.
        m_ui->SizeRange->hide();
    }
    validateMenus();
}

// Records the choice and moves the tick; a document already open is not touched here.
void MyWindowController::selectPDFViewAction()
{
    m_currentContentviewMenuItemTag = MenuTag::kBuiltInDisplay;
    validateMenus();
}

void MyWindowController::selectWebViewAction()
{
    m_currentContentviewMenuItemTag = MenuTag::kWebDisplay;
    validateMenus();
}

// One button with three meanings, checked in this order: from a document back to the library, from
// list to thumbnails, from thumbnails to list. The viewer test comes first because the tab keeps
// its place while a document is shown, and the return leads to the view the user left.
void MyWindowController::viewModeAction()
{
    QString image;
    QString toolTip;
    if (isViewerMode()) {
        showLibraryViews();
        m_viewerMode->emptyDisplays();
        if (showsList()) {
            image = "viewmode.tiff";
            toolTip = infoPlistString("thumbnail mode");
            m_ui->SizeRange->hide();
            // The rows are read again because opening a content may have changed what the list
            // shows for it.
            m_tableviewController->updateTableView(GetCurrentLabelID());
        } else {
            image = "listmode.tiff";
            toolTip = infoPlistString("list mode");
            m_ui->SizeRange->show();
        }
        // The viewer's items sit at positions 6 to 10; the download item returns to position 3.
        if (m_toolbar->visibleItems().size() > 7) {
            // Goes from the highest position down, because removing an item shifts those after it.
            // Starting with 6 would move the old 7 into its place, and the next removal would take
            // the wrong item.
            for (int position : {10, 9, 8, 7, 6})
                m_toolbar->removeItemAtIndex(position);
        }
        InitToolbarItem(true);
        m_toolbar->insertItemWithItemIdentifier(kDownloadItem, 3);
    } else if (showsList()) {
        selectTab(kThumbnailTab);
        m_currentListviewMenuItemTag = MenuTag::kThumbnails;
        image = "listmode.tiff";
        toolTip = infoPlistString("list mode");
    } else {
        selectTab(kListTab);
        m_currentListviewMenuItemTag = MenuTag::kList;
        image = "viewmode.tiff";
        toolTip = infoPlistString("thumbnail mode");
    }
    SetToolbarItemImage(kViewModeItem, ResourceImage::path(image), toolTip);
    // While a document is shown this item acts as the full-screen command, and
    // contentsSynchronizeAction tells the two apart by the tooltip. Restoring the text therefore
    // restores the function as well as the look.
    SetToolbarItemImage(kSynchronizeItem, ResourceImage::path("ic_upload.tiff"), infoPlistString("synchronize tip"));
    validateMenus();
    validateToolbar();
}

void MyWindowController::slidersMoved(int value)
{
    m_imageBrowserViewController->setZoomValue(value);
}

void MyWindowController::OutlineViewClickAction()
{
    UpdateAllView();
}

void MyWindowController::back()
{
    showLibraryViews();
}

// ---- Help and About

void MyWindowController::helpAction()
{
    showHelp();
}

void MyWindowController::showHelp()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(VellumUtil::GetHelpPageURL())));
}

void MyWindowController::showVersion()
{
    // The box shows rich text, so the name is escaped below; otherwise an "&" or "<" in it would
    // be read as markup. Both arguments go into one arg call, so a "%2" inside the name would not
    // be replaced.
    const QString appName = QString::fromStdString(StringResource::getAppName());
    // The standard About panel without a version line: the name and the notice.
    QMessageBox::about(
        m_window.get(), QString::fromStdString(StringResource::getMenuAboutApp()),
        QStringLiteral("<h3>%1</h3><p>%2</p>")
            .arg(appName.toHtmlEscaped(),
                 QStringLiteral("Copyright \u00a9 2026 The Vellum Desktop developers. All rights reserved.")));
}

// ---- Synchronisation

void MyWindowController::PerformSync(bool download)
{
    // The work is done by a function set from outside. Until one is set, the synchronise and
    // download commands do nothing.
    if (m_syncStarter)
        m_syncStarter(download);
}

// ---- Download dialog

void MyWindowController::DownloadMissingQuietly()
{
    // Downloads that are already running are extended with the new list, not replaced: destroying
    // their dialog would cut them short, and a second dialog could fetch the same contents again.
    const auto running = std::find_if(m_dcInfoDlgArray.begin(), m_dcInfoDlgArray.end(),
                                      [](const auto& dialog) { return dialog->isDownloading(); });
    if (running != m_dcInfoDlgArray.end()) {
        (*running)->Reload();
        (*running)->AllDownload();
        return;
    }
    for (auto& dialog : m_dcInfoDlgArray)
        dialog->Close();
    m_dcInfoDlgArray.clear();
    auto dialog = std::make_unique<DCInfoDlgCollectionCtrl>();
    // Refreshes without closing the progress dialog, because these downloads run in the background
    // and may end while another operation still shows its progress.
    dialog->AllDownloadHidden([this] { RefreshLibraryViews(); });
    m_dcInfoDlgArray.push_back(std::move(dialog));
}

void MyWindowController::DownloadContents()
{
    {
        // The inner block ends the life of the database object before any download dialog is
        // created, so it is not held open while downloads write to the library.
        VellumDB_Contents contents(VellumDBStartup::DefaultPaths().library);
        contents.OpenContents_DB();
        // An empty table means there is nothing to offer: the user gets a message and no dialog is
        // opened.
        if (contents.GetRowsFromTable("library_contents") == 0) {
            std::unique_ptr<VellumAlertPanel> alert(VellumAlertPanel::alertWithMessageText(
                QString::fromStdString(StringResource::getAppName()), localized("VLErrNoUpdateContents"), 450, 150,
                localized("VLButtonOK")));
            alert->runModal();
            return;
        }
    }
    // A dialog whose downloads still run is shown again with its list brought up to date:
    // replacing it would stop them (or start the same contents twice).
    const auto running = std::find_if(m_dcInfoDlgArray.begin(), m_dcInfoDlgArray.end(),
                                      [](const auto& dialog) { return dialog->isDownloading(); });
    if (running != m_dcInfoDlgArray.end()) {
        // Moved out of the list first, because clear() destroys whatever the list still owns.
        // Afterwards the list holds this one dialog again.
        std::unique_ptr<DCInfoDlgCollectionCtrl> kept = std::move(*running);
        m_dcInfoDlgArray.clear();
        kept->Reload();
        kept->ShowWindow(m_window.get(), [this] { UpdateAllView(); });
        m_dcInfoDlgArray.push_back(std::move(kept));
        return;
    }
    for (auto& dialog : m_dcInfoDlgArray)
        dialog->Close();
    m_dcInfoDlgArray.clear();
    auto dialog = std::make_unique<DCInfoDlgCollectionCtrl>();
    dialog->ShowWindow(m_window.get(), [this] { UpdateAllView(); });
    m_dcInfoDlgArray.push_back(std::move(dialog));
}

void MyWindowController::contentsSynchronizeAction()
{
    // The same item is the full-screen command while a content is shown.
    if (m_toolbar->itemWithIdentifier(kSynchronizeItem) &&
        m_toolbar->itemWithIdentifier(kSynchronizeItem)->toolTip() == infoPlistString("fullscreen tip"))
        enableFullScreen();
    else
        PerformSync(false);
}

void MyWindowController::downloadAction()
{
    PerformSync(true);
}

// The menu command asks for the network first and stops after the message if there is none; the
// toolbar's item calls PerformSync directly.
void MyWindowController::synchronizeAction()
{
    if (checkNetworkReachable())
        PerformSync(false);
}

void MyWindowController::restoreAction()
{
    if (checkNetworkReachable())
        PerformSync(true);
}

bool MyWindowController::checkNetworkReachable() const
{
    // Without a probe the network counts as reachable. The test for an empty function also has to
    // come first, since calling an empty std::function throws.
    if (!m_internetReachable || m_internetReachable())
        return true;
    const auto bundle = QNBundle::mainBundle();
    std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(StringResource::getAppName()),
        QString::fromStdString(bundle->localizedString("VLErrNetworkNotReachable", std::nullopt)), 500, 250,
        QString::fromStdString(bundle->localizedString("VLButtonOK", std::nullopt))));
    panel->runModal();
    return false;
}

// ---- Store site list

void MyWindowController::buyAction()
{
    StoresitelistWinController store(m_window.get());
    store.DownloadIcon();
    // The key is read from the view on screen at the time of the click and must be set before the
    // window is shown. It is empty for a content without sales information, a case in which the
    // buy item is normally hidden.
    store.SetPrimaryKey(currentView().haveSalesInfoInSelection());
    store.ShowWindow();
}

// ---- Label and trash commands

void MyWindowController::setUpLabelCommands()
{
    // Created first because the two objects after it are handed a reference to it, and it has to
    // stay alive as long as they may post to it.
    m_labelMessages = std::make_unique<LabelMessageQueue>();
    m_labelCommands = std::make_unique<LabelCommands>(*this, *m_labelMessages);
    m_contentsFiling = std::make_unique<ContentsFiling>(*this, *m_labelMessages);
    m_trashBox = std::make_unique<TrashBox>(*this);

    // Titles are edited only through the add and rename commands (the view has no edit triggers).
    m_treeController->setEditable(true);
    m_cell->setValidator([this](const QString& typedTitle, QString& editBeforeTitle) {
        if (!m_labelCommands) // an editor closed while the window is taken down
            return true;
        // Stays false if the check throws, because runCommand reports the error and returns
        // normally. A title that could not be checked is thus not accepted.
        bool keep = false;
        runCommand([&] { keep = CheckChangedLabelName(typedTitle, editBeforeTitle); });
        return keep;
    });
    connect(m_cell, &QAbstractItemDelegate::closeEditor, this, [this] {
        if (m_labelCommands) // not while the window is taken down
            runCommand([this] { m_labelCommands->editEnded(); });
    });

    m_ui->OutlineView->viewport()->setAcceptDrops(true);
    // Drag and drop events of a scroll area arrive at its viewport, not at the tree view itself,
    // so accepting drops and the filter both have to be set there.
    m_ui->OutlineView->viewport()->installEventFilter(m_contentsFiling.get());
    m_ui->OutlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->OutlineView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex row = m_ui->OutlineView->indexAt(position);
        if (!row.isValid())
            return;
        // The menu is rebuilt for the row under the pointer, which need not be the selected one. A
        // click below the last row has already returned, so no menu appears there.
        runCommand([&] { menuNeedsUpdate(outlineMenu(), row); });
        // An empty menu is not opened, as for a row without commands. The position arrives in
        // viewport coordinates, so the viewport, not the tree view, has to translate it to the
        // screen.
        if (!outlineMenu()->actions().isEmpty())
            outlineMenu()->popup(m_ui->OutlineView->viewport()->mapToGlobal(position));
    });
}

QTreeView* MyWindowController::outlineView() const
{
    return m_ui->OutlineView;
}

QMenu* MyWindowController::outlineMenu() const
{
    return m_trashBox->outlineMenu();
}

void MyWindowController::addFolderAction()
{
    // Used without a test for null, as in the other label, filing and trash forwards below, so
    // none of them may be called before setUpLabelCommands has run.
    m_labelCommands->addFolderAction();
}

void MyWindowController::editFolderNameAction()
{
    m_labelCommands->editFolderNameAction();
}

void MyWindowController::removeFolderAction()
{
    m_labelCommands->removeFolderAction();
}

bool MyWindowController::CheckChangedLabelName(const QString& typedTitle, QString& editBeforeTitle)
{
    return m_labelCommands->CheckChangedLabelName(typedTitle, editBeforeTitle);
}

void MyWindowController::UpdateLabelTable(const QString& oldPath, const QString& newPath, bool deleteLabel)
{
    m_labelCommands->UpdateLabelTable(oldPath, newPath, deleteLabel);
}

void MyWindowController::UpdateContentsTagTable(const std::optional<QString>& labelPath, const QStringList& contentIds)
{
    m_contentsFiling->UpdateContentsTagTable(labelPath, contentIds);
}

Qt::DropAction MyWindowController::validateDrop(const QMimeData* data, const TreeNode* proposedItem) const
{
    return m_contentsFiling->validateDrop(data, proposedItem);
}

bool MyWindowController::acceptDrop(const QMimeData* data, const TreeNode* item)
{
    return m_contentsFiling->acceptDrop(data, item);
}

void MyWindowController::menuNeedsUpdate(QMenu* menu, const QModelIndex& clickedRow)
{
    m_trashBox->menuNeedsUpdate(menu, clickedRow);
}

void MyWindowController::clearGarbage()
{
    m_trashBox->clearGarbage();
}

// ---- Document viewer (ViewerMode)

void MyWindowController::RecordContentsOpened(int id)
{
    runCommand([this, id] {
        const std::string path = VellumDBStartup::DefaultPaths().library;
        // An empty result means that there is nothing to show or report, so neither the refresh
        // nor the message follows.
        const auto opened = ContentsAccessRecord::Record(path, id);
        if (!opened)
            return;
        // The empty list stands for the current labels, so the rows are read again without a
        // change of label. The table is addressed directly, even while the thumbnails are on
        // screen.
        m_tableviewController->updateTableView({});
        // The path and the record are captured as copies, because the job may run after this
        // method has returned and its locals are gone. It returns a null pointer since it has no
        // result to hand on.
        m_labelMessages->post("UpdateContents", [path, opened = *opened] {
            ContentsAccessRecord::Report(path, opened);
            return std::shared_ptr<VLDTO>();
        });
    });
}

void MyWindowController::OpenPDFContents(const QString& downloadId, const QString& filePath, const QString& fileType)
{
    // The viewer is created at the very end of set-up, and this method and the forwards below use
    // it without a test. They must not be reached earlier; the toolbar helps by keeping the page
    // and zoom items disabled until then.
    m_viewerMode->OpenPDFContents(downloadId, filePath, fileType);
}

void MyWindowController::enableFullScreen()
{
    m_viewerMode->enableFullScreen();
}
void MyWindowController::disableFullScreen()
{
    m_viewerMode->disableFullScreen();
}
void MyWindowController::setHiddenCloseFullScreenBtn()
{
    m_viewerMode->setHiddenCloseFullScreenBtn();
}
void MyWindowController::goToNextPage()
{
    m_viewerMode->goToNextPage();
}
void MyWindowController::goToPreviousPage()
{
    m_viewerMode->goToPreviousPage();
}
void MyWindowController::zoomIn()
{
    m_viewerMode->zoomIn();
}
void MyWindowController::zoomOut()
{
    m_viewerMode->zoomOut();
}
// Reached from two toolbar items, "Print" and the one named by kPrintItem, so a change here
// affects both.
void MyWindowController::printDocument()
{
    m_viewerMode->printDocument();
}
