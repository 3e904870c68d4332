#pragma once
#include <QObject>
#include <QString>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "window/CatalogRecord.h"
#include "library/ContentsMatcher.h"
#include "window/ContentsSortOrder.h"

class ContentsSearchIndex;

// What the grid and the list share of how they show a label's contents: the sort order (kept in
// the settings) and the search text, with the folded texts of the library they compare (made
// once per snapshot on a worker thread as soon as the snapshot is first sorted, so a keystroke or
// a column click seldom waits for them). Main thread only.
class ContentsArrangement final : public QObject {
    Q_OBJECT
public:
    // Starts with the stored sort order.
    explicit ContentsArrangement(QObject* parent = nullptr);
    ~ContentsArrangement() override;

    const ContentsSortOrder& sortOrder() const { return m_order; }
    // Tells the views when the order changed, and stores it right after (at the latest when the
    // arrangement ends).
    void setSortOrder(const ContentsSortOrder& order);

    const QString& searchText() const { return m_searchText; }
    // Whether the search text has a word: the views then show part of the label's contents.
    bool isFiltering() const { return !m_matcher.IsEmpty(); }
    void setSearchText(const QString& text);

    // A label's contents (positions into the snapshot) in the sort order.
    std::vector<int> sorted(const std::shared_ptr<const ContentsSnapshot>& snapshot, std::vector<int> positions);
    // Those of the sorted positions that match the search text, in order.
    std::vector<int> filtered(const std::shared_ptr<const ContentsSnapshot>& snapshot,
                              const std::vector<int>& positions);

signals:
    void sortOrderChanged();
    void searchTextChanged();

private:
    void saveSortOrder();

    using IndexFuture = std::shared_future<std::shared_ptr<const ContentsSearchIndex>>;

    // Starts folding the snapshot's texts unless that is under way or done.
    void prepareIndex(const std::shared_ptr<const ContentsSnapshot>& snapshot);
    // The snapshot's folded texts, waiting for them if need be.
    const ContentsSearchIndex& indexFor(const std::shared_ptr<const ContentsSnapshot>& snapshot);

    ContentsSortOrder m_order;
    bool m_savePending = false;
    QString m_searchText;
    VellumLibrary::ContentsMatcher m_matcher{""};
    // The snapshot held with its index: a new one never takes an old one's address unseen.
    std::shared_ptr<const ContentsSnapshot> m_indexed;
    IndexFuture m_index;
    // The last index handed out (what a new one can take over), and workers whose snapshot was
    // folded here before they were done.
    std::shared_ptr<const ContentsSearchIndex> m_ready;
    std::vector<IndexFuture> m_overtaken;
};
