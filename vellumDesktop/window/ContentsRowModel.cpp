/*
 * Serves library records to a table view without copying them into rows. A view row is looked up
 * in the list of positions, which leads to a record in the shared snapshot, and data converts just
 * the cell and role asked for. setRows swaps snapshot and positions together, so filtering or
 * sorting needs a new position list only. Type icons are cached on first use, and dragged rows
 * leave as a list of content IDs.
 */
#include "window/ContentsRowModel.h"

#include <QApplication>
#include <QMimeData>
#include <QPalette>
#include <algorithm>

#include "window/ContentsDragData.h"
#include "platform/ContentsTypeIcon.h"
#include "common/QNBundle.h"
#include "platform/ResourceImage.h"
#include "common/VellumUtilDate.h"

namespace {

// The order must match columnKeys and the key table in headerData: a column number means the same
// field in all three.
enum Column { SalesIcon, ContentsIcon, Title, Author, Distributor, DownloadDate, LastAccessDate };

QString localTime(std::string_view utc)
{
    return utc.empty() ? QString() : QString::fromStdString(VellumUtil::ConvertFromUTCToLocalStr(std::string(utc)));
}

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

// A type without an icon name gives a null image, which data later turns into an empty cell.
QImage typeImage(const QString& fileType)
{
    const QString name = ContentsTypeIcon::name(fileType);
    return name.isEmpty() ? QImage() : ResourceImage::image(name);
}

} // namespace

// The sales icon, trash icon and mark text are fetched once here and shared by all rows. Pixmaps
// need a running GUI application, so create the model after it.
ContentsRowModel::ContentsRowModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_salesIcon(QPixmap::fromImage(ResourceImage::image(ContentsTypeIcon::kSalesIcon))),
      m_trashIcon(ResourceImage::fullTrashIcon()),
      m_trashedMark(localized("VLMsgInTrashBox"))
{ }

const QStringList& ContentsRowModel::columnKeys()
{
    static const QStringList keys = {"salesicon",   "contentsicon", "title",         "author",
                                     "distributor", "downloaddate", "lastaccessdate"};
    return keys;
}

// Being static, this has no access to the typeIcon cache and gets its images anew for each record,
// which makes it costly for long lists.
QVariantMap ContentsRowModel::dictionary(const Records& records, const CatalogRecord& record)
{
    QVariantMap entry;
    entry["primaryid"] = QString::number(record.id);
    entry["salesicon"] = record.hasSales ? ResourceImage::image(ContentsTypeIcon::kSalesIcon) : QImage();
    entry["contentsicon"] = typeImage(records.string(record.fileType));
    entry["title"] = records.string(record.title);
    entry["author"] = records.string(record.author);
    entry["distributor"] = records.string(record.distributor);
    entry["downloaddate"] = localTime(records.view(record.downloadDate));
    entry["lastaccessdate"] = localTime(records.view(record.lastAccessDate));
    return entry;
}

void ContentsRowModel::setRows(std::shared_ptr<const Records> records, std::vector<int> positions)
{
    // Both members change inside the reset, so a view cannot pair old positions with new records.
    beginResetModel();
    // Null becomes an empty snapshot, which lets the other methods dereference m_records without a
    // test.
    m_records = records ? std::move(records) : std::make_shared<Records>();
    m_positions = std::move(positions);
    endResetModel();
}

std::vector<QVariantMap> ContentsRowModel::rows() const
{
    std::vector<QVariantMap> rows;
    rows.reserve(m_positions.size());
    for (int row = 0; row < rowCount(); ++row)
        rows.push_back(dictionary(*m_records, recordAt(row)));
    return rows;
}

const CatalogRecord& ContentsRowModel::recordAt(int row) const
{
    // Two lookups: with positions {7, 3}, row 1 leads to record 3. A row outside the list makes
    // at() throw std::out_of_range.
    return (*m_records)[static_cast<std::size_t>(m_positions.at(static_cast<std::size_t>(row)))];
}

