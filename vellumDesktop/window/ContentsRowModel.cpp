#include "ContentsRowModel.h"

#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <algorithm>

#include "ContentsDragData.h"
#include "QNBundle.h"

ContentsRowModel::ContentsRowModel(QObject* parent) : QAbstractTableModel(parent)
{
}

const QStringList& ContentsRowModel::columnKeys()
{
    static const QStringList keys = {"salesicon", "contentsicon", "title", "author", "distributor", "downloaddate",
                                     "lastaccessdate"};
    return keys;
}

void ContentsRowModel::setRows(std::vector<QVariantMap> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ContentsRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ContentsRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columnKeys().size());
}

QVariant ContentsRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const QVariantMap& row = m_rows[index.row()];
    const QString& key = columnKeys().at(index.column());
    const QVariant value = row.value(key);
    if (value.canConvert<QImage>() && value.typeId() == QMetaType::QImage) {
        if (role == Qt::DecorationRole) {
            const QImage image = value.value<QImage>();
            return image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image));
        }
        // Icon columns sort by whether there is an icon.
        if (role == Qt::UserRole)
            return value.value<QImage>().isNull() ? 0 : 1;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::UserRole)
        return value;
    return {};
}

QVariant ContentsRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const keys[] = {nullptr, nullptr, "VLTitleListTitle", "VLTitleListAuthor",
                                       "VLTitleListDistributor", "VLTitleListDownloadDate", "VLTitleListLastAccessDate"};
    if (!keys[section])
        return QString();
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(keys[section], std::nullopt));
}

Qt::ItemFlags ContentsRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ContentsRowModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* ContentsRowModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (int row : ContentsDragData::distinctRows(indexes))
        ids << m_rows[row].value(QStringLiteral("primaryid")).toString();
    return ContentsDragData::make(ids);
}
