#pragma once
#include <QSize>
#include <QStyledItemDelegate>
#include <functional>

// Draws an outline row as an icon followed by its title: the icon 3 points from the left,
// vertically centred, the title in the rest inset by 2 points at the left and top. Titles use
// the small system font. When an edit ends, the validator decides whether the typed title stays;
// refused, the title from before the edit goes back into the editor and is validated once more.
class ImageAndTextCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Answers whether `newTitle` may stay; `beforeTitle` receives the title before the edit.
    using Validator = std::function<bool(const QString& newTitle, QString& beforeTitle)>;

    explicit ImageAndTextCell(QObject* parent = nullptr);

    // 16 x 16 for labels; 32 x 32 for the store site list.
    void setImageSize(QSize size) { m_imageSize = size; }
    QSize imageSize() const { return m_imageSize; }
    void setValidator(Validator validator) { m_validator = std::move(validator); }

    // The parts of a cell: where the icon and the title go (the title's alone without an icon).
    QRect imageRect(const QRect& cell, bool hasImage) const;
    QRect titleRect(const QRect& cell, bool hasImage) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    static QFont cellFont();

private:
    QSize m_imageSize{16, 16};
    Validator m_validator;
};
