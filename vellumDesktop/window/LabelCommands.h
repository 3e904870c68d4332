#pragma once
#include <QPersistentModelIndex>
#include <QString>
#include <string>

class LabelMessageQueue;
class LibraryView;
class TreeNode;

// The commands that add, rename and delete labels (folders) of the library window. Each change
// is written to the label table at once and told to the web library through the message queue.
// Holds the edit state: the title from before a title edit and whether the edited label was
// just added. Main thread only; database failures are raised to the caller.
class LabelCommands final {
public:
    LabelCommands(LibraryView& view, LabelMessageQueue& messages);
    LabelCommands(const LabelCommands&) = delete;
    LabelCommands& operator=(const LabelCommands&) = delete;

    // Adds "Untitled" (or Untitled1, Untitled12, ... when taken) below the one selected label or
    // All contents and begins editing its title; the label is stored when the edit ends. With
    // none or several labels selected, or the trash box or Unlabeled selected, an alert tells why.
    void addFolderAction();
    // Begins editing the title of the one selected label (not a fixed one).
    void editFolderNameAction();
    // The end of a title edit; the edited label carries `typedTitle` from here on.
    // `editBeforeTitle` receives the title from before the edit. A title with "/", "%" or "'" is
    // refused with an alert (shown once the edit is over), an empty one or one that a sibling
    // already has silently; refused, the label gets its old title back and the answer is false.
    // The label is stored either way.
    bool CheckChangedLabelName(const QString& typedTitle, QString& editBeforeTitle);
    // An edit that closed without being committed (Escape): a just-added label is stored under
    // the title it has, so that no label lives in the tree only.
    void editEnded();
    // After confirmation, marks the selected label and those below it deleted, moves their
    // contents to the trash box and removes the label from the tree.
    void removeFolderAction();
    // Stores an added or retitled label (paths with or without the All-contents title), or, with
    // `deleteLabel`, marks the label at `oldPath` and those below it deleted.
    void UpdateLabelTable(const QString& oldPath, const QString& newPath, bool deleteLabel);

    const QString& editBeforeTitle() const { return m_editBeforeTitle; }
    bool isAddLabel() const { return m_isAddLabel; }

private:
    // The one selected node, nullptr when none or several are selected.
    TreeNode* singleSelectedNode() const;
    // The node whose title is being edited: the one selected when the edit began (the selection
    // may have moved on by the time the edit ends).
    TreeNode* editedNode() const;
    // Whether another label beside the node has the title.
    static bool isTakenBySibling(const TreeNode* node, const QString& title);
    // All contents, Unlabeled and the trash box: never renamed or deleted.
    bool isFixedNode(const TreeNode* node) const;
    void setTitle(TreeNode* node, const QString& title);
    void beginEditingSelectedRow();
    void storeNewLabel(const QString& name);
    void renameLabel(const std::string& oldName, const std::string& newName);
    void markDeleted(const std::string& name);

    LibraryView& m_view;
    LabelMessageQueue& m_messages;
    QString m_editBeforeTitle;
    bool m_isAddLabel = false;
    QPersistentModelIndex m_editedRow;
};
