#include "window/ContentsSortOrder.h"

#include <algorithm>
#include <array>
#include <functional>

#include "window/ContentsSearchIndex.h"
#include "common/VellumConfigFile.h"

namespace {

constexpr const char* kFieldKey = "contents_sort_field";
constexpr const char* kDirectionKey = "contents_sort_direction";

constexpr std::array kNames = {"title", "author", "distributor", "downloaded", "lastopened"};

bool isDate(ContentsSortOrder::Field field)
{
    return field == ContentsSortOrder::Field::Downloaded || field == ContentsSortOrder::Field::LastOpened;
}

} // namespace

ContentsSortOrder ContentsSortOrder::clicked(Field field) const
{
    if (field == m_field)
        return {field, !m_descending};
    return {field, isDate(field)};
}

std::string ContentsSortOrder::name(Field field)
{
    return kNames[static_cast<std::size_t>(field)];
}

bool ContentsSortOrder::comparesTexts() const
{
    return !isDate(m_field);
}

void ContentsSortOrder::sort(const ContentsSnapshot& snapshot, const ContentsSearchIndex* index,
                             std::vector<int>& positions) const
{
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
    // The catalog's own order is newest download first: the default keeps the views' order as it
    // is, and its reverse needs no text compared.
    if (m_field == Field::Downloaded) {
        if (!m_descending)
            std::sort(positions.begin(), positions.end(), std::greater<>());
        return;
    }
    // Dates sort as stored (UTC text); empty ones go last in either direction.
    const bool emptyLast = isDate(m_field);
    std::vector<std::pair<std::string_view, int>> keyed;
    keyed.reserve(positions.size());
    for (int position : positions)
        keyed.emplace_back(keyOf(position), position);
    const bool descending = m_descending;
    std::stable_sort(keyed.begin(), keyed.end(), [emptyLast, descending](const auto& a, const auto& b) {
        if (emptyLast && a.first.empty() != b.first.empty())
            return b.first.empty();
        return descending ? b.first < a.first : a.first < b.first;
    });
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
    return {static_cast<Field>(found - kNames.begin()), settings.GetConfigInfo(kDirectionKey) != "ascending"};
}

void ContentsSortOrder::save() const
{
    const VellumConfigFile settings;
    settings.SetConfigInfo(kFieldKey, name(m_field));
    settings.SetConfigInfo(kDirectionKey, m_descending ? "descending" : "ascending");
}
