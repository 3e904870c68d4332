/*
 * Builds one buffer of folded texts from a library snapshot and answers searches and sort
 * comparisons from it. The constructor appends four fields per record and notes where each starts,
 * so a field or a whole match key is a slice between two offsets. Unchanged records copy their
 * slices from the previous index, found there by ID. The returned views point into the buffer, so
 * they must not outlive the index.
 */
#include "window/ContentsSearchIndex.h"

#include <algorithm>

#include "library/TextFolding.h"

ContentsSearchIndex::ContentsSearchIndex(std::shared_ptr<const ContentsSnapshot> snapshot,
                                         const ContentsSearchIndex* previous)
    : m_snapshot(std::move(snapshot))
{
    const ContentsSnapshot& records = *m_snapshot;
    // One entry per field plus the end mark: 3 records need 13.
    m_starts.reserve(records.size() * kFields + 1);
    m_text.reserve(previous ? previous->m_text.size() : records.textSize());
    m_byId.reserve(records.size());
    for (std::size_t position = 0; position < records.size(); ++position) {
        const CatalogRecord& record = records[position];
        m_byId.emplace_back(record.id, static_cast<int>(position));
        const int before = previous ? previous->positionOf(record.id) : -1;
        const bool reused = before >= 0 && sameTexts(record, *previous, before);
        for (std::size_t f = 0; f < kFields; ++f) {
            // Offsets have 32 bits, which limits the buffer to 4 GiB.
            m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
            if (reused) {
                m_text += previous->field(before, f);
            } else {
                const ContentsText text = f == 0   ? record.title
                                          : f == 1 ? record.author
                                          : f == 2 ? record.distributor
                                                   : record.keywords;
                m_text += VellumLibrary::FoldForMatching(records.view(text));
            }
            // Also needed for reused fields, since field() returns them without it.
            m_text += VellumLibrary::ContentsMatcher::kFieldSeparator;
        }
    }
    // The end mark lets the last field compute its length like the others.
    m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
    // positionOf does a binary search, which needs this order.
    std::sort(m_byId.begin(), m_byId.end());
}

std::string_view ContentsSearchIndex::field(int position, std::size_t field) const
{
    const std::size_t at = static_cast<std::size_t>(position) * kFields + field;
    // Without the separator that follows the field.
    return std::string_view(m_text).substr(m_starts[at], m_starts[at + 1] - m_starts[at] - 1);
}

std::string_view ContentsSearchIndex::matchKey(int position) const
{
    const std::size_t at = static_cast<std::size_t>(position) * kFields;
    // The separators between the four fields stay in the key; only the last one is cut.
    return std::string_view(m_text).substr(m_starts[at], m_starts[at + kFields] - m_starts[at] - 1);
}

int ContentsSearchIndex::positionOf(std::int32_t id) const
{
    // -1 is below any position, so the search lands on the first pair with this ID, if there is
    // one.
    const auto found = std::lower_bound(m_byId.begin(), m_byId.end(), std::pair<std::int32_t, int>(id, -1));
    return found != m_byId.end() && found->first == id ? found->second : -1;
}

bool ContentsSearchIndex::sameTexts(const CatalogRecord& record, const ContentsSearchIndex& previous,
                                    int previousPosition) const
{
    // Each record's texts must be viewed through its own snapshot. Comparing the unfolded texts is
    // enough, as equal texts fold alike.
    const ContentsSnapshot& now = *m_snapshot;
    const ContentsSnapshot& before = *previous.m_snapshot;
    const CatalogRecord& old = before[static_cast<std::size_t>(previousPosition)];
    return now.view(record.title) == before.view(old.title) && now.view(record.author) == before.view(old.author) &&
           now.view(record.distributor) == before.view(old.distributor) &&
           now.view(record.keywords) == before.view(old.keywords);
}

std::vector<int> ContentsSearchIndex::filter(const std::vector<int>& positions,
                                             const VellumLibrary::ContentsMatcher& matcher) const
{
    if (matcher.IsEmpty())
        return positions;
    std::vector<int> kept;
    // Keeps the incoming order, so a sorted list stays sorted after filtering.
    for (int position : positions) {
        if (matcher.Matches(matchKey(position)))
            kept.push_back(position);
    }
    return kept;
}
