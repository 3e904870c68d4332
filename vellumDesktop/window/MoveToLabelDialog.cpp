/*
 * Picks one label path out of a long list. Each edit of the filter field hides the rows that do
 * not match and makes the first remaining row current, and chosenPath reads the answer back from
 * that current row. The filter field is meant to hold the focus throughout, so an event filter on
 * it passes the navigation keys to the list and turns Enter into accept.
 */
#include "window/MoveToLabelDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/QNBundle.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

MoveToLabelDialog::MoveToLabelDialog(const QStringList& labelPaths, QWidget* parent)
    : QDialog(parent), m_filter(new QLineEdit(this)), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("MoveToLabelDialog"));
    setWindowTitle(localized("VLTitleMoveToLabel"));
    m_filter->setObjectName(QStringLiteral("labelFilter"));
    m_filter->setPlaceholderText(localized("VLMsgFilterLabels"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    m_list->setObjectName(QStringLiteral("labelList"));
    m_list->addItems(labelPaths);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(localized("VLButtonOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(localized("VLButtonCancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    connect(m_filter, &QLineEdit::textChanged, this, &MoveToLabelDialog::applyFilter);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 420);
    // No textChanged has fired yet, so this first call makes a row current; with no words typed,
    // every row stays shown and the first one is chosen.
    applyFilter({});
    m_filter->setFocus();
}

QString MoveToLabelDialog::chosenPath() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // An empty filter result leaves no current item, which gives an empty path. The OK button
    // accepts without checking for a choice, so a caller must handle an empty path after accept
    // too.
    return item && !item->isHidden() ? item->text() : QString();
}

void MoveToLabelDialog::applyFilter(const QString& text)
{
    // Every word typed, anywhere in the path, in any case.
    const QStringList words = text.split(' ', Qt::SkipEmptyParts);
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // Starts true, so an empty filter shows everything. For "sf no", the path "Novels/SF"
        // contains both words and stays; "Novels/Crime" lacks "sf" and is hidden.
        bool shown = true;
        for (const QString& word : words)
            shown = shown && item->text().contains(word, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // The best match is chosen at once, so that Enter files there.
    m_list->setCurrentItem(first);
}

bool MoveToLabelDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows move through the list while the filter field keeps the focus.
    // The window's own keys (Return opens the selected contents) never take a key typed here.
    if (watched == m_filter && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
            // Accepting a ShortcutOverride tells Qt to deliver the key as a plain KeyPress instead
            // of firing a shortcut; that KeyPress then comes back to the branch below.
            event->accept();
            return true;
        }
    }
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
        // Enter files under the label chosen; with none left by the filter it does nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!chosenPath().isEmpty())
                accept();
            // Swallowed even when nothing was chosen; passed on, Enter could reach the dialog's
            // default button and accept with an empty path.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
