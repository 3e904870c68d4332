#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class ContentViewDownloads;
class ContentsArrangement;
class ContentsCatalog;
class ContentsRowModel;
class ContentsSnapshot;
class QModelIndex;
class QTableView;
class RefillWhenShown;
namespace Ui {
class TableView;
}

// The list ("TableView"): one row per content of the selected labels, newest download first
// unless a click on a column heading chose another order; a search text shows the matching rows
// only. Main thread only.
class MyTableViewController final : public QObject {
    Q_OBJECT
public:
    explicit MyTableViewController(QObject* parent = nullptr);
    ~MyTableViewController() override;

    QWidget* view() const { return m_view; }
    QTableView* tableView() const;
    ContentsRowModel* contentsInfoList() const { return m_model; }
    void setCurrentLabelIDs(std::function<QStringList()> provider) { m_currentLabelIDs = std::move(provider); }
    // The sort order and search text shared with the grid; without one, rows are shown as read.
    void setArrangement(ContentsArrangement* arrangement);

    // How many contents the label has, and how many of them are shown.
    int labelCount() const { return static_cast<int>(m_labelPositions.size()); }
    int shownCount() const;
    int selectedCount() const;
    // The selected contents' row IDs (decimal texts), in row order.
    QStringList selectedIds() const;
    // Opens the first selected content, as a double click on it does.
    void openSelection();

    // Refills the rows for the label IDs (empty: the current ones) and reloads the table.
    void updateTableView(const QStringList& labelIDs);
    // The "primaryid" of the first selected row when that content has sales information, else "".
    QString haveSalesInfoInSelection() const;

    // The row dictionaries for the label IDs.
    static std::vector<QVariantMap> getContentsInfo(const QStringList& labelIDs);

    // Downloads of contents whose file has gone missing.
    ContentViewDownloads* downloads() const { return m_downloads; }

signals:
    // After every click: the answer of haveSalesInfoInSelection.
    void salesInfoInSelection(const QString& id);
    void openContents(const QString& downloadId, const QString& path, const QString& fileType);
    // Sent just before openContents, with the content's row id: the opening is recorded then.
    void contentsOpened(int id);
    // After every refill, new order or new search text, and selection change.
    void shownChanged();

private:
    void handleDoubleClick(const QModelIndex& index);
    void showMatching();
    void sortByColumn(int column);
    void showSortIndicator();
    // The label's contents put in the arrangement's order.
    void sortAsArranged();

    // Placed into the window, which then owns it; deleted here only while it is not.
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::TableView> m_ui;
    ContentsRowModel* m_model;
    std::shared_ptr<ContentsCatalog> m_catalog;
    // The library as last read; the model shows the label's contents that match the search text.
    std::shared_ptr<const ContentsSnapshot> m_records;
    // The label's contents as read (newest download first), and in the sort order.
    std::vector<int> m_readPositions;
    std::vector<int> m_labelPositions;
    ContentsArrangement* m_arrangement = nullptr;
    RefillWhenShown* m_refillWhenShown = nullptr;
    std::function<QStringList()> m_currentLabelIDs;
    ContentViewDownloads* m_downloads = nullptr;
};
