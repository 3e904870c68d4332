#pragma once
#include <QAbstractListModel>
#include <QIcon>
#include <QSize>
#include <QThreadPool>
#include <optional>
#include <vector>

#include "FileItem.h"

// The grid's data: FileItems in display order; an item shows its thumbnail and title.
// Thumbnails are composed on worker threads the first time the view asks for one, newest request
// first, and kept; the item shows no image until its thumbnail arrives.
class FileItemModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PathRole };

    explicit FileItemModel(QObject* parent = nullptr);
    // Waits for the thumbnails being composed.
    ~FileItemModel() override;

    void setItems(std::vector<FileItem> items);
    // The size every item reports to the view.
    void setCellSize(QSize size);
    const std::vector<FileItem>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The dragged contents' IDs in ascending index order, as an XML property list of strings.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Whether every thumbnail asked for so far has arrived.
    bool thumbnailsSettled() const { return m_pending == 0; }

private:
    void requestThumbnail(int row) const;
    void thumbnailComposed(quint64 generation, int row, const QImage& image);

    std::vector<FileItem> m_items;
    QSize m_cellSize;
    // Per row: nothing yet, asked for (an empty icon), or the thumbnail.
    mutable std::vector<std::optional<QIcon>> m_icons;
    mutable QThreadPool m_pool;
    mutable int m_pending = 0;
    mutable int m_requests = 0;
    // Thumbnails of an earlier set of items are dropped when they arrive.
    quint64 m_generation = 0;
};
