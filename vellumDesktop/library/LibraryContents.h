#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/LabelSelection.h"

namespace VellumLibrary {

// One content of the library as a front end lists it: its content row, description and first tag.
struct LibraryContent {
    std::int32_t id = 0;
    std::string downloadId;
    std::string contentsId;
    std::string fileType;
    std::string fileName;
    std::string title;
    std::string author;
    std::string distributor;
    std::string keywords;
    std::string downloadDate; // UTC, as stored (so it sorts as text)
    std::string lastAccessDate; // UTC, as stored; empty when never opened
    std::optional<std::string> tag; // label ID of the first tag
    std::int32_t pageCount = 0;
    std::int64_t fileSize = 0;
    std::int32_t recycle = 0;
    std::int32_t deleteFlag = 0;
    // Whether the content's file is a plain file name present in the contents folder.
    bool fileExists = false;
};

// Every described content of the library database at `libraryDBPath`, newest download first
// (contents downloaded at the same time in registration order), in one read of each table.
// `contentsFolder` is where the content files lie. Raises "VellumDataBaseException".
std::vector<LibraryContent> ReadContentsNewestFirst(const std::string& libraryDBPath,
                                                    const std::string& contentsFolder);

// Positions of the contents a label shows, as the library window's grid shows them: for each
// label ID in turn (from LabelIDsOfPath) the contents IsShownUnder it, leaving out those in the
// trash box (recycle 1); for the trash box's ID the contents in the trash box. Deleted contents
// never; contents without their file only when `withoutFile` (the window shows none of them).
std::vector<std::size_t> ContentsUnderLabels(const std::vector<LibraryContent>& contents,
                                             const std::vector<std::string>& labelIDs, const FixedLabelNames& names,
                                             bool withoutFile);

} // namespace VellumLibrary
