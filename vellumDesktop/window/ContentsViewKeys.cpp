#include "ContentsViewKeys.h"

#include <QAbstractItemView>
#include <QAction>

namespace {

void addKey(QAbstractItemView* view, const QList<QKeySequence>& keys, const std::function<void()>& command)
{
    auto* action = new QAction(view);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, view, [command] {
        if (command)
            command();
    });
    view->addAction(action);
}

} // namespace

void ContentsViewKeys::install(QAbstractItemView* view, const Commands& commands)
{
    addKey(view, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, commands.open);
    addKey(view, {QKeySequence(Qt::Key_Delete)}, commands.moveToTrash);
    addKey(view, {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, commands.emptyTrash);
}
