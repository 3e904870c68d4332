/*
 * A line edit that sets up its own localized texts and width limits and handles Escape itself
 * while it holds text.
 */
#include "window/ContentsSearchField.h"

#include <QKeyEvent>

#include "common/QNBundle.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

ContentsSearchField::ContentsSearchField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("ContentsSearchField"));
    setPlaceholderText(localized("VLSearchPlaceholder"));
    setToolTip(localized("VLSearchToolTip"));
    setAccessibleName(localized("VLSearchPlaceholder"));
    setClearButtonEnabled(true);
    setMinimumWidth(180);
    setMaximumWidth(280);
}

void ContentsSearchField::keyPressEvent(QKeyEvent* event)
{
    // In an empty field Escape takes the normal path through QLineEdit instead.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        // Accepted, so the key does not travel on to the parent widgets.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
