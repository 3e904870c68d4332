/*
 * Keeps what the contents views share: the snapshot last read, the positions picked from it, and
 * those positions in sort order. refill() reads the catalog, picks, sorts and then has the
 * subclass show the matches. A new sort order repeats the sorting and showing, a new search text
 * the showing alone. While RefillWhenShown is held, that work is left to the callback it was
 * given.
 */
#include "window/ContentsViewController.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>

#include "window/ContentsArrangement.h"
#include "window/ContentsCatalog.h"
#include "window/RefillWhenShown.h"

ContentsViewController::ContentsViewController(QWidget* view, QObject* parent) : QObject(parent), m_view(view)
{ }

ContentsViewController::~ContentsViewController()
{
    // The QPointer is null if the widget was destroyed first, and the delete then does nothing.
    delete m_view.data();
}

void ContentsViewController::setArrangement(ContentsArrangement* arrangement)
{
    m_arrangement = arrangement;
    // itemView() is the subclass's, so this method can run only once that view exists, not from
    // the base constructor.
    m_refillWhenShown = new RefillWhenShown(
        itemView(),
        [this] {
            sortAsArranged();
            showMatching();
        },
        this);
    connect(arrangement, &ContentsArrangement::searchTextChanged, this, [this] {
        if (!m_refillWhenShown->held())
            showMatching();
    });
    connect(arrangement, &ContentsArrangement::sortOrderChanged, this, [this] {
        // Comes before the held check, so the displayed order is current even while the sorting
        // waits.
        showSortOrder();
        if (m_refillWhenShown->held())
            return;
        sortAsArranged();
        showMatching();
    });
    showSortOrder();
}

int ContentsViewController::shownCount() const
{
    return itemView()->model()->rowCount();
}

int ContentsViewController::selectedCount() const
{
    return static_cast<int>(selectedRows().size());
}

QStringList ContentsViewController::selectedIds() const
{
    QStringList ids;
    for (const QModelIndex& row : selectedRows())
        ids << QString::number(idAt(row.row()));
    return ids;
}

void ContentsViewController::openSelection()
{
    const QModelIndexList rows = selectedRows();
    if (!rows.isEmpty())
        handleDoubleClick(rows.first());
}

void ContentsViewController::refill(const std::function<std::vector<int>(const ContentsSnapshot&)>& select)
{
    m_catalog = ContentsCatalog::current();
    m_records = m_catalog->records();
    m_readPositions = select(*m_records);
    // The order as read is kept beside the sorted one: a later sort starts from it, so ties do not
    // depend on earlier sorts.
    m_labelPositions = m_arrangement ? m_arrangement->sorted(m_records, m_readPositions) : m_readPositions;
    if (m_refillWhenShown)
        m_refillWhenShown->done();
    showMatching();
}

void ContentsViewController::sortAsArranged()
{
    // Before the first refill there are no records to sort, and refill() sorts for itself.
    if (m_records)
        m_labelPositions = m_arrangement->sorted(m_records, m_readPositions);
}

QModelIndexList ContentsViewController::selectedRows() const
{
    QModelIndexList rows = itemView()->selectionModel()->selectedRows();
    // The selection model promises no row order, while openSelection() relies on the first row
    // being the topmost.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}
