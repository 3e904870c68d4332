#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window/CatalogRecord.h"
#include "library/ContentsMatcher.h"

// The folded texts the search field and the sort order compare, made once per snapshot of the
// library and only when first needed: each content's match key (title, author, distributor and
// keywords, as the library's matcher wants it) and its folded title, author and distributor for
// sorting. A keystroke then tests the matcher against the keys only: no conversion, no database.
class ContentsSearchIndex final {
public:
    // Keeps a reference to the snapshot: it must outlive the index.
    explicit ContentsSearchIndex(const ContentsSnapshot& snapshot);

    // Folded texts for sorting (case, accents and width forms removed).
    std::string_view title(int position) const { return sortKey(position, 0); }
    std::string_view author(int position) const { return sortKey(position, 1); }
    std::string_view distributor(int position) const { return sortKey(position, 2); }

    // The positions (in order) whose content the matcher accepts.
    std::vector<int> filter(const std::vector<int>& positions, const VellumLibrary::ContentsMatcher& matcher) const;

private:
    static constexpr std::size_t kSortFields = 3;
    // Texts of all contents in one buffer: where each record's text starts, and where the last ends.
    struct Texts {
        std::string text;
        std::vector<std::uint32_t> offsets;
        std::string_view at(std::size_t i) const
        {
            return std::string_view(text).substr(offsets[i], offsets[i + 1] - offsets[i]);
        }
    };
    std::string_view sortKey(int position, std::size_t field) const;

    const ContentsSnapshot& m_snapshot;
    mutable Texts m_matchKeys;
    mutable Texts m_sortKeys;
};
