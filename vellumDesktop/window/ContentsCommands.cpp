/*
 * Runs the user's actions on the contents selected in the window. The constructor builds one set
 * of actions that both menus share, and attach adds the same actions to a view so that their keys
 * work there. A command asks the window for the selected IDs when it runs, so no selection is
 * stored here. Commands that need titles or paths turn the IDs into SelectedFile entries with
 * filesOf, while moving to a label and restoring pass the IDs to the window and then have it
 * update its views. Opening a menu runs validate and closing it runs enableAll, so greying out
 * lasts only while a menu is shown.
 */
#include "window/ContentsCommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QUrl>
#include <filesystem>
#include <map>

#include "common/QNBundle.h"
#include "common/StringResource.h"
#include "database/VellumDBStartup.h"
#include "library/ContentsExport.h"
#include "library/ContentsFiler.h"
#include "library/ContentsReader.h"
#include "platform/TreeController.h"
#include "platform/TreeNode.h"
#include "platform/VellumAlertPanel.h"
#include "window/LabelManager.h"
#include "window/LabelNames.h"
#include "window/MoveToLabelDialog.h"
#include "window/MyWindowController.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// The panel is owned here, so it lives until runModal returns and is destroyed with this call.
void alert(const QString& text)
{
    std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
        QString::fromStdString(StringResource::getAppName()), text, 450, 150, localized("VLButtonOK")));
    panel->runModal();
}

// One selected content with what the commands need of it. A content without an info row keeps an
// empty title and author instead of being dropped.
struct SelectedFile {
    std::int32_t id = 0;
    QString title;
    std::string author;
    std::string path; // empty when the file is not here
};

