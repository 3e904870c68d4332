/*
 * Switches the library window between its library views and one opened content, shown either in
 * the web display or in a built-in display made anew for each opening. OpenPDFContents drives the
 * path: it stores the position of the content shown before, hides the library, rebuilds the
 * toolbar, loads the file, then restores the stored position. Shared state is the current document
 * view controller, which may be null, and the open download ID, which is empty when there is no
 * position to store. Page and zoom commands act on the built-in view if there is one and end in
 * endDocumentCommand, whose signal makes the menus and toolbar look again at what is possible.
 */
#include "window/ViewerMode.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QMainWindow>
#include <QMenu>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <optional>
#include <utility>

#include "viewer/DocumentFind.h"
#include "viewer/DocumentOutline.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/FullScreenView.h"
#include "viewer/MyVellumViewController.h"
#include "viewer/OutlinePanel.h"
#include "window/MyWindowController.h"
#include "window/ViewerWindow.h"
#include "viewer/PageNumberField.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "library/ErrorReport.h"
#include "viewer/ReadingPositions.h"
#include "platform/ResourceImage.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "viewer/VellumView.h"
#include "viewer/ViewerSettings.h"
#include "viewer/SpreadMenu.h"
#include "viewer/ZoomMenu.h"
#include "window/MenuTag.h"