std::int32_t ContentsRowModel::idAt(int row) const
{
    return recordAt(row).id;
}

int ContentsRowModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_positions.size());
}

int ContentsRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columnKeys().size());
}

// Fills the cache from const methods, hence the mutable map. A type without icon is stored as a
// null pixmap, so it is not looked up again. The reference stays valid because std::map does not
// move its entries on insertion.
const QPixmap& ContentsRowModel::typeIcon(const QString& fileType) const
{
    auto found = m_typeIcons.find(fileType);
    if (found == m_typeIcons.end()) {
        const QImage image = typeImage(fileType);
        found = m_typeIcons.emplace(fileType, image.isNull() ? QPixmap() : QPixmap::fromImage(image)).first;
    }
    return found->second;
}

QVariant ContentsRowModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end are turned away here, before recordAt would throw.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CatalogRecord& record = recordAt(index.row());
    if (index.column() == SalesIcon || index.column() == ContentsIcon) {
        // With QPixmap() as one branch the whole expression is a temporary; binding it to a const
        // reference keeps it alive to the end of the block.
        const QPixmap& icon = index.column() == SalesIcon ? (record.hasSales ? m_salesIcon : QPixmap())
                                                          : typeIcon(m_records->string(record.fileType));
        if (role == Qt::DecorationRole)
            return icon.isNull() ? QVariant() : QVariant(icon);
        // Icon columns sort by whether there is an icon.
        if (role == Qt::UserRole)
            return icon.isNull() ? 0 : 1;
        return {};
    }
    // A content in the trash box stays under its label in the list, marked: greyed, the trash
    // icon before its title, and said in its title's tooltip and accessible text.
    const bool trashed = record.recycle == 1;
    // Asked before the column is looked at, so the grey covers all text columns. An invalid
    // variant leaves the view its normal colour.
    if (role == Qt::ForegroundRole)
        return trashed ? QVariant(QApplication::palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant();
    if (index.column() == Title) {
        if (role == Qt::DecorationRole)
            return trashed ? QVariant(m_trashIcon) : QVariant();
        // The title "Rain" with the mark "Trash" reads "Rain (Trash)". Contents outside the trash
        // box fall through to the plain title for the tooltip, and to nothing for the accessible
        // text.
        if (trashed && (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole))
            return m_records->string(record.title) + QStringLiteral(" (") + m_trashedMark + QStringLiteral(")");
    }
    // These roles share one text: a tooltip repeats the full cell where a narrow column cuts it
    // off, and UserRole is the sort value, as in the icon columns.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::UserRole)
        return {};
    switch (index.column()) {
    case Title:
        return m_records->string(record.title);
    case Author:
        return m_records->string(record.author);
    case Distributor:
        return m_records->string(record.distributor);
    case DownloadDate:
        return localTime(m_records->view(record.downloadDate));
    case LastAccessDate:
        return localTime(m_records->view(record.lastAccessDate));
    default:
        return {};
    }
}

QVariant ContentsRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test guards the array access below; columnCount is the size of columnKeys, so both
    // lists need the same length, now seven.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const keys[] = {nullptr,
                                       nullptr,
                                       "VLTitleListTitle",
                                       "VLTitleListAuthor",
                                       "VLTitleListDistributor",
                                       "VLTitleListDownloadDate",
                                       "VLTitleListLastAccessDate"};
    // An empty text keeps the icon columns' headers blank; the base class would show the column
    // number.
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
    // Must name the format that ContentsDragData::make writes.
    return {QStringLiteral("text/plain")};
}

QMimeData* ContentsRowModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    // A selection holds one index per cell, so a row selected across all seven columns arrives
    // seven times and still gives one ID.
    for (int row : ContentsDragData::distinctRows(indexes))
        ids << QString::number(idAt(row));
    return ContentsDragData::make(ids);
}