// Gives one entry for each ID, in the order of the selection, by looking up the info row, the
// content row and then the file on disk. Entries without a file stay in the list so that the
// callers can report them.
std::vector<SelectedFile> filesOf(const QStringList& ids)
{
    std::vector<SelectedFile> files;
    ContentsReader reader;
    for (const QString& text : ids) {
        const std::int32_t id = text.toInt();
        const auto info = reader.infoOf(id);
        const auto content = reader.contentsOf(id);
        SelectedFile file{id, QString::fromStdString(info ? info->title.value_or("") : ""),
                          info ? info->author.value_or("") : "", ""};
        if (content) {
            const std::string path = ContentsReader::contentsFilePath(content->file_name);
            std::error_code error;
            // The error_code overload makes a path that cannot be examined count as missing
            // instead of raising. A directory of that name counts as missing too.
            if (!path.empty() && std::filesystem::is_regular_file(path, error))
                file.path = path;
        }
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace

// Creates the actions before addItems runs, because the action pointers are null until make has
// set them. The label submenu is a single object that appears in both menus.
ContentsCommands::ContentsCommands(MyWindowController& window)
    : m_window(window),
      m_menu(std::make_unique<QMenu>(localized("VLMenuContents"))),
      m_contextMenu(std::make_unique<QMenu>()),
      m_labelsMenu(std::make_unique<QMenu>(localized("VLCMMoveToLabel")))
{
    m_menu->setObjectName(QStringLiteral("ContentsMenu"));
    m_contextMenu->setObjectName(QStringLiteral("ContentsContextMenu"));
    // Builds one action from its text key, its keys and the member function it runs. The action is
    // a child of this object, and a trigger from a menu or a key goes through runCommand alike.
    const auto make = [this](const char* key, const QList<QKeySequence>& keys, void (ContentsCommands::*command)()) {
        auto* action = new QAction(localized(key), this);
        action->setShortcuts(keys);
        // The keys act in the content views only: the search field keeps Return and Ctrl+C.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this,
                [this, command] { MyWindowController::runCommand([this, command] { (this->*command)(); }); });
        return action;
    };
    // Qt tells the main Return key from the keypad's Enter, so both are listed.
    m_open = make("VLCMOpen", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &ContentsCommands::open);
    m_openWithDefault = make("VLCMOpenWithDefault", {QKeySequence(Qt::SHIFT | Qt::Key_Return)},
                             &ContentsCommands::openWithDefaultApplication);
    m_showInFolder =
        make("VLCMShowInFolder", {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)}, &ContentsCommands::showInFolder);
    m_moveToLabelDialog = make("VLCMMoveToLabelDialog", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
                               &ContentsCommands::moveToLabelWithDialog);
    m_moveToTrash = make("VLCMMoveToTrash", {QKeySequence(Qt::Key_Delete)}, &ContentsCommands::moveToTrash);
    m_restore = make("VLCMRestore", {QKeySequence(Qt::CTRL | Qt::Key_Backspace)}, &ContentsCommands::restore);
    m_export = make("VLCMExport", {QKeySequence(Qt::CTRL | Qt::Key_E)}, &ContentsCommands::exportSelection);
    m_copyTitle = make("VLCMCopyTitle", {QKeySequence(Qt::CTRL | Qt::Key_C)}, &ContentsCommands::copyTitle);
    m_labelsMenu->setObjectName(QStringLiteral("MoveToLabelMenu"));
    // The labels can change between two showings, so the submenu is filled again from the tree
    // each time it is about to show.
    connect(m_labelsMenu.get(), &QMenu::aboutToShow, this, [this] {
        m_labelsMenu->clear();
        // Clearing takes the entries out, but the submenus built for the last showing remain
        // children of this menu and would pile up. They are deleted later, from the event loop,
        // and not in the middle of this signal.
        for (QMenu* below : m_labelsMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            below->deleteLater();
        const auto& roots = m_window.treeController()->content();
        // The first root gets no entry of its own; its children become the top entries. An empty
        // tree leaves the submenu empty.
        if (!roots.empty())
            fillLabels(m_labelsMenu.get(), roots.front().get(), m_window.labelManager()->GetAllLabel());
    });
    addItems(m_menu.get());
    addItems(m_contextMenu.get());
    for (QMenu* menu : {m_menu.get(), m_contextMenu.get()}) {
        connect(menu, &QMenu::aboutToShow, this, &ContentsCommands::validate);
        // Closed menus leave every key working; each command checks what it applies to.
        connect(menu, &QMenu::aboutToHide, this, &ContentsCommands::enableAll);
    }
}

// Defined here because the header only declares QMenu, and destroying the unique_ptr members needs
// the complete type.
ContentsCommands::~ContentsCommands() = default;

// Both menus receive the same action objects, so one change of state in validate shows in both.
// Only the separators belong to each menu.
void ContentsCommands::addItems(QMenu* menu)
{
    menu->addAction(m_open);
    menu->addAction(m_openWithDefault);
    menu->addAction(m_showInFolder);
    menu->addSeparator();
    // Adding an existing menu does not pass on its ownership, so the label submenu can sit in two
    // menus and is still freed by this object.
    menu->addMenu(m_labelsMenu.get());
    menu->addAction(m_moveToLabelDialog);
    menu->addAction(m_moveToTrash);
    menu->addAction(m_restore);
    menu->addSeparator();
    menu->addAction(m_export);
    menu->addAction(m_copyTitle);
}

// The actions' shortcut context covers a widget and its children, so their keys do nothing until
// the actions are added to a view. Call this once for each view: a second call would add another
// menu key action and connect the context menu request twice.
void ContentsCommands::attach(QAbstractItemView* view)
{
    for (QAction* action : {m_open, m_openWithDefault, m_showInFolder, m_moveToLabelDialog, m_moveToTrash, m_restore,
                            m_export, m_copyTitle})
        view->addAction(action);
    auto* menuKey = new QAction(view);
    menuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Capturing the bare view pointer is sound because the action is the view's child, so this
    // connection ends when the view does.
    connect(menuKey, &QAction::triggered, this, [this, view] { popUp(view, std::nullopt); });
    view->addAction(menuKey);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { popUp(view, at); });
}

// Picks the given point, else the centre of the current item, else the centre of the viewport. The
// point is in viewport coordinates, which is also what the view's context menu request delivers.
void ContentsCommands::popUp(QAbstractItemView* view, std::optional<QPoint> viewportPoint)
{
    QPoint at = viewportPoint.value_or(view->viewport()->rect().center());
    if (!viewportPoint && view->currentIndex().isValid())
        at = view->visualRect(view->currentIndex()).center();
    // The call returns at once; the chosen command arrives later through its action's triggered
    // signal.
    m_contextMenu->popup(view->viewport()->mapToGlobal(at));
}

// Compares the whole list, so this holds only when the trash box is the one label shown. The trash
// box together with a second label gives false.
bool ContentsCommands::showsTrashBox() const
{
    return m_window.GetCurrentLabelID() == QStringList{LabelNames::trashBoxID()};
}