namespace {

const QString kViewModeItem = QStringLiteral("NSToolbarViewModeItem");
const QString kSynchronizeItem = QStringLiteral("NSToolbarSynchronizeItem");
const QString kDownloadItem = QStringLiteral("NSToolbarDownloadItem");
// Toolbar positions count from 0. The five document items take 6 to 10 (Print 6, Next 7, Previous
// 8, ZoomIn 9, ZoomOut 10), so the page indicator follows at 11; adding an identifier to
// documentItemIdentifiers() means moving kPageNumberPosition too.
constexpr int kDownloadPosition = 3;
constexpr int kFirstDocumentItemPosition = 6;
constexpr int kPageNumberPosition = 11;

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

const QString ViewerMode::kPageNumberItem = QStringLiteral("PageNumber");

// The order of this list is the order in the toolbar, since openInBuiltInDisplay inserts the items
// one after another. The same list drives their removal, so an identifier added here is both
// inserted and taken out again.
const QStringList& ViewerMode::documentItemIdentifiers()
{
    static const QStringList identifiers = {"Print", "Next", "Previous", "ZoomIn", "ZoomOut"};
    return identifiers;
}

// The web view and the document container are used at once and must not be null. The splitter has
// to exist before setUpOutline, which puts the outline panel in it as widget 0; the document view
// is added behind it at each opening. A window without a toolbar search field leaves m_find null,
// which is why its uses are guarded.
ViewerMode::ViewerMode(ViewerWindow& window, Views views)
    : m_window(window), m_views(std::move(views)), m_printer(std::make_unique<QPrinter>())
{
    // The overlay with the button that leaves full screen lies above the web view's content.
    m_closeFullScreenView = new QWidget(m_views.webview);
    m_closeFullScreenView->setObjectName("closeFullScreenView");
    m_closeFullScreenView->setGeometry(0, 0, 200, 100);
    m_closeFullScreenBtn = new QPushButton(localized("VLButtonCloseFullScreen"), m_closeFullScreenView);
    m_closeFullScreenBtn->setObjectName("closeFullScreenBtn");
    m_closeFullScreenBtn->setGeometry(16, 25, 168, 50);
    m_closeFullScreenView->raise();
    setHiddenCloseFullScreenBtn();
    // The button goes through the window's own command rather than calling disableFullScreen()
    // here directly.
    connect(m_closeFullScreenBtn, &QPushButton::clicked, this, [this] { m_window.disableFullScreen(); });
    connect(m_views.webview, &FullScreenView::escapePressed, this, &ViewerMode::setHiddenCloseFullScreenBtn);

    auto* layout = new QVBoxLayout(m_views.documentContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    m_documentSplitter = new QSplitter(m_views.documentContainer);
    m_documentSplitter->setObjectName(QStringLiteral("documentSplitter"));
    layout->addWidget(m_documentSplitter);
    setUpShortcuts();
    setUpOutline();
    if (QLineEdit* field = m_window.toolbarSearchField())
        m_find = new DocumentFind(field, qobject_cast<QToolBar*>(field->parentWidget()), m_window.window(), this);
    m_zoomMenu = new ZoomMenu(m_window.viewMenu(), this);
    // A zoom from the menu runs endDocumentCommand, which emits toolbarStateChanged, which in turn
    // updates this menu and the spread menu. Changes made from the toolbar reach both menus by the
    // same signal.
    connect(m_zoomMenu, &ZoomMenu::zoomed, this, &ViewerMode::endDocumentCommand);
    connect(this, &ViewerMode::toolbarStateChanged, m_zoomMenu, &ZoomMenu::update);
    m_spreadMenu = new SpreadMenu(m_window.viewMenu(), this);
    connect(m_spreadMenu, &SpreadMenu::spreadChanged, this, &ViewerMode::endDocumentCommand);
    connect(this, &ViewerMode::toolbarStateChanged, m_spreadMenu, &SpreadMenu::update);
    // Closing the window (quitting) keeps the page read, as leaving viewer mode does.
    if (QWidget* window = m_window.window())
        window->installEventFilter(this);
}

// Order matters: the position is read while the view still exists, the view is cut off from this
// object before it is destroyed, and the print dialog goes before m_printer, to which it holds a
// plain pointer. The dialog is a child of the window and would otherwise outlive the printer; if
// it is already closed and deleted, the QPointer is null and the delete does nothing.
ViewerMode::~ViewerMode()
{
    rememberReadingPosition();
    // The document view tells of its last changes while it goes: not to this half-gone mode.
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
        disconnect(view, nullptr, this, nullptr);
    m_vellumViewController.reset();
    // The web view in full screen goes back into the window, which owns it.
    m_views.webview->fullScreenDisable();
    delete m_printDialog.data();
}

// ---- Opening

void ViewerMode::OpenPDFContents(const QString& downloadId, const QString& filePath, const QString& fileType)
{
    // Surrounding blanks are accepted, so " 2 " gives 2, while "", "abc" and "3" are refused. The
    // check comes before any change, so a refused type leaves the views, the toolbar and the open
    // content as they were.
    bool isNumber = false;
    const int type = fileType.trimmed().toInt(&isNumber);
    if (!isNumber || (type != 1 && type != 2 && type != 10))
        throw QNException(QNExceptionName::kDesktop, 0,
                          QNBundle::mainBundle()->localizedString("VLMsgNonSupportedContents", std::nullopt));

    rememberReadingPosition(); // of the content shown until now
    for (QWidget* widget : m_views.library)
        widget->hide();
    // The library views are already hidden here, so a failure while loading has to bring them back
    // before the exception goes on to the caller.
    try {
        enterToolbar();
        // The menu's choice is read at each opening, so changing it affects the next content and
        // not the one shown.
        if (m_window.currentContentviewMenuItemTag() != MenuTag::kBuiltInDisplay) {
            setHiddenCloseFullScreenBtn(); // left shown by full screen in the built-in display
            m_views.documentContainer->hide();
            m_views.webview->show();
            m_views.webview->loadFile(filePath);
            m_views.webview->setFocus(Qt::OtherFocusReason); // Escape works at once
            m_openInBuiltInDisplay = false;
            // A built-in view from an earlier opening may still exist behind the web display; the
            // menus and the search must let go of it so that they don't act on a hidden document.
            m_zoomMenu->setView(nullptr);
            m_spreadMenu->setView(nullptr);
            if (m_find)
                m_find->detach();
        } else {
            openInBuiltInDisplay(downloadId, filePath, type);
            m_openInBuiltInDisplay = true;
        }
        // Set only once the display has opened. After a failed load the ID is still empty from
        // rememberReadingPosition above, so no page is stored for a content that was never shown.
        // m_openInBuiltInDisplay must be set before the next call, which picks the display by it.
        m_openDownloadId = downloadId;
        restoreReadingPosition(downloadId);
        nameToolbarItems();
    } catch (...) {
        showLibraryViews(); // the toolbar changes made so far stay
        throw;
    }
    emit toolbarStateChanged();
}

void ViewerMode::enterToolbar()
{
    Toolbar* toolbar = m_window.toolbar();
    m_window.SetToolbarItemImage(kViewModeItem, ResourceImage::path("return.tiff"),
                                 MyWindowController::infoPlistString("back tip"));
    m_window.SetToolbarItemImage(kSynchronizeItem, ResourceImage::path("fullscreen.tiff"),
                                 MyWindowController::infoPlistString("fullscreen tip"));
    // Opened again while the toolbar is already in viewer mode: the download item is gone.
    const auto& items = toolbar->items();
    // The size is checked first because a shorter toolbar has no item at this position. The
    // identifier is compared as well, so that opening a second content from viewer mode doesn't
    // remove whatever has moved into position 3.
    if (items.size() > kDownloadPosition && items[kDownloadPosition]->itemIdentifier() == kDownloadItem)
        toolbar->removeItemAtIndex(kDownloadPosition);
    removeDocumentItems();
}

void ViewerMode::removeDocumentItems()
{
    Toolbar* toolbar = m_window.toolbar();
    for (const QString& identifier : documentItemIdentifiers() + QStringList{kPageNumberItem}) {
        // The index is looked up again after each removal because the later items move up by one.
        // Looping until it is negative also clears duplicates, so the insertions that follow can't
        // leave an item in the toolbar twice.
        for (int at = toolbar->indexOfItem(identifier); at >= 0; at = toolbar->indexOfItem(identifier))
            toolbar->removeItemAtIndex(at);
    }
}

void ViewerMode::openInBuiltInDisplay(const QString& downloadId, const QString& filePath, int type)
{
    // The old controller goes before the new one is made, so the splitter holds the outline panel
    // at 0 and the new document view at 1, the index that the stretch factor below gives the spare
    // width to.
    m_vellumViewController.reset(); // its view leaves the container with it
    m_vellumViewController = std::make_unique<MyVellumViewController>();
    // Listeners get a controller that has no file yet; the name and the document are set only
    // further down.
    emit vellumViewControllerChanged();
    m_documentSplitter->addWidget(m_vellumViewController->view());
    m_documentSplitter->setStretchFactor(1, 1);
    m_vellumViewController->SetFileName(filePath);
    m_vellumViewController->ShowPDF(type, downloadId);
    m_vellumViewController->GetVellumView()->setNightMode(m_nightModeItem->isChecked());
    // The flag must be reset before loadOutline, which returns at once when it is set, and the
    // file name must be set by then, as the outline is read from that file.
    m_outlineLoaded = false;
    m_outlinePanel->clear();
    // The container may still be hidden at this point, which would make isVisible() false.
    // isVisibleTo asks instead whether the panel would show once the container does.
    if (m_outlinePanel->isVisibleTo(m_views.documentContainer))
        loadOutline();
    // Connected after loading, so changes signalled up to here are not passed on; OpenPDFContents
    // emits toolbarStateChanged itself at the end. The connection ends with the view, so a new
    // opening needs no disconnect.
    connect(m_vellumViewController->GetVellumView(), &VellumView::stateChanged, this, &ViewerMode::toolbarStateChanged);
    m_views.webview->hide();
    m_views.documentContainer->show();
    m_vellumViewController->GetVellumView()->setFocus(Qt::OtherFocusReason);
    m_zoomMenu->setView(m_vellumViewController->GetVellumView());
    m_spreadMenu->setView(m_vellumViewController->GetVellumView());
    if (m_find)
        m_find->attach(m_vellumViewController->GetVellumView(), filePath);

    m_window.InitToolbarItem(false);
    // The items are inserted after InitToolbarItem has put the viewer's toolbar in place, as their
    // fixed positions count on its items being there.
    int position = kFirstDocumentItemPosition;
    for (const QString& identifier : documentItemIdentifiers())
        m_window.toolbar()->insertItemWithItemIdentifier(identifier, position++);
    m_window.toolbar()->insertItemWithItemIdentifier(kPageNumberItem, kPageNumberPosition);
    connect(m_vellumViewController->GetVellumView(), &VellumView::stateChanged, this,
            &ViewerMode::updatePageNumberField);
    // Fills the field once by hand, since it otherwise waits for the view's next stateChanged.
    updatePageNumberField();
}

ToolbarItem* ViewerMode::makeToolbarItem(const QString& identifier)
{
    if (identifier != kPageNumberItem)
        return nullptr;
    auto* item = new ToolbarItem(identifier);
    auto* field = new PageNumberField;
    item->setView(field);
    item->setLabel(localized("VLTitleGoToPage"));
    item->setToolTip(localized("VLMsgGoToPageTip"));
    connect(field, &PageNumberField::pageRequested, this, &ViewerMode::goToPage);
    // Points to the field made last. The field belongs to its toolbar item, so removing that item
    // from the toolbar can delete it; the QPointer then turns null and updatePageNumberField does
    // nothing.
    m_pageNumberField = field;
    return item;
}

void ViewerMode::updatePageNumberField()
{
    const VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr;
    if (!m_pageNumberField || !view)
        return;
    const QPdfDocument* document = m_vellumViewController->document();
    const bool ready = document->status() == QPdfDocument::Status::Ready;
    // Until the document is ready the page count is passed as 0.
    m_pageNumberField->setPage(view->currentPage(), ready ? document->pageCount() : 0);
}

void ViewerMode::goToPage(int page)
{
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr) {
        view->goToPage(page);
        view->setFocus(Qt::OtherFocusReason); // the keys page again
    }
    endDocumentCommand();
}

// ---- Reading positions

void ViewerMode::rememberReadingPosition()
{
    if (m_openDownloadId.isEmpty())
        return;
    // Taking the ID and clearing it in one step makes this safe to call repeatedly: leaving viewer
    // mode, closing the window and destruction may follow one another, and only the first call
    // stores anything, before the displays are emptied.
    const QString downloadId = std::exchange(m_openDownloadId, QString());
    std::optional<int> page;
    std::optional<PageZoom> zoom; // the web display's zoom and spread are not kept
    std::optional<PageSpread> spread;
    if (m_openInBuiltInDisplay) {
        const VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr;
        if (view && view->hasPages()) {
            page = view->currentPage();
            zoom = view->pageZoom();
            spread = view->spread();
        }
    } else if (m_views.webview->pdfDocument()->pageCount() > 0) {
        page = m_views.webview->currentPage();
    }
    // With no pages loaded there is no page to keep, and the position stored at an earlier reading
    // is left alone instead of being overwritten.
    if (page)
        ReadingPositions::forLibrary().remember(downloadId, *page, zoom, spread);
}

void ViewerMode::restoreReadingPosition(const QString& downloadId)
{
    const ReadingPositions positions = ReadingPositions::forLibrary();
    const std::optional<int> page = positions.pageOf(downloadId);
    if (!m_openInBuiltInDisplay) {
        if (page)
            m_views.webview->goToPage(*page);
    } else if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr) {
        // A content without a stored spread gets single pages. The spread is set before the page
        // and the zoom; those two are left as the view has them when nothing is stored.
        view->setSpread(positions.spreadOf(downloadId).value_or(PageSpread::single()));
        if (page)
            view->goToPage(*page);
        if (const std::optional<PageZoom> zoom = positions.zoomOf(downloadId))
            view->setPageZoom(*zoom);
    }
}

