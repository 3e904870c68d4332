#include "FileItemModel.h"

#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <algorithm>

#include "ContentsDragData.h"

FileItemModel::FileItemModel(QObject* parent) : QAbstractListModel(parent)
{
}

void FileItemModel::setItems(std::vector<FileItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void FileItemModel::setCellSize(QSize size)
{
    m_cellSize = size;
    if (!m_items.empty())
        emit dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1), {Qt::SizeHintRole});
}

int FileItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant FileItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_items.size()))
        return {};
    const FileItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.titleName;
    case Qt::DecorationRole:
        // An icon: the view draws it at its zoom size, never larger than the thumbnail itself.
        return item.thumbnailImage().isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(item.thumbnailImage())));
    case Qt::SizeHintRole:
        return m_cellSize.isValid() ? QVariant(m_cellSize) : QVariant();
    case IdRole:
        return item.primarykey_id;
    case PathRole:
        return item.pdfPath;
    default:
        return {};
    }
}

Qt::ItemFlags FileItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileItemModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* FileItemModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (int row : ContentsDragData::distinctRows(indexes))
        ids << m_items[row].imageUID();
    return ContentsDragData::make(ids);
}
