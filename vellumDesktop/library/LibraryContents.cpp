/*
 * Loads the library's contents into one list and picks from it what a label shows. ContentsQuery
 * reads the contents by ascending ID, merges in their tags by the same order and only then sorts
 * by date. ContentsUnderLabels works on that list without touching the database or the disk, since
 * tag, flags and file presence are kept in each entry. Its results are positions, so they hold
 * only while the list keeps its order.
 */
#include "library/LibraryContents.h"

#include <algorithm>
#include <map>

#include "common/QNUtilFile.h"
#include "database/VellumDB.h"

namespace VellumLibrary {

namespace {

// The inner join leaves out an ID that lacks a row in either table. The order by ID is required by
// the binary search that attaches the tags.
constexpr const char* kContents =
    "SELECT i.id AS id,i.title AS title,i.author AS author,i.distributor_name AS distributor_name,"
    "i.keywords AS keywords,i.download_date AS download_date,i.last_access_date AS last_access_date,"
    "i.page_count AS page_count,c.download_id AS download_id,c.contents_id AS contents_id,"
    "c.file_name AS file_name,c.file_type AS file_type,c.file_size AS file_size,c.recycle AS recycle,"
    "c.delete_flag AS delete_flag FROM library_contents_info i JOIN library_contents c ON c.id=i.id ORDER BY i.id";
// A content's first tag is the one stored first, as everywhere else in the library.
constexpr const char* kTags = "SELECT id,label_id FROM library_contents_tag ORDER BY id,rowid";

// Only a plain file name inside the contents folder counts: a stored name is never a path.
bool FileExists(const std::string& folder, const std::string& fileName)
{
    // An empty name or "." would test the folder itself, and ".." its parent.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
        return false;
    return QNUtil::fileExists(folder + "/" + fileName);
}

class ContentsQuery final : public VellumDB {
public:
    using VellumDB::VellumDB;

    std::vector<LibraryContent> read(const std::string& contentsFolder)
    {
        std::vector<LibraryContent> contents;
        Statement rows = Prepare(kContents);
        while (Next(rows)) {
            LibraryContent& content = contents.emplace_back();
            content.id = rows.int32("id");
            content.title = rows.textView("title");
            content.author = rows.textView("author");
            content.distributor = rows.textView("distributor_name");
            content.keywords = rows.textView("keywords");
            content.downloadDate = rows.textView("download_date");
            content.lastAccessDate = rows.textView("last_access_date");
            content.pageCount = rows.int32("page_count");
            content.downloadId = rows.textView("download_id");
            content.contentsId = rows.textView("contents_id");
            content.fileName = rows.textView("file_name");
            content.fileType = rows.textView("file_type");
            content.fileSize = rows.int64("file_size");
            content.recycle = rows.int32("recycle");
            content.deleteFlag = rows.int32("delete_flag");
            content.fileExists = FileExists(contentsFolder, content.fileName);
        }
        const auto byId = [](const LibraryContent& content, std::int32_t id) { return content.id < id; };
        Statement tags = Prepare(kTags);
        auto next = contents.begin();
        while (Next(tags)) {
            const std::int32_t id = tags.int32("id");
            // Both sides ascend by ID, so the search resumes where the last one ended. With
            // contents 1, 3, 5 and tags for 2, 3, 3, the tag of 2 stops at content 3 and is
            // ignored, the first tag of 3 is kept and the second finds one already set.
            next = std::lower_bound(next, contents.end(), id, byId);
            if (next != contents.end() && next->id == id && !next->tag)
                next->tag = std::string(tags.textView("label_id"));
        }
        // Must follow the tag merge, which needs ID order; being stable, it leaves equal dates in
        // that order.
        std::stable_sort(contents.begin(), contents.end(), [](const LibraryContent& a, const LibraryContent& b) {
            return a.downloadDate > b.downloadDate;
        });
        return contents;
    }
};

} // namespace

std::vector<LibraryContent> ReadContentsNewestFirst(const std::string& libraryDBPath, const std::string& contentsFolder)
{
    ContentsQuery query(libraryDBPath);
    query.OpenContents_DB();
    return query.read(contentsFolder);
}

std::vector<std::size_t> ContentsUnderLabels(const std::vector<LibraryContent>& contents,
                                             const std::vector<std::string>& labelIDs, const FixedLabelNames& names,
                                             bool withoutFile)
{
    std::vector<std::size_t> positions;
    // Labels form the outer loop, so positions are grouped by label and need not ascend: for
    // labels A, B with content 0 under B and content 1 under A the result is 1, 0. An ID listed
    // twice would repeat its contents.
    for (const std::string& labelID : labelIDs) {
        const bool trashBox = labelID == kTrashBoxID;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const LibraryContent& content = contents[i];
            if (content.deleteFlag == 1 || (!withoutFile && !content.fileExists))
                continue;
            // For the trash box the recycle mark alone decides, and the tag is not consulted.
            const bool shown =
                trashBox ? content.recycle == 1 : content.recycle != 1 && IsShownUnder(labelID, content.tag, names);
            if (shown)
                positions.push_back(i);
        }
    }
    return positions;
}

} // namespace VellumLibrary