bool ViewerMode::eventFilter(QObject* watched, QEvent* event)
{
    // Only the main window's own close counts. The event is then handed on to the base class,
    // which doesn't consume it, so the window closes as usual.
    if (event->type() == QEvent::Close && watched == m_window.window())
        rememberReadingPosition();
    return QObject::eventFilter(watched, event);
}

// ---- Keyboard and accessibility

void ViewerMode::setUpShortcuts()
{
    QWidget* window = m_window.window();
    // Only while a content is shown; the displays handle these keys themselves in full screen,
    // where they are windows of their own.
    m_printShortcut = new QAction(localized("Print"), window);
    m_printShortcut->setObjectName(QStringLiteral("printShortcut"));
    m_printShortcut->setShortcut(QKeySequence::Print);
    m_printShortcut->setShortcutContext(Qt::WindowShortcut);
    window->addAction(m_printShortcut);
    connect(m_printShortcut, &QAction::triggered, this, [this] {
        // The action belongs to the window and stays active in library mode, so the conditions are
        // checked at each press. A hidden document container means that the web display is in use,
        // and then this shortcut does nothing.
        if (m_window.isViewerMode() && !m_views.documentContainer->isHidden())
            MyWindowController::runCommand([this] { printDocument(); });
    });
    m_fullScreenShortcut = new QAction(MyWindowController::infoPlistString("fullscreen tip"), window);
    m_fullScreenShortcut->setObjectName(QStringLiteral("fullScreenShortcut"));
    m_fullScreenShortcut->setShortcut(QKeySequence(Qt::Key_F11));
    m_fullScreenShortcut->setShortcutContext(Qt::WindowShortcut);
    window->addAction(m_fullScreenShortcut);
    connect(m_fullScreenShortcut, &QAction::triggered, this, [this] {
        if (m_window.isViewerMode())
            toggleFullScreen();
    });
}

