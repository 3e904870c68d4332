#pragma once
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class MyWindowController;
class QAbstractItemView;
class QAction;
class QMenu;
class TreeNode;

// The commands on the selected contents of the grid or the list: open, open with the desktop's
// default application, show in the file manager, move to a label, move to the trash box or
// restore from it, export copies, copy the titles. The menu bar's Contents menu and the views'
// context menu (right click, the Menu key, Shift+F10) hold the same items. Filing goes through
// the window's UpdateContentsTagTable, the code a drop on the outline runs. Main thread only.
class ContentsCommands final : public QObject {
    Q_OBJECT
public:
    explicit ContentsCommands(MyWindowController& window);
    ~ContentsCommands() override;

    QMenu* menu() const { return m_menu.get(); }
    QMenu* contextMenu() const { return m_contextMenu.get(); }
    // The label tree of "Move to Label", filled each time it is shown.
    QMenu* labelsMenu() const { return m_labelsMenu.get(); }

    // Gives the view the commands' keys and the context menu.
    void attach(QAbstractItemView* view);
    // Shows the context menu at a point of the view's viewport, or beside its current item.
    void popUp(QAbstractItemView* view, std::optional<QPoint> viewportPoint);

    void open();
    // Each selected file through the desktop (xdg-open); its opening is recorded as in the viewer.
    void openWithDefaultApplication();
    // The first selected file in the file manager (org.freedesktop.FileManager1), else its folder.
    void showInFolder();
    // Files the selection under the label path (as a drop on that label does).
    void moveToLabel(const QString& labelPath);
    // Asks for the label in a dialog with a filter field, then files the selection there.
    void moveToLabelWithDialog();
    void moveToTrash();
    // Takes the selection out of the trash box back under its label (Unlabeled without one).
    void restore();
    // Asks for a folder, then exports into it.
    void exportSelection();
    // Copies each selected file into the folder as "Author - Title.pdf", never overwriting.
    void exportTo(const QString& folder);
    // The selected titles, one a line, on the clipboard.
    void copyTitle();

private:
    void addItems(QMenu* menu);
    // Enables the items that apply to the selection and the label shown.
    void validate();
    void enableAll();
    void fillLabels(QMenu* menu, const TreeNode* node, const QStringList& storedPaths);
    bool showsTrashBox() const;

    MyWindowController& m_window;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_contextMenu;
    std::unique_ptr<QMenu> m_labelsMenu;
    QAction* m_open = nullptr;
    QAction* m_openWithDefault = nullptr;
    QAction* m_showInFolder = nullptr;
    QAction* m_moveToLabelDialog = nullptr;
    QAction* m_moveToTrash = nullptr;
    QAction* m_restore = nullptr;
    QAction* m_export = nullptr;
    QAction* m_copyTitle = nullptr;
};
