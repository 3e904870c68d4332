#pragma once
#include <string>
#include <vector>

#include "library/ContentsOrder.h"
#include "window/CatalogRecord.h"

class ContentsSearchIndex;

// The order of the content views: a sort field and its direction. The default is the newest
// download first. Kept in the application's settings (never in the library database, whose tables
// other clients read).
class ContentsSortOrder final {
public:
    // The library core's fields: the window and vellumctl sort by the same rule.
    using Field = VellumLibrary::ContentsSortField;

    ContentsSortOrder() = default;
    ContentsSortOrder(Field field, bool descending) : m_field(field), m_descending(descending) { }

    Field field() const { return m_field; }
    bool descending() const { return m_descending; }
    bool operator==(const ContentsSortOrder&) const = default;

    // The order after a click on a field's heading: the same field reversed, or the new field in
    // its natural direction (texts A to Z, dates newest first).
    ContentsSortOrder clicked(Field field) const;

    // Whether sorting compares folded texts (a text field), which `sort` then takes from the index.
    bool comparesTexts() const;
    // The positions sorted by the library core's rule (VellumLibrary::SortKeyed); equal contents
    // keep the given order. Texts compare folded (case and accents removed); a content never
    // opened comes after every opened one in either direction. The index may be null when no
    // texts are compared.
    void sort(const ContentsSnapshot& snapshot, const ContentsSearchIndex* index, std::vector<int>& positions) const;

    // The settings' names of the fields ("title", "author", "distributor", "downloaded", "lastopened").
    static std::string name(Field field);
    // The stored order; the default when none or an unknown one is stored.
    static ContentsSortOrder load();
    void save() const;

private:
    Field m_field = Field::Downloaded;
    bool m_descending = true;
};