bool ViewerMode::findsInDocument() const
{
    return m_find && m_find->isAttached();
}

void ViewerMode::setUpOutline()
{
    m_outlinePanel = new OutlinePanel;
    m_documentSplitter->addWidget(m_outlinePanel);
    m_documentSplitter->setCollapsible(0, false);
    m_outlinePanel->setVisible(ViewerSettings::OutlineShown());
    connect(m_outlinePanel, &OutlinePanel::pageRequested, this, &ViewerMode::goToPage);

    m_outlineItem = new QAction(localized("VLMenuOutline"), this);
    m_outlineItem->setObjectName(QStringLiteral("outlineItem"));
    m_outlineItem->setCheckable(true);
    // The checked state is set before toggled is connected, so restoring the setting doesn't run
    // showOutline and write it back. The night mode item below follows the same order.
    m_outlineItem->setChecked(ViewerSettings::OutlineShown());
    m_outlineItem->setShortcut(QKeySequence(Qt::Key_F9));
    m_outlineItem->setShortcutContext(Qt::WindowShortcut);
    m_window.viewMenu()->addAction(m_outlineItem);
    connect(m_outlineItem, &QAction::toggled, this, &ViewerMode::showOutline);

    m_nightModeItem = new QAction(localized("VLMenuNightMode"), this);
    m_nightModeItem->setObjectName(QStringLiteral("nightModeItem"));
    m_nightModeItem->setCheckable(true);
    m_nightModeItem->setChecked(ViewerSettings::NightMode());
    m_window.viewMenu()->addAction(m_nightModeItem);
    connect(m_nightModeItem, &QAction::toggled, this, [this](bool on) {
        ViewerSettings::SetNightMode(on);
        // Acts on the view open now; a later one takes the state from the menu item in
        // openInBuiltInDisplay.
        if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
            view->setNightMode(on);
    });
}

