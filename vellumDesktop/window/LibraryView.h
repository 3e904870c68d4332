#pragma once
#include <QString>

class LabelManager;
class QTreeView;
class TreeController;
class TreeNode;

// The library window as its label, filing and trash commands see it: the label outline with
// its tree, and the redraw of the views once a command has changed the library.
class LibraryView {
public:
    virtual ~LibraryView() = default;

    // Redraws the current content view for the selected label.
    virtual void UpdateAllView() = 0;
    // The label path of a node: its title and its ancestors' joined by "/", outermost first.
    virtual QString GetTotalPath(const TreeNode* node) const = 0;
    virtual QTreeView* outlineView() const = 0;
    virtual TreeController* treeController() const = 0;
    virtual LabelManager* labelManager() const = 0;
};
