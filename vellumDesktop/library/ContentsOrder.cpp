/*
 * Sorts a list of positions and leaves the contents themselves where they are. SortContents takes
 * the chosen field of each listed content, folds it if it is a text, and passes the keys with
 * their positions to SortKeyed, which sets the order. The sorted positions are then written back
 * over the caller's list. ContentsSortFieldNamed and SortsDescendingFirst supply the field and the
 * starting direction for that call.
 */
#include "library/ContentsOrder.h"

#include <string>

#include "library/TextFolding.h"

namespace VellumLibrary {

namespace {

const std::string& FieldOf(const LibraryContent& content, ContentsSortField field)
{
    switch (field) {
    case ContentsSortField::Title:
        return content.title;
    case ContentsSortField::Author:
        return content.author;
    case ContentsSortField::Distributor:
        return content.distributor;
    case ContentsSortField::Downloaded:
        return content.downloadDate;
    // Leaves the switch for the return below it, so that the function ends in a return whatever
    // the value.
    case ContentsSortField::LastOpened:
        break;
    }
    return content.lastAccessDate;
}

bool IsText(ContentsSortField field)
{
    return field == ContentsSortField::Title || field == ContentsSortField::Author ||
           field == ContentsSortField::Distributor;
}

} // namespace

std::optional<ContentsSortField> ContentsSortFieldNamed(std::string_view name)
{
    static const std::pair<std::string_view, ContentsSortField> kNames[] = {
        {"title", ContentsSortField::Title},
        {"author", ContentsSortField::Author},
        {"distributor", ContentsSortField::Distributor},
        {"downloaded", ContentsSortField::Downloaded},
        {"last-opened", ContentsSortField::LastOpened},
    };
    for (const auto& [known, field] : kNames)
        if (known == name)
            return field;
    return std::nullopt;
}

bool SortsDescendingFirst(ContentsSortField field)
{
    return IsDateField(field);
}

void SortContents(std::vector<std::size_t>& positions, const std::vector<LibraryContent>& contents,
                  ContentsSortField field, bool descending)
{
    // Each key is made once: folding per comparison would cost n log n conversions.
    std::vector<std::string> keys(contents.size());
    // Keys are stored by content position, not by list index, so each position must be below
    // contents.size(); contents not listed keep an unused empty key.
    for (const std::size_t position : positions) {
        const std::string& value = FieldOf(contents[position], field);
        keys[position] = IsText(field) ? FoldForMatching(value) : value;
    }
    // The views point into `keys`, which must not be changed until the sort is done.
    std::vector<std::pair<std::string_view, std::size_t>> keyed;
    keyed.reserve(positions.size());
    for (const std::size_t position : positions)
        keyed.emplace_back(keys[position], position);
    SortKeyed(keyed, field, descending);
    // Titles "b", "a", "c" with positions {2, 0, 1} come back ascending as {1, 0, 2}.
    for (std::size_t i = 0; i < keyed.size(); ++i)
        positions[i] = keyed[i].second;
}

} // namespace VellumLibrary
