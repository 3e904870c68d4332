#pragma once
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogRecord.h"

// The texts the search field and the sort order compare, folded once per snapshot of the library
// (case and accents removed): each content's title, author, distributor and keywords. A keystroke
// then tests the folded query against these keys only: no conversion per content, no database.
class ContentsSearchIndex final {
public:
    // Folds every record of the snapshot; the snapshot must outlive nothing here (the texts are
    // copied).
    explicit ContentsSearchIndex(const ContentsSnapshot& snapshot);

    std::string_view title(int position) const { return view(position, 0); }
    std::string_view author(int position) const { return view(position, 1); }
    std::string_view distributor(int position) const { return view(position, 2); }

    // The words of a search text, folded; empty when it has none.
    static std::vector<std::string> queryWords(const QString& text);
    // The positions (in order) whose title, author, distributor or keywords hold every word.
    std::vector<int> filter(const std::vector<int>& positions, const std::vector<std::string>& words) const;
    bool matches(int position, const std::vector<std::string>& words) const;

private:
    static constexpr int kFields = 4;
    std::string_view view(int position, int field) const;
    std::string_view key(int position) const;

    std::string m_text;
    // Per record, where each field starts, and the end of the last: kFields + 1 offsets.
    std::vector<std::uint32_t> m_offsets;
};
