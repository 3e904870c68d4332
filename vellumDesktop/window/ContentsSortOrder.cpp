/*
 * Turns a sort field and a direction into an ordering of catalog positions, and keeps that choice
 * in the settings. sort() pairs each position with a text key, read from the search index for text
 * fields and from the snapshot for dates, and leaves the comparing to VellumLibrary. clicked()
 * returns a new order and leaves this one as it is. load() and save() meet in the same two keys
 * and the same table of names.
 */
#include "window/ContentsSortOrder.h"

#include <algorithm>
#include <array>

#include "window/ContentsSearchIndex.h"
#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kFieldKey = "contents_sort_field";
constexpr const char* kDirectionKey = "contents_sort_direction";

// Listed in the order of Field's enumerators: name() uses the enumerator as the index and load()
// casts the index back, so reordering one side alone would misread stored settings.
constexpr std::array kNames = {"title", "author", "distributor", "downloaded", "lastopened"};

} // namespace

ContentsSortOrder ContentsSortOrder::clicked(Field field) const
{
    if (field == m_field)
        return {field, !m_descending};
    return {field, VellumLibrary::SortsDescendingFirst(field)};
}

std::string ContentsSortOrder::name(Field field)
{
    return kNames[static_cast<std::size_t>(field)];
}

bool ContentsSortOrder::comparesTexts() const
{
    return !VellumLibrary::IsDateField(m_field);
}

void ContentsSortOrder::sort(const ContentsSnapshot& snapshot, const ContentsSearchIndex* index,
                             std::vector<int>& positions) const
{
    // Without an index there are no texts to compare, so the positions keep the order they came
    // in.
    if (comparesTexts() && !index)
        return;
    const auto keyOf = [&](int position) -> std::string_view {
        const CatalogRecord& record = snapshot[static_cast<std::size_t>(position)];
        switch (m_field) {
        case Field::Title:
            return index->title(position);
        case Field::Author:
            return index->author(position);
        case Field::Distributor:
            return index->distributor(position);
        case Field::Downloaded:
            return snapshot.view(record.downloadDate);
        case Field::LastOpened:
            return snapshot.view(record.lastAccessDate);
        }
        return {};
    };
    // The keys are views, not copies, so the texts they point to must stay alive until the sort is
    // done.
    std::vector<std::pair<std::string_view, int>> keyed;
    keyed.reserve(positions.size());
    for (int position : positions)
        keyed.emplace_back(keyOf(position), position);
    VellumLibrary::SortKeyed(keyed, m_field, m_descending);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        positions[i] = keyed[i].second;
}

ContentsSortOrder ContentsSortOrder::load()
{
    const VellumConfigFile settings;
    const auto field = settings.GetConfigInfo(kFieldKey);
    const auto found = field ? std::find(kNames.begin(), kNames.end(), *field) : kNames.end();
    if (found == kNames.end())
        return {};
    // A missing or unknown direction counts as descending.
    return {static_cast<Field>(found - kNames.begin()), settings.GetConfigInfo(kDirectionKey) != "ascending"};
}

void ContentsSortOrder::save() const
{
    const VellumConfigFile settings;
    settings.SetConfigInfo(kFieldKey, name(m_field));
    settings.SetConfigInfo(kDirectionKey, m_descending ? "descending" : "ascending");
}
