#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "window/LibraryView.h"
#include "window/SyncWindow.h"
#include "window/ViewerWindow.h"
#include "window/MenuTag.h"

class ContentsArrangement;
class ContentsCommands;
class ContentsDetailsPane;
class ContentsFiling;
class ContentsSearchField;
class QLabel;
class DCInfoDlgCollectionCtrl;
class ImageAndTextCell;
class LabelCommands;
class LibraryCloudStatus;
class LabelManager;
class LabelMessageQueue;
class MainToolbar;
class ContentsViewController;
class MyImageBrowserViewController;
class MyTableViewController;
class ProgressDialogController;
class QAction;
class QMainWindow;
class QMenu;
class QMimeData;
class QModelIndex;
class QSlider;
class QTabWidget;
class QTreeView;
class Toolbar;
class ToolbarItem;
class TrashBox;
class TreeController;
class TreeNode;
class ViewerMode;
namespace Ui {
class MainWindow;
}

// The library window ("MainWindow"): the label outline beside the thumbnail grid or the list,
// the toolbar and the menus. It lives as long as the application. Main thread only; worker
// threads reach it through MainThreadDispatcher.
class MyWindowController final : public QObject, public LibraryView, public ViewerWindow, public SyncWindow {
    Q_OBJECT
public:
    // Loads the window and sets it up from the library database (which must exist).
    explicit MyWindowController(QObject* parent = nullptr);
    ~MyWindowController() override;

    QMainWindow* window() const override { return m_window.get(); }
    void showWindow();

    // Redraws the current content view for the selected label; closes the progress dialog.
    void UpdateAllView() override;
    // Redraws the current content view and the hint of purchases not on this computer, leaving
    // the progress dialog alone (a run the user started may be showing it).
    void RefreshLibraryViews();
    // The contents the web library knows that this computer lacks (not deleted, file missing).
    int CountMissingPurchases() const;
    // Selects the label (a path as stored in the label table) when the tree has it, else
    // rebuilds the tree from the label table.
    void UpdateOutlineView(const std::optional<QString>& labelPath) override;
    std::shared_ptr<ProgressDialogController> GetProgressDlgCtrl() const override { return m_progressDlgCtrl; }
    // The label IDs the selected label stands for: its own and those below it; the trash box's
    // ID; the localized All-contents or Unlabeled name for those two.
    QStringList GetCurrentLabelID() const;
    // The label path of a node: its title and its ancestors' joined by "/", outermost first.
    QString GetTotalPath(const TreeNode* node) const override;
    void SetBookStoreViewHidden(bool hidden);
    // Sets the image (when the file yields one) and the tooltip of the toolbar's item.
    void SetToolbarItemImage(const QString& identifier, const QString& imagePath, const QString& toolTip) override;

    // Offers the library's contents to download: on an empty library an alert
    // "VLErrNoUpdateContents" and no dialog; otherwise the open download dialogs are closed and
    // a new one is shown, except that a dialog whose downloads still run is shown again with
    // its list brought up to date (its downloads go on).
    void DownloadContents() override;
    // Downloads the purchases not on this computer without a dialog in the way (a dialog whose
    // downloads run takes them on); the views redraw as each arrives.
    void DownloadMissingQuietly();
    // Shows a content (type code 1, 2 or 10 as decimal text) in viewer mode; raises
    // QNException "VLMsgNonSupportedContents" for any other type, leaving library mode as it is.
    void OpenPDFContents(const QString& downloadId, const QString& filePath, const QString& fileType);
    // A content opened from the grid or the list: its last-opened time is stored (the list's
    // "Last opened" column shows it at once) and reported to the web library off this thread;
    // a report that does not arrive stays in the offline queue.
    void RecordContentsOpened(int id);
    // Starts a synchronisation in one direction through the starter the application installs
    // (nothing happens before one is installed).
    void PerformSync(bool download);
    void SetSyncStarter(std::function<void(bool download)> starter) { m_syncStarter = std::move(starter); }
    // Tells whether the internet is reachable (the application's network status monitor); the
    // menu's synchronise commands ask it first. Without one the network counts as reachable.
    void SetInternetReachable(std::function<bool()> reachable) { m_internetReachable = std::move(reachable); }

