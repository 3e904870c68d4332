#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "VellumDB_Contents.h"
#include "VellumDB_ContentsInfo.h"
#include "VellumDB_ContentsSales.h"
#include "VellumDB_ContentsTag.h"

// What the content views read of the library database for one refill: the content information
// rows newest download first, and per content its row, its tag and whether it has sales
// information. Opens its own connections; lives for one refill on one thread.
class ContentsReader final {
public:
    // The library's own database; raises "VellumDataBaseException" when it cannot be opened.
    ContentsReader();
    explicit ContentsReader(const std::string& libraryDBPath);

    std::vector<VellumDB_contentsinfotable> infoRowsNewestFirst();
    // The label ID of the content's tag; nothing for a content without tag.
    std::optional<std::string> tagOf(std::int32_t id);
    std::optional<VellumDB_contentstable> contentsOf(std::int32_t id);
    bool hasSalesInfo(std::int32_t id);

    // Full path of a file in the contents folder; empty for a name that is no plain file name.
    static std::string contentsFilePath(const std::optional<std::string>& fileName);

private:
    // Reads the tag, contents and sales tables whole on first use: a few queries per refill
    // instead of three per content.
    void loadAll();

    bool m_loaded = false;
    std::unordered_map<std::int32_t, std::string> m_tagById;
    std::unordered_map<std::int32_t, VellumDB_contentstable> m_contentsById;
    std::set<std::int32_t> m_withSales;
    VellumDB_Contents m_contents;
    VellumDB_ContentsInfo m_info;
    VellumDB_ContentsTag m_tags;
    VellumDB_ContentsSales m_sales;
};
