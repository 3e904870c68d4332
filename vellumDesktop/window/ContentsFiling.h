#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class LabelMessageQueue;
class LibraryView;
class QMimeData;
class TreeNode;

// Files contents under a label when they are dropped on the label outline: on a label (one tag
// per content), on Unlabeled (no tag, out of the trash box), on the trash box (into it, the tag
// kept) or on All contents (no change). Written to the database at once; the new assignments
// are told to the web library through the message queue. Main thread only.
class ContentsFiling final : public QObject {
    Q_OBJECT
public:
    ContentsFiling(LibraryView& view, LabelMessageQueue& messages);

    // Every position on the outline takes a drop, as a copy.
    Qt::DropAction validateDrop(const QMimeData* data, const TreeNode* proposedItem) const;
    // Files the dragged contents under `item` (nothing without one) and redraws the views.
    bool acceptDrop(const QMimeData* data, const TreeNode* item);
    // Files the contents (IDs as decimal texts) under the label path, which may begin with the
    // All-contents title. Unknown IDs are skipped.
    void UpdateContentsTagTable(const std::optional<QString>& labelPath, const QStringList& contentIds);

    // Takes the drag events of the outline's viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LibraryView& m_view;
    LabelMessageQueue& m_messages;
};
