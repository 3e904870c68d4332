#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPrintDialog>
#include <QString>
#include <memory>

#include "viewer/PageNumberField.h"

class DocumentFind;
class FullScreenView;
class MyVellumViewController;
class QAction;
class QPrinter;
class OutlinePanel;
class QPushButton;
class QSplitter;
class QWidget;
class ToolbarItem;
class ViewerWindow;
class SpreadMenu;
class ZoomMenu;

// The library window's viewer mode: opening a content in the web display or the built-in
// display, the toolbar of that mode, paging, zooming, printing and full screen. The window
// controller owns it and forwards its commands to it. Main thread only.
class ViewerMode final : public QObject {
    Q_OBJECT
public:
    struct Views {
        FullScreenView* webview = nullptr; // the web display
        QWidget* documentContainer = nullptr; // holds the built-in display
        QList<QWidget*> library; // split view, slider and folder buttons
    };

    // Puts the full-screen overlay with its close button into the web view.
    ViewerMode(ViewerWindow& window, Views views);
    ~ViewerMode() override;
    ViewerMode(const ViewerMode&) = delete;
    ViewerMode& operator=(const ViewerMode&) = delete;

    // Shows the content file in the display chosen in the content-display menu. Raises
    // QNException "VLMsgNonSupportedContents" for a type other than 1, 2 or 10, leaving the
    // window in library mode.
    void OpenPDFContents(const QString& downloadId, const QString& filePath, const QString& fileType);
    // On the way back to library mode: the page read is kept, the page indicator leaves the
    // toolbar and neither display keeps showing the content.
    void emptyDisplays();
    // Keeps the page shown of the content open, and the built-in display's zoom and spread, for
    // its next opening (see ReadingPositions).
    // Called when another content opens, when viewer mode ends and when the window closes.
    void rememberReadingPosition();
    // The toolbar item this mode makes itself (the page indicator), nullptr for other identifiers.
    ToolbarItem* makeToolbarItem(const QString& identifier);

    // Toolbar enabling: "Next", "Previous", "ZoomIn" and "ZoomOut" follow the built-in
    // display; every other item is enabled.
    bool validateToolbarItem(const QString& identifier) const;

    void goToNextPage();
    void goToPreviousPage();
    void zoomIn();
    void zoomOut();
    // Opens the print dialog as a sheet on the window; nothing without a document.
    void printDocument();
    // The end of the print dialog: QDialog::Accepted prints with the settings chosen in it,
    // anything else prints nothing.
    void didEndPrintSheet(int returnCode);
    void enableFullScreen();
    void disableFullScreen();
    // F11: leaves full screen when the display shown is in it, else enters it as the toolbar does.
    void toggleFullScreen();
    void setHiddenCloseFullScreenBtn();

    MyVellumViewController* vellumViewController() const { return m_vellumViewController.get(); }
    QPrinter* printer() const { return m_printer.get(); }
    QPrintDialog* printDialog() const { return m_printDialog; }
    QWidget* closeFullScreenView() const { return m_closeFullScreenView; }
    QPushButton* closeFullScreenBtn() const { return m_closeFullScreenBtn; }
    PageNumberField* pageNumberField() const { return m_pageNumberField; }
    QAction* printShortcut() const { return m_printShortcut; }
    QAction* fullScreenShortcut() const { return m_fullScreenShortcut; }
    ZoomMenu* zoomMenu() const { return m_zoomMenu; }
    // The View menu's items that lay pages side by side (kept per content).
    SpreadMenu* spreadMenu() const { return m_spreadMenu; }
    // The outline panel beside the built-in display, and the View menu's item (F9) that shows it.
    OutlinePanel* outlinePanel() const { return m_outlinePanel; }
    QAction* outlineItem() const { return m_outlineItem; }
    // The View menu's item that turns night mode on and off (a setting).
    QAction* nightModeItem() const { return m_nightModeItem; }
    // Find in the document, through the toolbar's search field while the built-in display shows one.
    DocumentFind* documentFind() const { return m_find; }
    bool findsInDocument() const;

    // Toolbar identifiers of the built-in display's items, in their order from position 6.
    static const QStringList& documentItemIdentifiers();
    // The page indicator with its go-to-page field, after the built-in display's items.
    static const QString kPageNumberItem;

signals:
    // A new document view controller was made.
    void vellumViewControllerChanged();
    // What the toolbar items can do may have changed (page, zoom, document).
    void toolbarStateChanged();

private:
    void enterToolbar();
    void removeDocumentItems();
    void openInBuiltInDisplay(const QString& downloadId, const QString& filePath, int type);
    void showLibraryViews();
    // Clears the toolbar's selected item after a page or zoom command, and revalidates.
    void endDocumentCommand();
    void restoreReadingPosition(const QString& downloadId);
    void updatePageNumberField();
    void goToPage(int page);
    void setUpShortcuts();
    void setUpOutline();
    void showOutline(bool shown);
    // Reads the open content's outline into the panel once, when the panel is shown.
    void loadOutline();
    // Every item of the viewer's toolbar has an accessible name and a tooltip.
    void nameToolbarItems();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ViewerWindow& m_window;
    Views m_views;
    QWidget* m_closeFullScreenView = nullptr;
    QPushButton* m_closeFullScreenBtn = nullptr;
    std::unique_ptr<MyVellumViewController> m_vellumViewController;
    std::unique_ptr<QPrinter> m_printer; // the shared print settings, kept from one print to the next
    QPointer<QPrintDialog> m_printDialog;
    QPointer<PageNumberField> m_pageNumberField; // owned by its toolbar item
    QAction* m_printShortcut = nullptr;
    QAction* m_fullScreenShortcut = nullptr;
    ZoomMenu* m_zoomMenu = nullptr;
    SpreadMenu* m_spreadMenu = nullptr;
    QSplitter* m_documentSplitter = nullptr; // the outline panel, then the document view
    OutlinePanel* m_outlinePanel = nullptr;
    QAction* m_outlineItem = nullptr;
    bool m_outlineLoaded = false;
    DocumentFind* m_find = nullptr;
    QAction* m_nightModeItem = nullptr;
    // The content open (its download ID) and the display it is shown in.
    QString m_openDownloadId;
    bool m_openInBuiltInDisplay = false;
};
