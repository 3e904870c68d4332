#pragma once
#include <QModelIndex>
#include <memory>
#include <optional>
#include <string>

class LibraryView;
class QAction;
class QMenu;

// The trash box's command: the outline's context menu, which offers emptying the trash box on
// its row, and the emptying itself, which deletes the files of the contents in it (the database
// rows stay, so they can be downloaded again). Main thread only.
class TrashBox final {
public:
    explicit TrashBox(LibraryView& view);
    ~TrashBox();
    TrashBox(const TrashBox&) = delete;
    TrashBox& operator=(const TrashBox&) = delete;

    // The outline's context menu.
    QMenu* outlineMenu() const { return m_outlineMenu.get(); }
    // Fills the menu for the clicked row: the emptying item on the trash box, nothing elsewhere;
    // an invalid index (no row clicked) leaves it unchanged.
    void menuNeedsUpdate(QMenu* menu, const QModelIndex& clickedRow);
    // Asks (unless told not to ask again), then deletes the content and thumbnail files of the
    // contents in the trash box, takes them out of it and redraws the views.
    void clearGarbage();
    // Deletes a file of the contents folder named by the database: only a plain file name, never
    // a path that leads elsewhere; a symbolic link is removed, not followed. Failures are ignored.
    static void RemoveContentsFile(const std::string& folder, const std::optional<std::string>& fileName);

private:
    LibraryView& m_view;
    std::unique_ptr<QMenu> m_outlineMenu;
    std::unique_ptr<QAction> m_clearItem;
};
