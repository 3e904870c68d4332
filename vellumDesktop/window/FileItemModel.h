#pragma once
#include <QAbstractListModel>
#include <QIcon>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <unordered_set>
#include <vector>

#include "window/CatalogRecord.h"
#include "window/FileItem.h"
#include "window/ThumbnailCache.h"

// The grid's data: FileItems in display order, or contents of a snapshot of the library whose
// items are made only as the view asks for them; an item shows its thumbnail and title.
// Thumbnails are composed on worker threads when the view asks for one (it asks for the items it
// draws), newest request first, and kept in a bounded cache; the item shows no image until its
// thumbnail arrives. Nothing the view asks for waits on a file or the database.
class FileItemModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PathRole };
    // What the kept thumbnails may hold.
    static constexpr qint64 kThumbnailBudgetBytes = 64LL * 1024 * 1024;

    explicit FileItemModel(QObject* parent = nullptr);
    // Waits for the thumbnails being composed.
    ~FileItemModel() override;

    // New items; `keepThumbnails` when the contents did not change since the last set (another
    // label of the same library), so that their thumbnails are not composed again.
    void setItems(std::vector<FileItem> items, bool keepThumbnails = false);
    // The contents at those positions of the snapshot, whose files are in the folder.
    void setContents(std::shared_ptr<const ContentsSnapshot> snapshot, std::vector<int> positions, QString folder,
                     bool keepThumbnails);
    // The size every item reports to the view.
    void setCellSize(QSize size);
    // The item of a row, and all of them (made when asked: for a few items only).
    FileItem item(int row) const;
    std::vector<FileItem> items() const;
    std::int32_t idAt(int row) const;
    // A content's grid item; the folder ends with "/".
    static FileItem makeItem(const ContentsSnapshot& snapshot, const CatalogRecord& record, const QString& folder);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The dragged contents' IDs in ascending index order, as an XML property list of strings.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Whether every thumbnail asked for so far has arrived.
    bool thumbnailsSettled() const { return m_requested.empty(); }
    std::size_t thumbnailsKept() const { return m_cache.size(); }
    // Waits until no thumbnail is being composed; what was composed is then on its way through
    // the event loop.
    void waitForComposing() const { m_pool.waitForDone(); }

private:
    void requestThumbnail(int row) const;
    // A composed thumbnail, or a dropped request (no image: asked for again when drawn).
    void thumbnailComposed(quint64 epoch, int row, std::int32_t id, const QImage& image, bool dropped);

    void reset(bool keepThumbnails);
    const CatalogRecord& recordAt(int row) const;

    std::vector<FileItem> m_items;
    std::shared_ptr<const ContentsSnapshot> m_snapshot;
    std::vector<int> m_positions;
    QString m_folder;
    QSize m_cellSize;
    mutable ThumbnailCache m_cache{kThumbnailBudgetBytes};
    // Contents whose thumbnail is on its way.
    mutable std::unordered_set<std::int32_t> m_requested;
    mutable QThreadPool m_pool;
    mutable int m_requests = 0;
    // The newest request's number: a request that many older requests have overtaken is for an
    // item scrolled past long ago, and is dropped unstarted.
    std::shared_ptr<std::atomic<int>> m_newestRequest = std::make_shared<std::atomic<int>>(0);
    // Thumbnails asked for before the cache was emptied are dropped when they arrive.
    quint64 m_epoch = 0;
};
