#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"

// What a front end reads of the library database about single contents: a content's row,
// description, tag and sales information, each one indexed look-up (whole lists come from one
// read: the window's ContentsCatalog, LibraryContents). Opens its own connections; lives for one
// task on one thread.
class ContentsReader final {
public:
    // The library's own database; raises "VellumDataBaseException" when it cannot be opened.
    ContentsReader();
    explicit ContentsReader(const std::string& libraryDBPath);

    std::vector<VellumDB_contentsinfotable> infoRowsNewestFirst();
    std::optional<VellumDB_contentsinfotable> infoOf(std::int32_t id);
    // The label ID of the content's tag; nothing for a content without tag.
    std::optional<std::string> tagOf(std::int32_t id);
    std::optional<VellumDB_contentstable> contentsOf(std::int32_t id);
    bool hasSalesInfo(std::int32_t id);
    // The sales sites of the content, in table order: sales ID and site title (empty when the
    // sales row is missing).
    std::vector<std::pair<std::int32_t, std::string>> salesSitesOf(std::int32_t id);

    // Full path of a file in the contents folder; empty for a name that is no plain file name.
    static std::string contentsFilePath(const std::optional<std::string>& fileName);

private:
    VellumDB_Contents m_contents;
    VellumDB_ContentsInfo m_info;
    VellumDB_ContentsTag m_tags;
    VellumDB_ContentsSales m_sales;
};
