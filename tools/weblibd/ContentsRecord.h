#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sqlite {
class SqliteStatement;
}

namespace weblibd {

class XmlAnswer;

// One content of an account as the list messages send it, read from the contents table joined
// with the store's publication of the same contents ID (which supplies the file addresses).
struct ContentsRecord {
    std::int64_t seq = 0;
    std::string downloadId, contentsId, fileType, downloadDate, lastAccessDate, lastModify, downloaded, recycleBin;
    bool deleted = false;
    std::optional<std::int64_t> fileSize, pageCount;
    std::string originalFileName, labelId, title, author, keywords, distributorName, distributorUrl;
    bool inStore = false;
    std::string storeFileName, storeThumbName;
    std::vector<std::string> salesIds;

    // The select list matching read(), for "FROM contents c LEFT JOIN publication p ON
    // p.contents_id = c.contents_id".
    static const char* columns();
    static ContentsRecord read(const sqlite::SqliteStatement& row, int firstColumn = 0);

    // A "ContentsNew" element: everything the server knows, empty texts left out.
    void writeNew(XmlAnswer& answer, const std::string& storeBaseUrl) const;
    // A "ContentsUpdate" element: the fields a change may touch, with the deletion flag and the
    // label ("0" when none).
    void writeUpdate(XmlAnswer& answer, const std::string& storeBaseUrl) const;

private:
    void writeAddresses(XmlAnswer& answer, const std::string& storeBaseUrl) const;
};

} // namespace weblibd
