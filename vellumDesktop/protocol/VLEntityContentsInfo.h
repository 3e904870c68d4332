/*
 * Carries one content's fields as plain optionals, so an unset field can be told from an empty
 * text or a zero. Nothing here checks or converts the values.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One content as the protocol sees it; every field is absent until set.
struct VLEntityContentsInfo {
    std::optional<std::string> DownloadID;
    std::optional<std::string> ContentsID;
    std::optional<std::string> FileType;
    std::optional<std::string> DownloadDate;
    std::optional<std::string> LastAccessDate;
    std::optional<std::string> LastModify;
    std::optional<std::string> Downloaded;
    std::optional<std::string> RecycleBin;
    std::optional<std::string> Delete;
    std::optional<std::int64_t> FileSize;
    // Absent means that no list was set, which differs from a list without IDs.
    std::optional<std::vector<std::string>> SalesIDs;
    std::optional<std::string> OriginalFileName;
    std::optional<std::int64_t> PageCount;
    std::optional<std::string> LabelID;
    std::optional<std::string> LabelName;
    std::optional<std::string> LabelLastModify;
    std::optional<std::string> Title;
    std::optional<std::string> Author;
    std::optional<std::string> Keywords;
    std::optional<std::string> DistributorName;
    // Read from the element DistributorURL; the member and element spellings differ in case.
    std::optional<std::string> DistributorUrl;
    std::optional<std::string> ContentsUrl;
    std::optional<std::string> ThumbUrl;
    // Text rather than a number, so leading zeros are kept.
    std::optional<std::string> CRC32;
};