// Sets the items' state from the selection and the label shown at the moment a menu opens. Moving
// to the trash box and restoring take turns: one is hidden where the other is offered.
void ContentsCommands::validate()
{
    const bool selected = !m_window.selectedContentIds().isEmpty();
    const bool inTrash = showsTrashBox();
    for (QAction* action : {m_open, m_openWithDefault, m_showInFolder, m_moveToLabelDialog, m_export, m_copyTitle})
        action->setEnabled(selected);
    m_labelsMenu->setEnabled(selected);
    m_moveToTrash->setEnabled(selected && !inTrash);
    m_moveToTrash->setVisible(!inTrash);
    m_restore->setEnabled(selected && inTrash);
    m_restore->setVisible(inTrash);
}

// The selection can change after a menu closes without validate running again, so a state left
// over from the menu would soon be out of date.
void ContentsCommands::enableAll()
{
    for (QAction* action : {m_open, m_openWithDefault, m_showInFolder, m_moveToLabelDialog, m_moveToTrash, m_restore,
                            m_export, m_copyTitle})
        action->setEnabled(true);
    m_labelsMenu->setEnabled(true);
}

// Walks the tree below the node and calls itself for each label that has children. The stored
// paths are passed down so that the label list is read once for the whole tree.
void ContentsCommands::fillLabels(QMenu* menu, const TreeNode* node, const QStringList& storedPaths)
{
    for (const auto& child : node->children()) {
        const QString path = m_window.GetTotalPath(child.get());
        // Only a label with its own row, or Unlabeled, takes contents (as a drop does).
        const bool takes = storedPaths.contains(path) || child->nodeTitle() == LabelNames::unlabeled();
        QAction* item = nullptr;
        if (child->children().empty()) {
            item = menu->addAction(child->nodeTitle());
        } else {
            // An entry that opens a submenu cannot itself be picked as the target, so the label is
            // repeated as the first item inside. A label Novels with a child Crime becomes a
            // submenu Novels holding Novels, a separator and Crime.
            QMenu* below = menu->addMenu(child->nodeTitle());
            item = below->addAction(child->nodeTitle());
            below->addSeparator();
            fillLabels(below, child.get(), storedPaths);
        }
        // A label that takes no contents stays visible but greyed out, which keeps the labels
        // below it reachable.
        item->setEnabled(takes);
        // The path is captured by value, so the handler does not depend on the tree node still
        // existing when the item is picked.
        connect(item, &QAction::triggered, this,
                [this, path] { MyWindowController::runCommand([this, path] { moveToLabel(path); }); });
    }
}

void ContentsCommands::open()
{
    m_window.openSelection();
}

// Files that are not here are skipped and reported by one alert after the loop, however many there
// are.
void ContentsCommands::openWithDefaultApplication()
{
    const std::vector<SelectedFile> files = filesOf(m_window.selectedContentIds());
    bool missing = false;
    for (const SelectedFile& file : files) {
        if (file.path.empty()) {
            missing = true;
            continue;
        }
        // True means that the request was passed to the desktop, not that the application managed
        // to show the file. A refused request is not recorded as an opening.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.path))))
            m_window.RecordContentsOpened(file.id);
    }
    if (missing)
        alert(localized("VLErrFileNotHere"));
}

// Asks the file manager over D-Bus to select the file, and opens the plain folder instead when
// there is no session bus or the call ends in an error. Only the first selected content counts,
// even when later ones have a file.
void ContentsCommands::showInFolder()
{
    const std::vector<SelectedFile> files = filesOf(m_window.selectedContentIds());
    if (files.empty())
        return;
    if (files.front().path.empty()) {
        alert(localized("VLErrFileNotHere"));
        return;
    }
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(files.front().path));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects a list of URIs and a startup ID, in this order and with these types; the
    // ID is left empty.
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // Without a file manager that answers, the folder opens in whatever the desktop has.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    // The reply is handled from the event loop, so the window stays responsive, and a call without
    // a reply ends as an error after 5000 ms. The folder is captured by value because this
    // function has returned by then.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError())
            QDesktopServices::openUrl(folder);
        // The watcher serves one reply; as a child of this object it would otherwise stay until
        // the end.
        finished->deleteLater();
    });
}

// Takes the whole path with the all-contents label in front, not the short form the dialog lists.
void ContentsCommands::moveToLabel(const QString& labelPath)
{
    const QStringList ids = m_window.selectedContentIds();
    if (ids.isEmpty())
        return;
    m_window.UpdateContentsTagTable(labelPath, ids);
    // The views are updated after the tags are written, so that they show the new filing.
    m_window.UpdateAllView();
}

