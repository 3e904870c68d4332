#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <memory>
#include <vector>

#include "window/CatalogRecord.h"

// The list's data: some of the library's contents (positions into the rows read from the library,
// in display order), one column per key of columnKeys. Only what the view draws is converted for
// it, so a list of any length costs the same to show; a filter or a sort order is a new order of
// positions.
class ContentsRowModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using Records = ContentsSnapshot;

    explicit ContentsRowModel(QObject* parent = nullptr);

    // The keys shown, in column order.
    static const QStringList& columnKeys();
    // A content as a dictionary: "primaryid", "salesicon", "contentsicon", "title", "author",
    // "distributor", "downloaddate" and "lastaccessdate" (local time).
    static QVariantMap dictionary(const Records& records, const CatalogRecord& record);

    void setRows(std::shared_ptr<const Records> records, std::vector<int> positions);
    // The rows as dictionaries, made when asked: for a few rows only.
    std::vector<QVariantMap> rows() const;
    // The content ID of a row.
    std::int32_t idAt(int row) const;
    const CatalogRecord& recordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // Each dragged row's "primaryid", in ascending row order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    const QPixmap& typeIcon(const QString& fileType) const;

    std::shared_ptr<const Records> m_records = std::make_shared<Records>();
    std::vector<int> m_positions;
    QPixmap m_salesIcon;
    QIcon m_trashIcon;
    QString m_trashedMark;
    mutable std::map<QString, QPixmap> m_typeIcons;
};
