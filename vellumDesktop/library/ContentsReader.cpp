/*
 * Answers questions about one content by looking its ID up in the tables of the library database.
 * The constructors open the four tables that the look-ups share, so the methods can query at once.
 * A missing row is an ordinary answer, given as nullopt, false or an empty list. Site titles lie
 * in a further table, which salesSitesOf opens when it needs it; contentsFilePath is static and
 * reads no table.
 */
#include "library/ContentsReader.h"

#include "common/QNUtilFile.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilPath.h"

ContentsReader::ContentsReader() : ContentsReader(VellumDBStartup::DefaultPaths().library)
{ }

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

std::optional<VellumDB_contentsinfotable> ContentsReader::infoOf(std::int32_t id)
{
    return m_info.SelectDataByColumn("id", std::to_string(id));
}

std::optional<std::string> ContentsReader::tagOf(std::int32_t id)
{
    // The first tag of a content counts.
    const auto tag = m_tags.SelectDataByColumn("id", std::to_string(id));
    if (!tag)
        return std::nullopt;
    // A tag row without a label ID gives an empty string, which callers can tell from nullopt, the
    // answer for no tag at all.
    return tag->label_id.value_or("");
}

std::optional<VellumDB_contentstable> ContentsReader::contentsOf(std::int32_t id)
{
    return m_contents.SelectDataFromID(id);
}

bool ContentsReader::hasSalesInfo(std::int32_t id)
{
    return !m_sales.SelectDataByColumn("id", std::to_string(id)).empty();
}

std::vector<std::pair<std::int32_t, std::string>> ContentsReader::salesSitesOf(std::int32_t id)
{
    std::vector<std::pair<std::int32_t, std::string>> sites;
    const auto links = m_sales.SelectDataByColumn("id", std::to_string(id));
    // A content without sales links is answered here, before the sales table is opened.
    if (links.empty())
        return sites;
    VellumDB_Sales sales(m_sales.path());
    sales.OpenContents_DB();
    for (const auto& link : links) {
        // A link whose sales row or title is missing still gets its entry, with an empty title, so
        // the result has as many entries as there are links.
        const auto entry = sales.SelectDataByColumn("sales_id", std::to_string(link.sales_id));
        sites.emplace_back(link.sales_id, entry ? entry->sales_title.value_or("") : std::string());
    }
    return sites;
}

std::string ContentsReader::contentsFilePath(const std::optional<std::string>& fileName)
{
    // The names come from the database, which a synchronisation may bring from the cloud copy:
    // one that could lead out of the contents folder names no file.
    if (!fileName || !VellumUtil::IsPlainFileName(*fileName))
        return {};
    return QNUtil::appendPathComponent(*VellumUtil::GetDirPath(VellumUtil::ContentsDir), *fileName);
}
