#pragma once
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "library/LibraryContents.h"

namespace VellumLibrary {

// The orders a content list can be sorted in. Texts compare after FoldForMatching (case and
// accents do not matter), dates as stored (UTC text); contents that compare equal keep their
// order before the sort, which is newest download first.
enum class ContentsSortField { Title, Author, Distributor, Downloaded, LastOpened };

// The field named "title", "author", "distributor", "downloaded" or "last-opened"; nullopt for
// any other name.
std::optional<ContentsSortField> ContentsSortFieldNamed(std::string_view name);

// Whether the field is a date (downloaded, last opened) rather than a text.
inline bool IsDateField(ContentsSortField field)
{
    return field == ContentsSortField::Downloaded || field == ContentsSortField::LastOpened;
}

// The direction a field takes when it is chosen: texts A to Z, dates newest first.
bool SortsDescendingFirst(ContentsSortField field);

// Whether a content whose key for `field` is `a` comes before one whose key is `b`: keys compare
// as stored text (folded texts, UTC dates), reversed when `descending`; an empty date (never
// opened) comes after every other in either direction.
inline bool ContentsKeyPrecedes(ContentsSortField field, bool descending, std::string_view a, std::string_view b)
{
    if (IsDateField(field) && a.empty() != b.empty())
        return b.empty();
    return descending ? b < a : a < b;
}

// Sorts (key, position) pairs by ContentsKeyPrecedes; equal keys keep their order. The one order
// of the window and vellumctl. A list already in order (the catalog's newest download first) is
// only checked.
template <typename Position>
void SortKeyed(std::vector<std::pair<std::string_view, Position>>& keyed, ContentsSortField field, bool descending)
{
    const auto before = [field, descending](const auto& a, const auto& b) {
        return ContentsKeyPrecedes(field, descending, a.first, b.first);
    };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before))
        std::stable_sort(keyed.begin(), keyed.end(), before);
}

// Sorts positions into `contents` by the field with SortKeyed, ascending (A to Z, oldest first)
// or descending with `descending`.
void SortContents(std::vector<std::size_t>& positions, const std::vector<LibraryContent>& contents,
                  ContentsSortField field, bool descending);

} // namespace VellumLibrary
