/*
 * Fills the outline's context menu for the trash box and empties the box. The menu's one item runs
 * clearGarbage through MyWindowController::runCommand, which shows an error instead of passing it
 * to the event loop. Emptying asks the user when the settings call for it, clears the recycle
 * flags and the trash label in one transaction while collecting file names, then removes those
 * files and has the view redraw. The content rows themselves stay in the database.
 */
#include "window/TrashBox.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "platform/AutoSaveAlertDlgController.h"
#include "window/LabelNames.h"
#include "window/LibraryView.h"
#include "window/MyWindowController.h"
#include "common/QNBundle.h"
#include "platform/TreeController.h"
#include "common/VellumConfigFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsTag.h"
#include "common/VellumUtilPath.h"

namespace fs = std::filesystem;

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

TrashBox::TrashBox(LibraryView& view) : m_view(view), m_outlineMenu(std::make_unique<QMenu>())
{ }

TrashBox::~TrashBox() = default;

void TrashBox::menuNeedsUpdate(QMenu* menu, const QModelIndex& clickedRow)
{
    // A click outside the rows leaves the menu's actions as they were.
    if (!clickedRow.isValid())
        return;
    const TreeNode* node = m_view.treeController()->nodeForIndex(clickedRow);
    // The trash box is the root of that title; a label below may carry the same title.
    const bool onTrashBox = node && !node->parentNode() && node->nodeTitle() == LabelNames::trashBox();
    // Removing detaches an action without deleting it, so m_clearItem can be added again at the
    // next opening.
    for (QAction* action : menu->actions())
        menu->removeAction(action);
    if (!onTrashBox || menu != m_outlineMenu.get())
        return;
    if (!m_clearItem) {
        m_clearItem = std::make_unique<QAction>(localized("VLCMClearTrashbox"));
        QObject::connect(m_clearItem.get(), &QAction::triggered, m_clearItem.get(),
                         [this] { MyWindowController::runCommand([this] { clearGarbage(); }); });
    }
    m_clearItem->setEnabled(true);
    menu->addAction(m_clearItem.get());
}

void TrashBox::clearGarbage()
{
    const std::string path = VellumDBStartup::DefaultPaths().library;
    VellumDB_Contents contents(path);
    contents.OpenContents_DB();
    std::vector<VellumDB_contentstable> rows;
    contents.GetAllData(rows);

    const bool anyInTrash = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.recycle == 1; });
    const VellumConfigFile config;
    // A missing setting counts as "1", so the question comes up until the user turns it off; with
    // no row at recycle 1 it is skipped, but the steps below still run.
    if (anyInTrash && config.GetConfigInfo("msgflag_emptybin").value_or("1") == "1") {
        AutoSaveAlertDlgController question;
        question.setMessage(localized("VLMsgClearTrashbox"));
        // An answer other than 0 leaves the library untouched, and a ticked "not show again" is
        // then not stored.
        if (question.runModal() != 0)
            return;
        if (question.notShowAgain())
            config.SetConfigInfo("msgflag_emptybin", "0");
    }

    // The rows change in one transaction; the files go only once it has committed, so a failure
    // never leaves a content shown whose file is gone.
    const std::string folder = *VellumUtil::GetDirPath(VellumUtil::ContentsDir);
    std::vector<std::optional<std::string>> files;
    {
        VellumDBTransaction transaction(path);
        VellumDB_Contents emptied(transaction);
        VellumDB_ContentsInfo info(transaction);
        // Read again under the write lock: the question above may have been open a while.
        std::vector<VellumDB_contentstable> current;
        emptied.GetAllData(current);
        for (auto& row : current) {
            if (row.recycle == 0)
                continue;
            files.push_back(row.file_name);
            // The row is kept: recycle 1 becomes 0, and up to two file names per content are
            // queued for removal.
            row.recycle = 0;
            emptied.UpdateData(row);
            emptied.UpdateLastModify(std::to_string(row.id));
            if (const auto description = info.SelectDataByColumn("id", std::to_string(row.id)))
                files.push_back(description->thumb_filename);
        }
        VellumDB_ContentsTag tags(transaction);
        tags.DeleteData("label_id", VellumDBStartup::kTrashLabelId);
        transaction.Commit();
    }
    for (const auto& file : files)
        RemoveContentsFile(folder, file);
    m_view.UpdateAllView();
}

void TrashBox::RemoveContentsFile(const std::string& folder, const std::optional<std::string>& fileName)
{
    // The names come from the database, which synchronisation fills from servers.
    if (!fileName || !VellumUtil::IsPlainFileName(*fileName))
        return;
    const fs::path file = fs::path(folder) / *fileName;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is missing is still removed;
    // a directory or a missing file is passed over.
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !(fs::is_regular_file(status) || fs::is_symlink(status)))
        return;
    // A failure lands in error and is not raised, so the caller's loop goes on to the remaining
    // files.
    fs::remove(file, error); // removes a link itself, never its target
}
