#pragma once
#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class ContentViewDownloads;
class ContentsArrangement;
class ContentsCatalog;
class ContentsSnapshot;
class QAbstractItemView;
class QModelIndex;
class RefillWhenShown;

// What the window asks of a contents view, whichever layout it has. The grid and the list show
// the contents of the same labels in the same arrangement (sort order and search text), hold the
// same state about them and report the same events; they differ in how an item is drawn and in
// which rows the trash box lists. Main thread only.
class ContentsViewController : public QObject {
    Q_OBJECT
public:
    // Takes the view's top widget, which the window then places and owns.
    ContentsViewController(QWidget* view, QObject* parent);
    ~ContentsViewController() override;

    QWidget* view() const { return m_view; }
    // The window's current label IDs, used when a refill is asked for with none.
    void setCurrentLabelIDs(std::function<QStringList()> provider) { m_currentLabelIDs = std::move(provider); }
    // The sort order and search text shared by both views; without one, contents are shown as read.
    // A view hidden behind the other catches up when it shows again.
    void setArrangement(ContentsArrangement* arrangement);
    // Refills the view for the label IDs (empty: the current ones).
    virtual void showLabels(const QStringList& labelIDs) = 0;

    // How many contents the label has, how many of them are shown and how many are selected.
    int labelCount() const { return static_cast<int>(m_labelPositions.size()); }
    int shownCount() const;
    int selectedCount() const;
    // The selected contents' row IDs (decimal texts), in the order they are shown.
    QStringList selectedIds() const;
    // Opens the first selected content, as a double click on it does.
    void openSelection();
    // The ID of the first selected content with sales information, else "".
    virtual QString haveSalesInfoInSelection() const = 0;

    // Downloads of contents whose file has gone missing.
    ContentViewDownloads* downloads() const { return m_downloads; }

signals:
    // After a selection change: the answer of haveSalesInfoInSelection.
    void salesInfoInSelection(const QString& id);
    // A double-clicked content whose file exists: its download ID, path and type code.
    void openContents(const QString& downloadId, const QString& path, const QString& fileType);
    // Sent just before openContents, with the content's row id: the opening is recorded then.
    void contentsOpened(int id);
    // After every refill, new order or new search text, and selection change.
    void shownChanged();

protected:
    // The item view that shows the contents, one row per content.
    virtual QAbstractItemView* itemView() const = 0;
    // The row ID of the content shown at the row.
    virtual int idAt(int row) const = 0;
    virtual void handleDoubleClick(const QModelIndex& index) = 0;
    // Shows the label's contents that match the search text.
    virtual void showMatching() = 0;
    // Shows the arrangement's sort order, where the view has a place for it.
    virtual void showSortOrder() { }

    // Reads the library again and shows the positions the selection picks from it, sorted.
    void refill(const std::function<std::vector<int>(const ContentsSnapshot&)>& select);
    // The label's contents put in the arrangement's order.
    void sortAsArranged();
    // The selected rows, in the order they are shown.
    QModelIndexList selectedRows() const;

    // Placed into the window, which then owns it; deleted here only while it is not.
    QPointer<QWidget> m_view;
    // The library as last read.
    std::shared_ptr<ContentsCatalog> m_catalog;
    std::shared_ptr<const ContentsSnapshot> m_records;
    std::function<QStringList()> m_currentLabelIDs;
    // The label's contents as read (newest download first), and in the sort order; the view shows
    // those matching the search text.
    std::vector<int> m_readPositions;
    std::vector<int> m_labelPositions;
    ContentsArrangement* m_arrangement = nullptr;
    RefillWhenShown* m_refillWhenShown = nullptr;
    ContentViewDownloads* m_downloads = nullptr;
};
