/*
 * Shows the root rows of a tree controller as a flat table of two columns. Row changes in the
 * controller are relayed as this model's own begin and end calls, and each request for data is
 * answered by turning the index back into a source row of the same number. Apart from the two
 * header titles the model stores no content, so it depends on the relayed signals to keep views in
 * step.
 */
#include "store/SalesSiteListModel.h"

#include <QGuiApplication>
#include <QPalette>

#include "store/SalesSiteNode.h"
#include "platform/TreeController.h"

SalesSiteListModel::SalesSiteListModel(TreeController* sites, QObject* parent)
    : QAbstractProxyModel(parent), m_sites(sites)
{
    // The base class does not relay row changes, resets or data changes by itself, hence the
    // connections below.
    setSourceModel(sites);
    // The list is flat: the controller's root rows are this model's rows.
    connect(sites, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    beginInsertRows({}, first, last);
            });
    // Tests the parent just as the handler before the insertion does, so a begin call has its
    // matching end call and an insertion under a node triggers neither.
    connect(sites, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endInsertRows();
    });
    connect(sites, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    beginRemoveRows({}, first, last);
            });
    connect(sites, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endRemoveRows();
    });
    connect(sites, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(sites, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // Both columns are drawn from one node, so a change of source rows 2 to 4 is reported as (2,
    // 0) to (4, 1).
    connect(sites, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (!from.parent().isValid())
            emit dataChanged(index(from.row(), NameColumn), index(to.row(), AddressColumn));
    });
}

void SalesSiteListModel::setHeaderTitles(const QString& name, const QString& address)
{
    m_nameTitle = name;
    m_addressTitle = address;
    // Without this signal a header already on screen would keep its old titles.
    emit headerDataChanged(Qt::Horizontal, NameColumn, AddressColumn);
}

TreeNode* SalesSiteListModel::nodeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? m_sites->nodeForIndex(mapToSource(index)) : nullptr;
}

QModelIndex SalesSiteListModel::mapToSource(const QModelIndex& proxyIndex) const
{
    // The column is dropped: (3, 1) and (3, 0) both lead to source cell (3, 0), which is why
    // either column finds the same node.
    return proxyIndex.isValid() ? m_sites->index(proxyIndex.row(), 0) : QModelIndex();
}

QModelIndex SalesSiteListModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    // Nodes below the root level have no row here, so they map to an invalid index.
    if (!sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    return index(sourceIndex.row(), NameColumn);
}

QModelIndex SalesSiteListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column > AddressColumn)
        return {};
    // Row and column identify a cell completely, so no internal pointer is stored that could
    // outlive its node.
    return createIndex(row, column);
}

QModelIndex SalesSiteListModel::parent(const QModelIndex&) const
{
    return {};
}

int SalesSiteListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, which keeps the list flat for a tree view.
    return parent.isValid() ? 0 : m_sites->rowCount();
}

int SalesSiteListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SalesSiteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The name column passes every role on, so title and icon come from the controller.
    if (index.column() == NameColumn)
        return m_sites->data(mapToSource(index), role);
    // A node of another type yields nullptr, and its address cell then has no text.
    const auto* site = dynamic_cast<const SalesSiteNode*>(nodeForIndex(index));
    if (site && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return site->urlString().value_or(QString());
    if (role == Qt::ForegroundRole) // the address opens on a click, as a link does
        return QGuiApplication::palette().color(QPalette::Link);
    return {};
}

QVariant SalesSiteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == NameColumn)
        return m_nameTitle;
    if (section == AddressColumn)
        return m_addressTitle;
    return {};
}

Qt::ItemFlags SalesSiteListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == NameColumn)
        return m_sites->flags(mapToSource(index));
    // Without the editable flag the address can't be changed in place; the name column follows the
    // controller's flags.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
