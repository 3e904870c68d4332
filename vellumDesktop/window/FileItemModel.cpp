/*
 * Serves grid items from one of two sources, a list of ready items or positions in a library
 * snapshot, and composes their thumbnails in the background. When data() finds no cached icon it
 * returns nothing and queues a job; the job composes a QImage and posts it back to
 * thumbnailComposed(), which caches it and announces the change, so that the view asks again. The
 * cache and the set of requested IDs are touched on the model's own thread alone. An epoch number
 * ties each job to the contents it was started for.
 */
#include "window/FileItemModel.h"

#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QThread>
#include <algorithm>

#include "window/ContentsDragData.h"
#include "window/MyImageBrowserViewController.h"
#include "common/VellumUtilPath.h"

FileItemModel::FileItemModel(QObject* parent) : QAbstractListModel(parent)
{
    // Between one and four workers: 16 cores give 4, and an unknown core count, reported as 1,
    // gives 1.
    m_pool.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4)));
}

FileItemModel::~FileItemModel()
{
    // Running jobs post back through a plain pointer to this model, so they must end before it
    // goes. Clearing the unstarted ones first keeps the wait short.
    m_pool.clear();
    m_pool.waitForDone();
}

namespace {

// Requests overtaken by this many newer ones are dropped unstarted: more than a screenful.
constexpr int kStaleRequests = 256;

} // namespace

void FileItemModel::reset(bool keepThumbnails)
{
    if (!keepThumbnails) {
        // Jobs already running can't be recalled, so the new epoch makes their results count as
        // outdated. Cleared jobs will never report back, so their IDs must leave m_requested too,
        // or those thumbnails would not be asked for again.
        ++m_epoch;
        m_pool.clear();
        m_requested.clear();
        m_cache.clear();
    }
}

void FileItemModel::setItems(std::vector<FileItem> items, bool keepThumbnails)
{
    beginResetModel();
    reset(keepThumbnails);
    // A set m_snapshot is what makes the other methods read positions instead of m_items, so it
    // has to be reset here.
    m_snapshot.reset();
    m_positions.clear();
    m_items = std::move(items);
    endResetModel();
}

void FileItemModel::setContents(std::shared_ptr<const ContentsSnapshot> snapshot, std::vector<int> positions,
                                QString folder, bool keepThumbnails)
{
    beginResetModel();
    reset(keepThumbnails);
    m_items.clear();
    m_snapshot = std::move(snapshot);
    // A null snapshot gives an empty model: without it rowCount() counts m_items, which was just
    // cleared.
    m_positions = m_snapshot ? std::move(positions) : std::vector<int>();
    m_folder = std::move(folder);
    endResetModel();
}

FileItem FileItemModel::makeItem(const ContentsSnapshot& snapshot, const CatalogRecord& record, const QString& folder)
{
    FileItem item;
    item.primarykey_id = record.id;
    item.titleName = snapshot.string(record.title);
    item.pdfPath = folder + snapshot.string(record.fileName);
    // A thumbnail name that could lead out of the contents folder names no file.
    const std::string thumbnail(snapshot.view(record.thumbFileName));
    if (VellumUtil::IsPlainFileName(thumbnail))
        item.thumbnailPath = folder + QString::fromStdString(thumbnail);
    item.contentsType = snapshot.string(record.fileType);
    item.haveSalesInfo = record.hasSales;
    return item;
}

const CatalogRecord& FileItemModel::recordAt(int row) const
{
    // Two steps, from row to position to record: with positions {7, 2}, row 1 shows record 2. The
    // row must be in range and the snapshot set.
    return (*m_snapshot)[static_cast<std::size_t>(m_positions[static_cast<std::size_t>(row)])];
}

FileItem FileItemModel::item(int row) const
{
    if (m_snapshot)
        return makeItem(*m_snapshot, recordAt(row), m_folder);
    return m_items[static_cast<std::size_t>(row)];
}