    // Toolbar delegate (see MainToolbar): templates, a new item per identifier, identifier sets.
    void InitToolbarItem(bool libraryMode) override;
    ToolbarItem* itemForItemIdentifier(const QString& identifier);
    static QStringList toolbarDefaultItemIdentifiers();
    static QStringList toolbarAllowedItemIdentifiers();
    static QStringList toolbarSelectableItemIdentifiers();
    // Ticks the view menus' radio items; every item stays enabled.
    void validateMenuItem(QAction* item) const;
    bool validateToolbarItem(const ToolbarItem* item) const;

    int currentListviewMenuItemTag() const { return m_currentListviewMenuItemTag; }
    int currentContentviewMenuItemTag() const override { return m_currentContentviewMenuItemTag; }
    Toolbar* toolbar() const override { return m_toolbar; }
    QMenu* viewMenu() const override;
    QLineEdit* toolbarSearchField() const override;
    TreeController* treeController() const override { return m_treeController; }
    LabelManager* labelManager() const override { return m_labelManager.get(); }
    QTabWidget* tabview() const;
    QSlider* sizeRange() const;
    MyImageBrowserViewController* imageBrowserViewController() const { return m_imageBrowserViewController; }
    MyTableViewController* tableviewController() const { return m_tableviewController; }
    QAction* menuItemWithTag(int tag) const;
    // Whether the window shows a content (viewer mode) rather than the library.
    bool isViewerMode() const override;
    // Text of a key in the "InfoPlist" strings table.
    static QString infoPlistString(const char* key);
    // Runs a command the user gave; an error it raises is shown, never passed to the event loop.
    static void runCommand(const std::function<void()>& command);

    // Label and trash commands (LabelCommands, ContentsFiling, TrashBox do the work).
    // The end of a label title edit: whether the typed title stays (see LabelCommands).
    bool CheckChangedLabelName(const QString& typedTitle, QString& editBeforeTitle);
    void UpdateLabelTable(const QString& oldPath, const QString& newPath, bool deleteLabel);
    void UpdateContentsTagTable(const std::optional<QString>& labelPath, const QStringList& contentIds);
    Qt::DropAction validateDrop(const QMimeData* data, const TreeNode* proposedItem) const;
    bool acceptDrop(const QMimeData* data, const TreeNode* item);
    void menuNeedsUpdate(QMenu* menu, const QModelIndex& clickedRow);
    QTreeView* outlineView() const override;
    QMenu* outlineMenu() const;
    LabelCommands* labelCommands() const { return m_labelCommands.get(); }

    // Search, sort order, status bar and details pane of the content views.
    ContentsArrangement* arrangement() const { return m_arrangement; }
    ContentsSearchField* searchField() const { return m_searchField; }
    QLabel* statusLabel() const { return m_statusLabel; }
    // The status bar's part about background synchronisations and purchases not here.
    LibraryCloudStatus* cloudStatus() const { return m_cloudStatus; }
    ContentsDetailsPane* detailsPane() const { return m_detailsPane; }
    // The View menu's item that shows or hides the details pane.
    QAction* detailsPaneAction() const { return m_detailsPaneAction; }
    // The status bar's text as the current view stands.
    QString statusText() const;
    // The contents selected in the current view (row IDs as decimal texts).
    QStringList selectedContentIds() const;
    // Moves the current view's selection to the trash box (nothing in the trash box itself).
    void moveSelectionToTrash();
    // Opens the first selected content of the current view, as a double click on it does.
    void openSelection();
    // The commands on the selection: the Contents menu and the views' context menu.
    ContentsCommands* contentsCommands() const { return m_contentsCommands.get(); }
    // The label messages to the web library, sent in order on a thread of their own.
    LabelMessageQueue* labelMessages() const { return m_labelMessages.get(); }

