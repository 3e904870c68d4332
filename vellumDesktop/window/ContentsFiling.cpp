/*
 * Handles the outline's drag events and files the dropped contents. On a drop the event filter
 * finds the node under the pointer, and acceptDrop takes the node's path and the IDs in the drag
 * data. UpdateContentsTagTable picks the kind of target, files the rows in the library and posts
 * resulting assignments to the message queue. The views are updated last, after the filing.
 */
#include "window/ContentsFiling.h"

#include <QDropEvent>
#include <QTreeView>

#include "window/ContentsDragData.h"
#include "library/LabelMessageQueue.h"
#include "window/LabelNames.h"
#include "window/LibraryView.h"
#include "window/MyWindowController.h"
#include "platform/TreeController.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDBStartup.h"
#include "library/ContentsFiler.h"

namespace {

// The row IDs of the dragged texts; anything but a positive decimal number is left out.
std::vector<std::int32_t> rowIds(const QStringList& texts)
{
    std::vector<std::int32_t> ids;
    for (const QString& text : texts) {
        bool ok = false;
        // toInt also reports failure for a number beyond the range of int, so such a text is left
        // out.
        const int id = text.toInt(&ok);
        if (ok && id > 0)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

ContentsFiling::ContentsFiling(LibraryView& view, LabelMessageQueue& messages) : m_view(view), m_messages(messages)
{ }

Qt::DropAction ContentsFiling::validateDrop(const QMimeData*, const TreeNode*) const
{
    return Qt::CopyAction;
}

bool ContentsFiling::acceptDrop(const QMimeData* data, const TreeNode* item)
{
    const std::optional<QString> target = item ? std::optional(m_view.GetTotalPath(item)) : std::nullopt;
    UpdateContentsTagTable(target, ContentsDragData::ids(data));
    m_view.UpdateAllView();
    return true;
}

void ContentsFiling::UpdateContentsTagTable(const std::optional<QString>& labelPath, const QStringList& contentIds)
{
    // A drop on empty space has no path and ends here, as does one on All contents, before the
    // database is touched.
    if (!labelPath || labelPath->isEmpty() || *labelPath == LabelNames::allContents())
        return;
    // The trash box's own path has no All-contents title in front; a user label of the same
    // title lies below All contents.
    using Kind = VellumLibrary::FilingTarget::Kind;
    const QString name = LabelNames::withoutAllContents(*labelPath);
    VellumLibrary::FilingTarget target{Kind::Label, name.toStdString()};
    if (*labelPath == LabelNames::trashBox())
        target.kind = Kind::TrashBox;
    else if (name == LabelNames::unlabeled())
        target.kind = Kind::Unlabeled;
    const VellumLibrary::FilingResult result = VellumLibrary::FileContents(
        VellumDBStartup::DefaultPaths().library, target, rowIds(contentIds), LabelNames::trashBox().toStdString());
    // The lambda holds its own copy of the assignments, because `result` is gone once this method
    // returns.
    if (!result.assignments.empty())
        m_messages.post("UpdateContentsLabel", [assignments = result.assignments] {
            return VLServerConnectionWrapper::UpdateContentsLabel(assignments);
        });
}

bool ContentsFiling::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QTreeView* outline = m_view.outlineView();
        const TreeNode* item = m_view.treeController()->nodeForIndex(outline->indexAt(drag->position().toPoint()));
        drag->setDropAction(validateDrop(drag->mimeData(), item));
        drag->accept();
        // Returning true keeps the event from the tree view, whose own drag handling could refuse
        // the position.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const TreeNode* item =
            m_view.treeController()->nodeForIndex(m_view.outlineView()->indexAt(drop->position().toPoint()));
        MyWindowController::runCommand([&] { acceptDrop(drop->mimeData(), item); });
        // A copy tells the drag source to keep its data; a move would ask it to remove the rows.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
