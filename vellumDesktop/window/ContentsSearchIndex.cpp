#include "window/ContentsSearchIndex.h"

#include "library/TextFolding.h"

ContentsSearchIndex::ContentsSearchIndex(const ContentsSnapshot& snapshot) : m_snapshot(snapshot)
{ }

std::string_view ContentsSearchIndex::sortKey(int position, std::size_t field) const
{
    if (m_sortKeys.offsets.empty()) {
        m_sortKeys.offsets.reserve(m_snapshot.size() * kSortFields + 1);
        for (const CatalogRecord& record : m_snapshot.records) {
            for (const ContentsText text : {record.title, record.author, record.distributor}) {
                m_sortKeys.offsets.push_back(static_cast<std::uint32_t>(m_sortKeys.text.size()));
                m_sortKeys.text += VellumLibrary::FoldForMatching(m_snapshot.view(text));
            }
        }
        m_sortKeys.offsets.push_back(static_cast<std::uint32_t>(m_sortKeys.text.size()));
    }
    return m_sortKeys.at(static_cast<std::size_t>(position) * kSortFields + field);
}

std::vector<int> ContentsSearchIndex::filter(const std::vector<int>& positions,
                                             const VellumLibrary::ContentsMatcher& matcher) const
{
    if (matcher.IsEmpty())
        return positions;
    if (m_matchKeys.offsets.empty()) {
        m_matchKeys.offsets.reserve(m_snapshot.size() + 1);
        for (const CatalogRecord& record : m_snapshot.records) {
            m_matchKeys.offsets.push_back(static_cast<std::uint32_t>(m_matchKeys.text.size()));
            m_matchKeys.text += VellumLibrary::ContentsMatcher::MatchKey(
                m_snapshot.view(record.title), m_snapshot.view(record.author), m_snapshot.view(record.distributor),
                m_snapshot.view(record.keywords));
        }
        m_matchKeys.offsets.push_back(static_cast<std::uint32_t>(m_matchKeys.text.size()));
    }
    std::vector<int> kept;
    for (int position : positions) {
        if (matcher.Matches(m_matchKeys.at(static_cast<std::size_t>(position))))
            kept.push_back(position);
    }
    return kept;
}
