#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// The list's data: one dictionary per content with the keys "primaryid", "salesicon",
// "contentsicon", "title", "author", "distributor", "downloaddate" and "lastaccessdate"; one
// column per key but "primaryid". Sorting by a column goes through a QSortFilterProxyModel.
class ContentsRowModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContentsRowModel(QObject* parent = nullptr);

    // The keys shown, in column order.
    static const QStringList& columnKeys();

    void setRows(std::vector<QVariantMap> rows);
    const std::vector<QVariantMap>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // Each dragged row's "primaryid", in ascending row order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    std::vector<QVariantMap> m_rows;
};
