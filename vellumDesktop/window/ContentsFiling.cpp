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
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"

namespace {

// The row IDs of the dragged texts; anything but a positive decimal number is left out.
std::vector<std::int32_t> rowIds(const QStringList& texts)
{
    std::vector<std::int32_t> ids;
    for (const QString& text : texts) {
        bool ok = false;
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
    if (!labelPath || labelPath->isEmpty() || *labelPath == LabelNames::allContents())
        return;
    // The trash box's own path has no All-contents title in front; a user label of the same
    // title lies below All contents.
    const bool toTrashBox = *labelPath == LabelNames::trashBox();
    const QString name = LabelNames::withoutAllContents(*labelPath);
    const std::vector<std::int32_t> ids = rowIds(contentIds);

    // Every moved content or none: the rows change in one transaction.
    VellumDBTransaction transaction(VellumDBStartup::DefaultPaths().library);
    VellumDB_Contents contents(transaction);
    contents.OpenContents_DB();
    VellumDB_ContentsTag tags(transaction);
    tags.OpenContents_DB();
    std::vector<VLEntityContentsLabel> assignments;

    if (!toTrashBox && name == LabelNames::unlabeled()) {
        for (std::int32_t id : ids) {
            auto content = contents.SelectDataFromID(id);
            if (!content)
                continue;
            if (tags.SelectDataByColumn("id", std::to_string(id))) {
                tags.DeleteData("id", std::to_string(id));
                assignments.push_back({"0", content->download_id.value_or("")});
            }
            content->recycle = 0;
            contents.UpdateData(*content);
        }
    } else {
        VellumDB_Label labels(transaction);
        labels.OpenContents_DB();
        const std::string trashName = LabelNames::trashBox().toStdString();
        auto trash = labels.SelectDataByColumn("label_id", VellumDBStartup::kTrashLabelId);
        if (trash && trash->name != trashName) {
            trash->name = trashName;
            trash->last_modify = VellumDB::CurrentUTCTime();
            labels.UpdateData(*trash);
        }
        std::optional<VellumDB_labeltable> label;
        if (toTrashBox) {
            label = trash;
        } else {
            std::vector<VellumDB_labeltable> rows;
            labels.SelectDataArrayByColumn(rows, "name", name.toStdString());
            for (const auto& row : rows) {
                // A deleted label keeps its name; the trash box's row is reached only above.
                if (row.delete_flag == 0 &&
                    row.label_id != std::optional<std::string>(VellumDBStartup::kTrashLabelId)) {
                    label = row;
                    break;
                }
            }
        }
        if (label) {
            const std::string labelId = label->label_id.value_or("");
            for (std::int32_t id : ids) {
                auto content = contents.SelectDataFromID(id);
                if (!content)
                    continue;
                if (toTrashBox) {
                    content->recycle = 1; // the label stays, for a content taken out again
                    contents.UpdateData(*content);
                    continue;
                }
                if (tags.SelectDataByColumn("id", std::to_string(id)))
                    tags.UpdateData({id, labelId});
                else
                    tags.InsertData({id, labelId});
                content->recycle = 0;
                contents.UpdateData(*content);
                assignments.push_back({labelId, content->download_id.value_or("")});
            }
        }
    }
    for (std::int32_t id : ids)
        contents.UpdateLastModify(std::to_string(id));
    transaction.Commit();
    if (!assignments.empty())
        m_messages.post("UpdateContentsLabel",
                        [assignments] { return VLServerConnectionWrapper::UpdateContentsLabel(assignments); });
}

bool ContentsFiling::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QTreeView* outline = m_view.outlineView();
        const TreeNode* item = m_view.treeController()->nodeForIndex(outline->indexAt(drag->position().toPoint()));
        drag->setDropAction(validateDrop(drag->mimeData(), item));
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const TreeNode* item =
            m_view.treeController()->nodeForIndex(m_view.outlineView()->indexAt(drop->position().toPoint()));
        MyWindowController::runCommand([&] { acceptDrop(drop->mimeData(), item); });
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
