#pragma once
#include <QAbstractProxyModel>

class TreeController;
class TreeNode;

// The store site list's two columns over the flat list of site nodes a TreeController holds:
// column 0 ("Name") is the controller's own (title and icon), column 1 the site's address.
// Main thread only.
class SalesSiteListModel final : public QAbstractProxyModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, AddressColumn = 1 };

    explicit SalesSiteListModel(TreeController* sites, QObject* parent = nullptr);

    // The site node of a row of either column, nullptr when there is none.
    TreeNode* nodeForIndex(const QModelIndex& index) const;
    void setHeaderTitles(const QString& name, const QString& address);

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TreeController* m_sites;
    QString m_nameTitle;
    QString m_addressTitle;
};
