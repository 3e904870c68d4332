#pragma once
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "window/ContentsViewController.h"

class ContentsRowModel;
class QModelIndex;
class QTableView;
namespace Ui {
class TableView;
}

// The list ("TableView"): one row per content of the selected labels, newest download first
// unless a click on a column heading chose another order; a search text shows the matching rows
// only. Main thread only.
class MyTableViewController final : public ContentsViewController {
    Q_OBJECT
public:
    explicit MyTableViewController(QObject* parent = nullptr);
    ~MyTableViewController() override;

    QTableView* tableView() const;
    ContentsRowModel* contentsInfoList() const { return m_model; }
    // Every label lists the contents under it; a trashed one stays under its label, marked.
    void showLabels(const QStringList& labelIDs) override { updateTableView(labelIDs); }

    // Refills the rows for the label IDs (empty: the current ones) and reloads the table.
    void updateTableView(const QStringList& labelIDs);
    // The "primaryid" of the first selected row when that content has sales information, else "".
    QString haveSalesInfoInSelection() const override;

    // The row dictionaries for the label IDs.
    static std::vector<QVariantMap> getContentsInfo(const QStringList& labelIDs);

protected:
    QAbstractItemView* itemView() const override;
    int idAt(int row) const override;
    void handleDoubleClick(const QModelIndex& index) override;
    void showMatching() override;
    // The heading of the sort column shows the order in force.
    void showSortOrder() override;

private:
    void sortByColumn(int column);

    std::unique_ptr<Ui::TableView> m_ui;
    ContentsRowModel* m_model;
};
