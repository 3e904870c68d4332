#include "FileItemModel.h"

#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QThread>
#include <algorithm>

#include "ContentsDragData.h"
#include "MyImageBrowserViewController.h"

FileItemModel::FileItemModel(QObject* parent) : QAbstractListModel(parent)
{
    m_pool.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4)));
}

FileItemModel::~FileItemModel()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void FileItemModel::setItems(std::vector<FileItem> items)
{
    beginResetModel();
    ++m_generation;
    m_pool.clear();
    m_pending = 0;
    m_items = std::move(items);
    m_icons.assign(m_items.size(), std::nullopt);
    endResetModel();
}

void FileItemModel::requestThumbnail(int row) const
{
    m_icons[row] = QIcon();
    ++m_pending;
    const FileItem& item = m_items[row];
    auto* self = const_cast<FileItemModel*>(this);
    const quint64 generation = m_generation;
    // Later requests first: what the user scrolled to last is what is on screen.
    m_pool.start(
        [self, generation, row, path = item.thumbnailPath, type = item.contentsType, sales = item.haveSalesInfo] {
            const QImage image = MyImageBrowserViewController::makeThumbnailImage(path, type, sales);
            QMetaObject::invokeMethod(
                self, [self, generation, row, image] { self->thumbnailComposed(generation, row, image); },
                Qt::QueuedConnection);
        },
        ++m_requests);
}

void FileItemModel::thumbnailComposed(quint64 generation, int row, const QImage& image)
{
    if (generation != m_generation || row >= static_cast<int>(m_icons.size()))
        return;
    --m_pending;
    m_icons[row] = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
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
    case Qt::DecorationRole: {
        // An icon: the view draws it at its zoom size, never larger than the thumbnail itself.
        if (!m_icons[index.row()])
            requestThumbnail(index.row());
        const QIcon& icon = *m_icons[index.row()];
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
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
