/*
 * Gives a view its keys by adding one QAction per command, so no key event handler is needed. Both
 * install functions go through addKey(); the row keys bring their own command, which moves the
 * table's current row.
 */
#include "window/ContentsViewKeys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QTableView>
#include <algorithm>

namespace {

void addKey(QAbstractItemView* view, const QList<QKeySequence>& keys, const std::function<void()>& command)
{
    if (!command)
        return; // the key is left to another command
    // The view is the action's parent, so the action and its connection end with it.
    auto* action = new QAction(view);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, view, command);
    view->addAction(action);
}

} // namespace

void ContentsViewKeys::install(QAbstractItemView* view, const Commands& commands)
{
    addKey(view, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, commands.open);
    addKey(view, {QKeySequence(Qt::Key_Delete)}, commands.moveToTrash);
    addKey(view, {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, commands.emptyTrash);
}

void ContentsViewKeys::installRowKeys(QTableView* table)
{
    const auto goToRow = [table](bool last) {
        const QAbstractItemModel* model = table->model();
        if (!model || model->rowCount() == 0)
            return;
        // With no current cell the column is -1, which becomes 0. In a table of 10 rows, End goes
        // to row 9 in the same column.
        const int column = std::max(table->currentIndex().column(), 0);
        const QModelIndex target = model->index(last ? model->rowCount() - 1 : 0, column);
        // Replaces the selection by the whole target row, so that current row and selection stay
        // together.
        table->selectionModel()->setCurrentIndex(target,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->scrollTo(target);
    };
    addKey(table, {QKeySequence(Qt::Key_Home)}, [goToRow] { goToRow(false); });
    addKey(table, {QKeySequence(Qt::Key_End)}, [goToRow] { goToRow(true); });
}
