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
class ContentsCatalog;
class ContentsRowModel;
class QModelIndex;
class QSortFilterProxyModel;
class QTableView;
namespace Ui {
class TableView;
}

// The list ("TableView"): one row per content of the selected labels, newest download first,
// sortable by column. Main thread only.
class MyTableViewController final : public QObject {
    Q_OBJECT
public:
    explicit MyTableViewController(QObject* parent = nullptr);
    ~MyTableViewController() override;

    QWidget* view() const { return m_view; }
    QTableView* tableView() const;
    ContentsRowModel* contentsInfoList() const { return m_model; }
    void setCurrentLabelIDs(std::function<QStringList()> provider) { m_currentLabelIDs = std::move(provider); }

    // Refills the rows for the label IDs (empty: the current ones) and reloads the table.
    void updateTableView(const QStringList& labelIDs);
    // The "primaryid" of the first selected row when that content has sales information, else "".
    QString haveSalesInfoInSelection() const;

    // The row dictionaries for the label IDs.
    static std::vector<QVariantMap> getContentsInfo(const QStringList& labelIDs);

signals:
    // After every click: the answer of haveSalesInfoInSelection.
    void salesInfoInSelection(const QString& id);
    void openContents(const QString& downloadId, const QString& path, const QString& fileType);
    // Sent just before openContents, with the content's row id: the opening is recorded then.
    void contentsOpened(int id);

private:
    void handleDoubleClick(const QModelIndex& index);

    // Placed into the window, which then owns it; deleted here only while it is not.
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::TableView> m_ui;
    ContentsRowModel* m_model;
    std::shared_ptr<ContentsCatalog> m_catalog;
    QSortFilterProxyModel* m_sorted;
    std::function<QStringList()> m_currentLabelIDs;

    // Downloads of contents whose file has gone missing
public:
    ContentViewDownloads* downloads() const { return m_downloads; }

private:
    ContentViewDownloads* m_downloads = nullptr;
};
