#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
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

// Sorts positions into `contents` by the field, ascending (A to Z, oldest first; a content never
// opened counts as opened before any other), or descending with `descending`.
void SortContents(std::vector<std::size_t>& positions, const std::vector<LibraryContent>& contents,
                  ContentsSortField field, bool descending);

} // namespace VellumLibrary