void ContentsCommands::moveToLabelWithDialog()
{
    if (m_window.selectedContentIds().isEmpty())
        return;
    // The labels that take contents: Unlabeled, then those with a row of their own, A to Z.
    const QString prefix = LabelNames::allContents() + "/";
    // The common prefix is cut off for display and put back after the choice. With an all-contents
    // label named All, the stored All/Novels/Crime is listed as Novels/Crime. The entry All itself
    // has no slash after it and is left out.
    QStringList paths;
    for (const QString& stored : m_window.labelManager()->GetAllLabel())
        if (stored.startsWith(prefix))
            paths << stored.mid(prefix.size());
    paths.sort(Qt::CaseInsensitive);
    // Added after the sort, so it stays on top whatever its localized name is.
    paths.prepend(LabelNames::unlabeled());
    MoveToLabelDialog dialog(paths, m_window.window());
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPath().isEmpty())
        return;
    // The selection is read again in there, after the dialog has closed.
    moveToLabel(prefix + dialog.chosenPath());
}

void ContentsCommands::moveToTrash()
{
    m_window.moveSelectionToTrash();
}

void ContentsCommands::restore()
{
    // The key can reach this command under other labels as well, where there is nothing to take
    // out of the trash box.
    if (!showsTrashBox())
        return;
    const QStringList ids = m_window.selectedContentIds();
    if (ids.isEmpty())
        return;
    // Each content goes back where its tag points, as a drag from the trash box onto that label.
    std::vector<std::int32_t> rows;
    for (const QString& id : ids)
        rows.push_back(id.toInt());
    const QStringList stored = m_window.labelManager()->GetAllLabel();
    // Collects the IDs by target path, so that each path is written once. Contents without a label
    // and contents whose label is gone both end up under Unlabeled and are merged into one call.
    std::map<QString, QStringList> byPath;
    for (const auto& [name, contents] : VellumLibrary::RestoreTargets(VellumDBStartup::DefaultPaths().library, rows)) {
        QString path = LabelNames::unlabeled();
        if (name) {
            const QString candidate = LabelNames::allContents() + "/" + QString::fromStdString(*name);
            // A label that no longer has a row cannot take contents, so the path stays Unlabeled.
            if (stored.contains(candidate))
                path = candidate;
        }
        for (std::int32_t id : contents)
            byPath[path] << QString::number(id);
    }
    for (const auto& [path, contents] : byPath)
        m_window.UpdateContentsTagTable(path, contents);
    m_window.UpdateAllView();
}

void ContentsCommands::exportSelection()
{
    if (m_window.selectedContentIds().isEmpty())
        return;
    QFileDialog dialog(m_window.window(), localized("VLMsgExportFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName(QStringLiteral("ExportFolderDialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().first());
}

// Copies the files one after the other and gathers the failures with their reasons, which are
// shown together in one alert at the end.
void ContentsCommands::exportTo(const QString& folder)
{
    QStringList failed;
    for (const SelectedFile& file : filesOf(m_window.selectedContentIds())) {
        if (file.path.empty()) {
            failed << file.title + " (" + localized("VLErrFileNotHere") + ")";
            continue;
        }
        // The try sits inside the loop so that a failed copy does not stop the remaining ones.
        // Only file system errors are handled this way; another exception leaves the loop.
        try {
            VellumLibrary::CopyWithoutOverwriting(file.path, folder.toStdString(),
                                                  VellumLibrary::ExportFileName(file.author, file.title.toStdString()));
        } catch (const std::filesystem::filesystem_error& error) {
            // The system's message is in the locale's encoding, not necessarily UTF-8.
            failed << file.title + " (" + QString::fromLocal8Bit(error.code().message()) + ")";
        }
    }
    if (!failed.isEmpty())
        alert(localized("VLErrExportFailed") + "\n" + failed.join('\n'));
}

// Titles are copied even when the file is missing, and a content without an info row gives an
// empty line. With nothing selected the clipboard keeps what it had.
void ContentsCommands::copyTitle()
{
    QStringList titles;
    for (const SelectedFile& file : filesOf(m_window.selectedContentIds()))
        titles << file.title;
    if (!titles.isEmpty())
        QGuiApplication::clipboard()->setText(titles.join('\n'));
}