std::vector<FileItem> FileItemModel::items() const
{
    std::vector<FileItem> all;
    all.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < rowCount(); ++row)
        all.push_back(item(row));
    return all;
}

std::int32_t FileItemModel::idAt(int row) const
{
    return m_snapshot ? recordAt(row).id : m_items[static_cast<std::size_t>(row)].primarykey_id;
}

void FileItemModel::requestThumbnail(int row) const
{
    // The job gets copies of the item's values, so the worker thread does not read the model's
    // lists.
    const FileItem item = this->item(row);
    m_requested.insert(item.primarykey_id);
    auto* self = const_cast<FileItemModel*>(this);
    // The number serves twice: as the job's priority, where the pool starts higher ones first, and
    // as its age for the check in the job.
    const int request = ++m_requests;
    m_newestRequest->store(request);
    // Later requests first: what the user scrolled to last is what is on screen.
    m_pool.start(
        [self, epoch = m_epoch, row, id = item.primarykey_id, newest = m_newestRequest, request,
         path = item.thumbnailPath, type = item.contentsType, sales = item.haveSalesInfo] {
            // Request 10 is still composed when the newest is 266, a distance of 256, and dropped
            // when it is 267.
            const bool dropped = newest->load() - request > kStaleRequests;
            const QImage image =
                dropped ? QImage() : MyImageBrowserViewController::makeThumbnailImage(path, type, sales);
            // The queued call runs on the model's thread, so the cache needs no lock and the
            // QPixmap is made where Qt allows it.
            QMetaObject::invokeMethod(
                self,
                [self, epoch, row, id, image, dropped] { self->thumbnailComposed(epoch, row, id, image, dropped); },
                Qt::QueuedConnection);
        },
        request);
}

// Takes a job's result on the model's thread. The row is a hint from the time of the request: if
// it still shows the same ID, that row alone is announced. Otherwise the item's new row is unknown
// and all rows are announced, except for a dropped request, which brought nothing new.
void FileItemModel::thumbnailComposed(quint64 epoch, int row, std::int32_t id, const QImage& image, bool dropped)
{
    // Checked before the erase below, because the same ID may have been requested again in the new
    // epoch and that mark must stay.
    if (epoch != m_epoch)
        return;
    m_requested.erase(id);
    // A dropped request is asked again if its item is still drawn.
    if (!dropped)
        m_cache.insert(id, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)), image.sizeInBytes());
    // The item may have moved since it was asked for (another label of the same contents).
    if (row < rowCount() && idAt(row) == id)
        emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    else if (rowCount() > 0 && !dropped)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void FileItemModel::setCellSize(QSize size)
{
    m_cellSize = size;
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::SizeHintRole});
}

int FileItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_snapshot ? m_positions.size() : m_items.size());
}

QVariant FileItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_snapshot ? m_snapshot->string(recordAt(row).title) : m_items[static_cast<std::size_t>(row)].titleName;
    case Qt::DecorationRole: {
        // An icon: the view draws it at its zoom size, never larger than the thumbnail itself.
        const std::int32_t id = idAt(row);
        const QIcon* icon = m_cache.find(id);
        if (!icon) {
            // The view may ask for the same item at each repaint; the set keeps that from queuing
            // a second job.
            if (!m_requested.count(id))
                requestThumbnail(row);
            return {};
        }
        // A cached null icon means that composing gave no image. It draws nothing, but being in
        // the cache it starts no new job.
        return icon->isNull() ? QVariant() : QVariant(*icon);
    }
    case Qt::SizeHintRole:
        // Until a valid size is set, the view's delegate chooses its own.
        return m_cellSize.isValid() ? QVariant(m_cellSize) : QVariant();
    case IdRole:
        return idAt(row);
    case PathRole:
        return item(row).pdfPath;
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
        ids << QString::number(idAt(row));
    return ContentsDragData::make(ids);
}