    // Document viewer: viewer mode and its two displays.
    ViewerMode* viewerMode() const { return m_viewerMode.get(); }
    void setHiddenCloseFullScreenBtn();

    // The open download dialogs.
    const std::vector<std::unique_ptr<DCInfoDlgCollectionCtrl>>& dcInfoDlgArray() const { return m_dcInfoDlgArray; }

public slots:
    // Label and trash commands.
    void addFolderAction();
    void editFolderNameAction();
    void removeFolderAction();
    void clearGarbage();
    // View menu: the grid (MenuTag::kThumbnails) or the list (MenuTag::kList).
    void selectThumbTabAction();
    void selectListTabAction();
    // Content display for the next opening: built-in or web view (MenuTag::kBuiltInDisplay, kWebDisplay).
    void selectPDFViewAction();
    void selectWebViewAction();
    void viewModeAction();
    // Synchronisation commands: the toolbar's synchronise item (the full-screen command in viewer
    // mode) and download item start at once; the menu's commands check the internet first.
    void contentsSynchronizeAction();
    void downloadAction();
    void synchronizeAction();
    void restoreAction();
    // Runs the store site list for the first selected content with sales information.
    void buyAction();
    void helpAction();
    void showHelp();
    void showVersion();
    void slidersMoved(int value);
    void OutlineViewClickAction();
    void back();
    // Viewer commands (ViewerMode).
    void enableFullScreen();
    void disableFullScreen() override;
    void goToNextPage();
    void goToPreviousPage();
    void zoomIn();
    void zoomOut();
    void printDocument();

private:
    std::function<void()> guarded(void (MyWindowController::*command)());
    void setUpWindow();
    void setUpToolbar();
    void setUpMenus();
    void handleTabChanged();
    void selectTab(int index);
    void showLibraryViews();
    // The view on show, grid or list: the one place that tells them apart.
    ContentsViewController& currentView() const;
    std::array<ContentsViewController*, 2> contentsViews() const;
    void validateMenus() const;
    void validateToolbar() const;
    // False, after telling the user, when the internet is not reachable.
    bool checkNetworkReachable() const;
    void setUpLabelCommands();
    void setUpBrowsing();
    void updateStatus();
    bool showsList() const;

    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<Ui::MainWindow> m_ui;
    int m_currentListviewMenuItemTag = MenuTag::kThumbnails;
    int m_currentContentviewMenuItemTag = MenuTag::kWebDisplay;
    MainToolbar* m_mainToolbar = nullptr;
    Toolbar* m_toolbar = nullptr; // the main toolbar's
    MyImageBrowserViewController* m_imageBrowserViewController = nullptr;
    MyTableViewController* m_tableviewController = nullptr;
    TreeController* m_treeController = nullptr;
    ImageAndTextCell* m_cell = nullptr;
    std::unique_ptr<LabelManager> m_labelManager;
    std::shared_ptr<ProgressDialogController> m_progressDlgCtrl;
    std::function<void(bool)> m_syncStarter;
    std::function<bool()> m_internetReachable;

    // Label and trash commands; the queue goes last, sending what is left.
    std::unique_ptr<LabelMessageQueue> m_labelMessages;
    std::unique_ptr<LabelCommands> m_labelCommands;
    std::unique_ptr<ContentsFiling> m_contentsFiling;
    std::unique_ptr<TrashBox> m_trashBox;
    std::unique_ptr<ContentsCommands> m_contentsCommands;

    // Browsing: search, sort order, status bar and details pane.
    ContentsArrangement* m_arrangement = nullptr;
    ContentsSearchField* m_searchField = nullptr;
    QLabel* m_statusLabel = nullptr;
    LibraryCloudStatus* m_cloudStatus = nullptr;
    ContentsDetailsPane* m_detailsPane = nullptr;
    QAction* m_detailsPaneAction = nullptr;

    // Document viewer: viewer mode and its two displays.
    std::unique_ptr<ViewerMode> m_viewerMode;

    // The download dialogs.
    std::vector<std::unique_ptr<DCInfoDlgCollectionCtrl>> m_dcInfoDlgArray;
};