void ViewerMode::showOutline(bool shown)
{
    ViewerSettings::SetOutlineShown(shown);
    m_outlinePanel->setVisible(shown);
    if (shown)
        loadOutline();
}

void ViewerMode::loadOutline()
{
    if (m_outlineLoaded || !m_vellumViewController)
        return;
    // Set before reading, so a file without an outline, or one whose reading throws, is not read
    // again each time the panel is shown. Opening a content in the built-in display resets it.
    m_outlineLoaded = true;
    m_outlinePanel->setOutline(DocumentOutline::readFile(m_vellumViewController->fileName()));
}

void ViewerMode::nameToolbarItems()
{
    // A tooltip the item already has is kept.
    if (ToolbarItem* buy = m_window.toolbar()->itemWithIdentifier(QStringLiteral("NSToolbarBuyItem"));
        buy && buy->toolTip().isEmpty())
        buy->setToolTip(localized("VLTitleStoreSites"));
    m_window.toolbar()->nameItemWidgets();
}

void ViewerMode::showLibraryViews()
{
    m_views.webview->hide();
    m_views.documentContainer->hide();
    for (QWidget* widget : m_views.library)
        widget->show();
}

void ViewerMode::emptyDisplays()
{
    // Must come first: the page is read from the displays, which are emptied below.
    rememberReadingPosition();
    for (int at = m_window.toolbar()->indexOfItem(kPageNumberItem); at >= 0;
         at = m_window.toolbar()->indexOfItem(kPageNumberItem))
        m_window.toolbar()->removeItemAtIndex(at);
    m_views.webview->fullScreenDisable();
    setHiddenCloseFullScreenBtn();
    m_views.webview->loadEmptyPage();
    m_zoomMenu->setView(nullptr);
    m_spreadMenu->setView(nullptr);
    if (m_find)
        m_find->detach();
    m_outlinePanel->clear();
    // The controller outlives this call, only cleared, so its null check in loadOutline would not
    // stop a reading when the panel is switched on in library mode. This flag does.
    m_outlineLoaded = true; // nothing to read until the next content
    if (m_vellumViewController) {
        if (VellumView* view = m_vellumViewController->GetVellumView())
            view->fullScreenDisable();
        m_vellumViewController->clear();
    }
}

