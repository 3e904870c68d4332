#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/CatalogRecord.h"
#include "library/ContentsMatcher.h"

// The folded texts the search field and the sort order compare, made once per snapshot of the
// library: each content's match key (title, author, distributor and keywords, as the library's
// matcher wants it), whose fields are also the folded title, author and distributor for sorting.
// A keystroke then tests the matcher against the keys only: no conversion, no database.
// Immutable once made: safe to read from any thread.
class ContentsSearchIndex final {
public:
    // Folds every content of the snapshot. Contents whose texts are the same as in `previous` (the
    // index of an earlier snapshot) take their folded texts from it instead: a change of the
    // library costs what changed. `previous` is not kept.
    explicit ContentsSearchIndex(std::shared_ptr<const ContentsSnapshot> snapshot,
                                 const ContentsSearchIndex* previous = nullptr);

    const std::shared_ptr<const ContentsSnapshot>& snapshot() const { return m_snapshot; }

    // Folded texts for sorting (case, accents and width forms removed).
    std::string_view title(int position) const { return field(position, 0); }
    std::string_view author(int position) const { return field(position, 1); }
    std::string_view distributor(int position) const { return field(position, 2); }
    // The content's ContentsMatcher::MatchKey.
    std::string_view matchKey(int position) const;

    // The positions (in order) whose content the matcher accepts.
    std::vector<int> filter(const std::vector<int>& positions, const VellumLibrary::ContentsMatcher& matcher) const;

private:
    // Title, author, distributor, keywords; each followed by the matcher's field separator.
    static constexpr std::size_t kFields = 4;

    std::string_view field(int position, std::size_t field) const;
    // Where the previous index holds the content of that ID, if it does.
    int positionOf(std::int32_t id) const;
    bool sameTexts(const CatalogRecord& record, const ContentsSearchIndex& previous, int previousPosition) const;

    std::shared_ptr<const ContentsSnapshot> m_snapshot;
    // All folded texts in one buffer, and where each content's fields start (one more at the end).
    std::string m_text;
    std::vector<std::uint32_t> m_starts;
    // (content ID, position) sorted by ID, for the next index to find what it can take over.
    std::vector<std::pair<std::int32_t, int>> m_byId;
};
