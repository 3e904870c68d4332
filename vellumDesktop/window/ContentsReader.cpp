/*
 * Reads the library database through four table objects on the same path, all opened by the
 * constructor. The information rows are queried at each call, while the tag, contents and sales
 * lookups share tables that loadAll reads into memory once. After the first lookup those answers
 * no longer follow the database, so fresh data needs a new reader.
 */
#include "ContentsReader.h"

#include "QNUtilFile.h"
#include "VellumDBStartup.h"
#include "VellumUtilPath.h"

ContentsReader::ContentsReader() : ContentsReader(VellumDBStartup::DefaultPaths().library)
{
}

ContentsReader::ContentsReader(const std::string& libraryDBPath)
    : m_contents(libraryDBPath), m_info(libraryDBPath), m_tags(libraryDBPath), m_sales(libraryDBPath)
{
    m_contents.OpenContents_DB();
    m_info.OpenContents_DB();
    m_tags.OpenContents_DB();
    m_sales.OpenContents_DB();
}

std::vector<VellumDB_contentsinfotable> ContentsReader::infoRowsNewestFirst()
{
    std::vector<VellumDB_contentsinfotable> rows;
    m_info.GetALlDataWithOrderColmn(rows, "download_date", true);
    return rows;
}

void ContentsReader::loadAll()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // A tag row without label ID is stored as an empty text, so tagOf can tell it from a content
    // with no tag row, which gives nullopt.
    for (const auto& tag : m_tags.GetAllData())
        m_tagById.emplace(tag.id, tag.label_id.value_or("")); // the first tag of a content counts
    std::vector<VellumDB_contentstable> rows;
    m_contents.GetAllData(rows);
    // The vector is only a stopover, so its rows are moved into the map instead of copied.
    for (auto& row : rows)
        m_contentsById.emplace(row.id, std::move(row));
    for (const auto& link : m_sales.GetAllData())
        m_withSales.insert(link.id);
}

std::optional<std::string> ContentsReader::tagOf(std::int32_t id)
{
    loadAll();
    const auto found = m_tagById.find(id);
    if (found == m_tagById.end())
        return std::nullopt;
    return found->second;
}

std::optional<VellumDB_contentstable> ContentsReader::contentsOf(std::int32_t id)
{
    loadAll();
    const auto found = m_contentsById.find(id);
    if (found == m_contentsById.end())
        return std::nullopt;
    return found->second;
}

bool ContentsReader::hasSalesInfo(std::int32_t id)
{
    loadAll();
    return m_withSales.count(id) > 0;
}

// Static, so a name can be resolved without opening the database.
std::string ContentsReader::contentsFilePath(const std::optional<std::string>& fileName)
{
    // The names come from the database, which a synchronisation may bring from the cloud copy:
    // one that could lead out of the contents folder names no file.
    if (!fileName || !VellumUtil::IsPlainFileName(*fileName))
        return {};
    return QNUtil::appendPathComponent(*VellumUtil::GetDirPath(VellumUtil::ContentsDir), *fileName);
}
