#pragma once
#include <QAbstractListModel>
#include <QSize>
#include <vector>

#include "FileItem.h"

// The grid's data: FileItems in display order; an item shows its thumbnail and title.
class FileItemModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PathRole };

    explicit FileItemModel(QObject* parent = nullptr);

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

private:
    std::vector<FileItem> m_items;
    QSize m_cellSize;
};
