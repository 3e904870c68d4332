/*
 * Draws and edits rows made of an optional icon and a title. The style paints only background and
 * selection, and the delegate then places icon and title itself through imageRect and titleRect.
 * The editor is laid over the same title rectangle, and a finished edit passes through the
 * validator before it reaches the model. Whether a row has an icon is read from its decoration
 * role each time.
 */
#include "platform/ImageAndTextCell.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr int kGap = 3;
} // namespace

ImageAndTextCell::ImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent)
{ }

QFont ImageAndTextCell::cellFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(11);
    return font;
}

QRect ImageAndTextCell::imageRect(const QRect& cell, bool hasImage) const
{
    if (!hasImage)
        return {};
    // Vertically centred, the odd point going below.
    const int top = cell.top() + (cell.height() - m_imageSize.height() + 1) / 2;
    return QRect(cell.left() + kGap, top, m_imageSize.width(), m_imageSize.height());
}

// With a 16 x 16 icon, a 100 x 20 cell at (0, 0) gives imagePart 19 and a title rectangle at (21,
// 2) of 79 x 16. Without an icon the title gets the whole cell, with no inset.
QRect ImageAndTextCell::titleRect(const QRect& cell, bool hasImage) const
{
    if (!hasImage)
        return cell;
    const int imagePart = m_imageSize.width() + kGap;
    return QRect(cell.left() + imagePart + 2, cell.top() + 2, cell.width() - imagePart - 2, cell.height() - 4);
}

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool hasImage = !icon.isNull();

    // Background and selection as the style draws them, without its own icon and text.
    opt.icon = QIcon();
    // initStyleOption has filled in icon and text; left there, the style would draw them a second
    // time under the delegate's own.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // Font and pen are changed below, and the view goes on using this painter for other cells, so
    // its state is put back at the end.
    painter->save();
    if (hasImage)
        icon.paint(painter, imageRect(option.rect, true));
    painter->setFont(cellFont());
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(
        titleRect(option.rect, hasImage), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(cellFont()).elidedText(title, Qt::ElideRight, titleRect(option.rect, hasImage).width()));
    painter->restore();
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(cellFont());
    const QString title = index.data(Qt::DisplayRole).toString();
    const bool hasImage = !index.data(Qt::DecorationRole).value<QIcon>().isNull();
    // A title 60 wide with a 16 x 16 icon asks for 60 + 8 + 19 = 87. The height is at least 20,
    // and a 32 x 32 icon raises it to at least 36.
    QSize size(metrics.horizontalAdvance(title) + 8, std::max(metrics.height() + 4, 20));
    size.rwidth() += hasImage ? m_imageSize.width() + kGap : kGap;
    if (hasImage)
        size.setHeight(std::max(size.height(), m_imageSize.height() + 4));
    (void)option;
    return size;
}

void ImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const bool hasImage = !index.data(Qt::DecorationRole).value<QIcon>().isNull();
    // Covers the title part only, so the icon stays visible during the edit.
    editor->setGeometry(titleRect(option.rect, hasImage));
}

void ImageAndTextCell::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Passed to the validator by non-const reference: whatever it holds after the call is what a
    // refusal puts back into the editor. Without a validator the typed text is stored directly.
    QString before = index.data(Qt::EditRole).toString();
    if (m_validator && !m_validator(line->text(), before)) {
        // Refused: the title from before the edit goes back into the editor and the edit ends
        // again the same way, so the validator sees the title that stays.
        line->setText(before);
        // A separate copy takes what the validator writes on the second call. If that call refuses
        // too, the model is not touched; if it accepts, the restored title is stored.
        QString unchanged = before;
        if (!m_validator(before, unchanged))
            return;
    }
    model->setData(index, line->text(), Qt::EditRole);
}
