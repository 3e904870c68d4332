#pragma once

class QLineEdit;
class QMainWindow;
class QMenu;
class QString;
class Toolbar;

// The library window as viewer mode sees it: the main window and its toolbar, the display
// chosen for contents, and whether a content is shown.
class ViewerWindow {
public:
    virtual ~ViewerWindow() = default;

    virtual QMainWindow* window() const = 0;
    virtual Toolbar* toolbar() const = 0;
    // The toolbar's search field, which finds in the document while the built-in display shows one.
    virtual QLineEdit* toolbarSearchField() const = 0;
    // The View menu, where the viewer adds its own items.
    virtual QMenu* viewMenu() const = 0;
    // Sets the image (when the file yields one) and the tooltip of the toolbar's item.
    virtual void SetToolbarItemImage(const QString& identifier, const QString& imagePath, const QString& toolTip) = 0;
    // Puts the toolbar's items of library mode (true) or of viewer mode in place.
    virtual void InitToolbarItem(bool libraryMode) = 0;
    // Whether the window shows a content (viewer mode) rather than the library.
    virtual bool isViewerMode() const = 0;
    // The content-display menu's choice for the next opening: MenuTag::kBuiltInDisplay or MenuTag::kWebDisplay.
    virtual int currentContentviewMenuItemTag() const = 0;
    virtual void disableFullScreen() = 0;
};
