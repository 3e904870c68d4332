/*
 * Shows the current page and page count beside a field for typing a page to go to. Pages count
 * from 0 in setPage() and pageRequested() but from 1 in what the user reads and types.
 * handleReturn() checks the typed text against the count setPage() stored last, then either emits
 * a request or marks the field as refused until the next edit.
 */
#include "viewer/PageNumberField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

#include "common/QNBundle.h"

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// Fills the "%@" placeholders of a strings-table format in order.
QString fill(QString format, std::initializer_list<int> numbers)
{
    // Each pass replaces the first placeholder left, so {3, 12} turns "%@ / %@" into "3 / 12".
    // Numbers beyond the last placeholder are ignored.
    for (const int number : numbers) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"));
        if (at < 0)
            break;
        format.replace(at, 2, QString::number(number));
    }
    return format;
}

} // namespace

PageNumberField::PageNumberField(QWidget* parent)
    : QWidget(parent), m_indicator(new QLabel(this)), m_field(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    m_field->setObjectName(QStringLiteral("goToPageField"));
    m_field->setPlaceholderText(localized("VLTitleGoToPage"));
    m_field->setAccessibleName(localized("VLTitleGoToPage"));
    m_field->setToolTip(localized("VLMsgGoToPageTip"));
    m_field->setMaxLength(9);
    m_field->setFixedWidth(m_field->fontMetrics().horizontalAdvance(m_field->placeholderText()) + 24);
    m_indicator->setObjectName(QStringLiteral("pageIndicator"));
    // Room for three-digit numbers from the start, so the field beside it does not shift as pages
    // turn.
    m_indicator->setMinimumWidth(
        m_indicator->fontMetrics().horizontalAdvance(fill(localized("VLMsgPageOfPages"), {888, 888})));
    layout->addWidget(m_indicator);
    layout->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, &PageNumberField::handleReturn);
    // textEdited comes from the user's typing only, not from clear() or setText().
    connect(m_field, &QLineEdit::textEdited, this, [this] { setRefused(false); });
    setPage(0, 0);
}

void PageNumberField::setPage(int page, int count)
{
    m_count = std::max(count, 0);
    const QString text = m_count > 0 ? fill(localized("VLMsgPageOfPages"), {page + 1, m_count}) : QString();
    m_indicator->setText(text);
    m_indicator->setAccessibleName(text);
    m_field->setEnabled(m_count > 0);
}

void PageNumberField::handleReturn()
{
    // Also keeps the clamp below valid, as its upper bound must not be under 1.
    if (m_count <= 0)
        return;
    bool isNumber = false;
    const qlonglong typed = m_field->text().trimmed().toLongLong(&isNumber);
    if (!isNumber) {
        setRefused(true);
        m_field->selectAll();
        QToolTip::showText(m_field->mapToGlobal(QPoint(0, m_field->height())),
                           fill(localized("VLErrNotAPageNumber"), {m_count}), m_field);
        return;
    }
    m_field->clear();
    // A number out of range goes to the nearest page: with 12 pages, 0 gives index 0 and 99 gives
    // index 11. Clamping before the cast keeps the value within int.
    emit pageRequested(static_cast<int>(std::clamp<qlonglong>(typed, 1, m_count) - 1));
}

void PageNumberField::setRefused(bool refused)
{
    if (m_refused == refused)
        return;
    m_refused = refused;
    // The refusal shows on the field itself as well as in the message, which fades.
    m_field->setStyleSheet(refused ? QStringLiteral("QLineEdit { border: 2px solid #c62828; }") : QString());
}
