#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/TreeController.h"
#include "database/VellumDB_salestable.h"

class QTreeView;
class TreeNode;

// Builds the label tree from the library database's label table and finds labels in it by
// path. The tree has two roots: All contents [0] with Unlabeled [0, 0] and the labels below it,
// and the trash box [1]. A label path is the titles from the root down joined by "/". The
// manager owns neither the view nor the tree controller. Main thread only.
class LabelManager final {
public:
    using IndexPath = TreeController::IndexPath;

    enum SearchLevel { Siblings = 1, Children = 3 };

    // `outline` may be null (no view to collapse).
    LabelManager(QTreeView* outline, TreeController* tree);

    void SetNodeIcon(const QIcon& icon) { m_folderIcon = icon; }
    // Creates the fixed nodes, selects [0]; hands back the Unlabeled path, returns [0].
    IndexPath SetRootFolder(IndexPath& unlabeledPath);
    // The label paths of the label table in table order: not deleted, not the trash label, each
    // behind the All-contents title.
    QStringList GetAllLabel() const;
    // Builds the tree: the fixed nodes, then one node per path component not yet present.
    // Selects the last label built, or Unlabeled when there is none.
    void AddEntries(const QStringList& labelPaths);
    // Rebuilds the tree from the label table.
    void UpdateLabel();

    // The index path of the deepest node found along the label path (with or without the
    // All-contents title): a full match has one index more than the stored name has components.
    // The All-contents title gives [0], the trash box title [1].
    IndexPath GetIndexPathFromSpecifledLabel(const QString& labelPath);
    void SetSelectedIndexPath(const IndexPath& path);
    void SetSelectedIndexPathInUnlabeled();

    // 1 when no other label at that level of the selection has the title, else 0 (also when the
    // level cannot be checked).
    int CheckLabelNameAtSelectedLevel(const QString& title, int level) const;
    // Adds a label node as the last child of the selected node and selects it; with no
    // selection selects [0] (or, in an empty tree, adds the node as root [0]).
    void AddFolder(const QString& title);

    const IndexPath& cursor() const { return m_cursor; }
    const IndexPath& unlabeledPath() const { return m_unlabeledPath; }

    // Position of the child with exactly that title among `nodes`, -1 when none.
    static int isExistNodeEx(const QString& title, const std::vector<TreeNode*>& nodes);

    // The content's sales rows in link-table order (see SalesSites::ofContent).
    static std::vector<VellumDB_salestable> GetAllSalesInfo(const QString& contentId);

private:
    std::vector<TreeNode*> selectedObjects() const { return m_tree->selectedObjects(); }
    static std::vector<TreeNode*> childrenOf(const TreeNode* node);

    QTreeView* m_outline;
    TreeController* m_tree;
    IndexPath m_cursor{0};
    QIcon m_folderIcon;
    IndexPath m_unlabeledPath;
};