// ---- Paging and zooming

bool ViewerMode::validateToolbarItem(const QString& identifier) const
{
    // Without a built-in view the four commands are disabled; other identifiers, "Print" among
    // them, fall through to true.
    const VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr;
    if (identifier == "Next")
        return view && view->canGoToNextPage();
    if (identifier == "Previous")
        return view && view->canGoToPreviousPage();
    if (identifier == "ZoomIn")
        return view && view->canZoomIn();
    if (identifier == "ZoomOut")
        return view && view->canZoomOut();
    return true;
}

void ViewerMode::endDocumentCommand()
{
    // Runs even when there was no view to act on, so that a clicked item doesn't stay selected in
    // the toolbar.
    m_window.toolbar()->setSelectedItemIdentifier(QString());
    emit toolbarStateChanged();
}

void ViewerMode::goToNextPage()
{
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
        view->goToNextPage();
    endDocumentCommand();
}

void ViewerMode::goToPreviousPage()
{
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
        view->goToPreviousPage();
    endDocumentCommand();
}

void ViewerMode::zoomIn()
{
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
        view->zoomIn();
    endDocumentCommand();
}

void ViewerMode::zoomOut()
{
    if (VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr)
        view->zoomOut();
    endDocumentCommand();
}

// ---- Printing

void ViewerMode::printDocument()
{
    // A dialog still open blocks a second one. The QPointer turns null when the closed dialog
    // deletes itself, which makes printing possible again.
    if (!m_vellumViewController || m_printDialog)
        return;
    QPdfDocument* document = m_vellumViewController->document();
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() == 0)
        return;
    auto* dialog = new QPrintDialog(m_printer.get(), m_window.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal); // a sheet on the library window
    // Page numbers in the dialog count from 1, so a document of 12 pages offers 1 to 12. This is
    // why an empty document is turned away above.
    dialog->setMinMax(1, document->pageCount());
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage);
    connect(dialog, &QDialog::finished, this, &ViewerMode::didEndPrintSheet);
    m_printDialog = dialog;
    // open() returns at once; the answer arrives later in didEndPrintSheet, by which time the
    // dialog has put the chosen settings into m_printer.
    dialog->open();
}

void ViewerMode::didEndPrintSheet(int returnCode)
{
    if (returnCode != QDialog::Accepted || !m_vellumViewController)
        return;
    const VellumView* view = m_vellumViewController->GetVellumView();
    // This runs as a slot called by Qt, through which exceptions must not pass, so a failed print
    // is reported to the user here.
    try {
        DocumentPrinter::print(*m_vellumViewController->document(), *m_printer, view ? view->currentPage() : 0);
    } catch (...) {
        ErrorReport::Alert(std::current_exception(), std::nullopt, "VellumDesktop");
    }
}

// ---- Full screen

void ViewerMode::enableFullScreen()
{
    m_closeFullScreenView->show();
    m_closeFullScreenBtn->show();
    m_closeFullScreenView->raise();
    // isHidden() tells which display is in use, as opening a content hides the other one. The
    // check for full screen keeps a repeated command from entering it twice.
    if (!m_views.webview->isHidden() && !m_views.webview->isInFullScreenMode())
        m_views.webview->fullScreenEnable();
    VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr;
    if (view && !m_views.documentContainer->isHidden() && !view->isInFullScreenMode())
        view->fullScreenEnable();
}

void ViewerMode::disableFullScreen()
{
    m_views.webview->fullScreenDisable();
    setHiddenCloseFullScreenBtn();
}

void ViewerMode::toggleFullScreen()
{
    // The display in use is asked for its own state, so the key also works after full screen was
    // left in another way. The built-in view is taken out directly, as disableFullScreen() acts on
    // the web view only.
    if (!m_views.webview->isHidden() && m_views.webview->isInFullScreenMode()) {
        disableFullScreen();
        return;
    }
    VellumView* view = m_vellumViewController ? m_vellumViewController->GetVellumView() : nullptr;
    if (view && !m_views.documentContainer->isHidden() && view->isInFullScreenMode()) {
        view->fullScreenDisable();
        setHiddenCloseFullScreenBtn();
        return;
    }
    enableFullScreen();
}

void ViewerMode::setHiddenCloseFullScreenBtn()
{
    m_closeFullScreenBtn->hide();
    m_closeFullScreenView->hide();
}
