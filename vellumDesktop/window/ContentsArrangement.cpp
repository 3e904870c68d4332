#include "window/ContentsArrangement.h"

#include "window/ContentsSearchIndex.h"

ContentsArrangement::ContentsArrangement(QObject* parent) : QObject(parent), m_order(ContentsSortOrder::load())
{ }

ContentsArrangement::~ContentsArrangement() = default;

void ContentsArrangement::setSortOrder(const ContentsSortOrder& order)
{
    if (order == m_order)
        return;
    m_order = order;
    m_order.save();
    emit sortOrderChanged();
}

void ContentsArrangement::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    VellumLibrary::ContentsMatcher matcher(text.toStdString());
    // Spaces typed after a word change nothing shown.
    if (matcher.Words() == m_matcher.Words())
        return;
    m_matcher = std::move(matcher);
    emit searchTextChanged();
}

const ContentsSearchIndex& ContentsArrangement::indexFor(const std::shared_ptr<const ContentsSnapshot>& snapshot)
{
    // The snapshot is held with its index: a new one never takes an old one's address unseen.
    if (!m_index || m_indexed != snapshot) {
        m_index = std::make_unique<ContentsSearchIndex>(*snapshot);
        m_indexed = snapshot;
    }
    return *m_index;
}

std::vector<int> ContentsArrangement::sorted(const std::shared_ptr<const ContentsSnapshot>& snapshot,
                                             std::vector<int> positions)
{
    // Dates sort as stored: only text fields need the folded texts.
    m_order.sort(*snapshot, m_order.comparesTexts() ? &indexFor(snapshot) : nullptr, positions);
    return positions;
}

std::vector<int> ContentsArrangement::filtered(const std::shared_ptr<const ContentsSnapshot>& snapshot,
                                               const std::vector<int>& positions)
{
    if (m_matcher.IsEmpty())
        return positions;
    return indexFor(snapshot).filter(positions, m_matcher);
}
