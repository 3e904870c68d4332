#pragma once
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "window/CatalogRecord.h"

class ContentsCatalogQuery;
class FolderEntryWatch;

// Every content of the library as the content views show it, newest download first, kept in
// memory and read again only when the library changed: the rows when another connection
// committed to the database, the folder's listing when the contents folder gained or lost a file
// (not when only the database's journal beside them came and went). Refills of the views (a label switch,
// a redraw) then filter these rows instead of reading the database. Main thread only.
class ContentsCatalog final {
public:
    using Records = ContentsSnapshot;

    // The catalog of the library database at that path (with its contents folder).
    explicit ContentsCatalog(std::string libraryPath);
    ~ContentsCatalog();
    ContentsCatalog(const ContentsCatalog&) = delete;
    ContentsCatalog& operator=(const ContentsCatalog&) = delete;

    // The catalog of the current library, shared by whoever holds it (a second window, a view and
    // a one-off look-up read the library once between them).
    static std::shared_ptr<ContentsCatalog> current();

    // The rows as of now: the same object as before while nothing changed. Raises
    // "VellumDataBaseException" when the database cannot be read.
    std::shared_ptr<const Records> records();

    // Positions (in `records`) of the contents shown under the label IDs, label by label: a
    // label's own contents, the unlabeled ones, all but the trash box's; deleted contents and
    // those whose file is missing never, recycled ones only when `withRecycled`.
    static std::vector<int> forLabels(const Records& records, const QStringList& labelIDs, bool withRecycled);
    // Positions of the recycled contents (deleted ones and those without file left out).
    static std::vector<int> recycled(const Records& records);
    // Whether a content with that tag (nothing: no tag) shows under the label ID.
    static bool isShownUnder(const QString& labelID, const std::optional<std::string>& tag);

private:
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        bool operator==(const FileStamp& other) const;
    };
    struct FolderListing;
    static FileStamp stampOf(const std::string& path);
    bool databaseChanged();
    bool folderChanged();
    void markPresentFiles(Records& records) const;

    std::string m_libraryPath;
    std::string m_contentsFolder;
    std::unique_ptr<ContentsCatalogQuery> m_query;
    // Notices of the folder's entries, where the system gives them; else its time stamp counts.
    std::unique_ptr<FolderEntryWatch> m_folderWatch;
    std::unique_ptr<const FolderListing> m_listing;
    bool m_listingWatched = false;
    std::shared_ptr<const Records> m_records;
    std::int64_t m_dataVersion = -1;
    FileStamp m_databaseStamp;
    FileStamp m_folderStamp;
    // A folder changed within the file system's time stamp resolution of the last read may change
    // again without a new stamp: it is read again next time. (The database's journal lives there
    // too, so every commit also moves the folder's stamp.)
    bool m_folderStampUnsure = true;
};
