#include "window/ContentsCatalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unordered_set>

#include "window/ContentsCatalogQuery.h"
#include "window/FolderEntryWatch.h"
#include "window/LabelNames.h"
#include "database/VellumDBStartup.h"
#include "common/VellumUtilPath.h"

namespace {

// Local file systems stamp changes to the nanosecond, from a clock that advances every few
// milliseconds; one without fractions of a second may stamp two changes alike a second apart.
constexpr long long kFineStampNs = 20'000'000;
constexpr long long kCoarseStampNs = 2'000'000'000;

} // namespace

// Names of what the folder holds that is no directory (links followed), read in one pass into one
// buffer, hashed: every content of the library is looked up in it after each change.
struct ContentsCatalog::FolderListing {
public:
    explicit FolderListing(const std::string& folder)
    {
        DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
        if (!dir)
            return;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        while (const dirent* entry = ::readdir(dir)) {
            bool file = entry->d_type != DT_DIR;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat info { };
                file = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode);
            }
            if (file) {
                const std::string_view name(entry->d_name);
                spans.emplace_back(m_text.size(), name.size());
                m_text.append(name);
            }
        }
        ::closedir(dir);
        m_names.reserve(spans.size());
        for (const auto& [offset, size] : spans)
            m_names.insert(std::string_view(m_text).substr(offset, size));
    }

    bool contains(std::string_view name) const { return m_names.count(name) != 0; }

private:
    std::string m_text;
    std::unordered_set<std::string_view> m_names;
};

bool ContentsCatalog::FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

ContentsCatalog::ContentsCatalog(std::string libraryPath) : m_libraryPath(std::move(libraryPath))
{ }

ContentsCatalog::~ContentsCatalog() = default;

std::shared_ptr<ContentsCatalog> ContentsCatalog::current()
{
    static std::weak_ptr<ContentsCatalog> shared;
    const std::string path = VellumDBStartup::DefaultPaths().library;
    auto catalog = shared.lock();
    if (!catalog || catalog->m_libraryPath != path) {
        catalog = std::make_shared<ContentsCatalog>(path);
        shared = catalog;
    }
    return catalog;
}

ContentsCatalog::FileStamp ContentsCatalog::stampOf(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_mtim};
}

bool ContentsCatalog::databaseChanged()
{
    // A database file put in place of the old one is read through a new connection.
    FileStamp database = stampOf(m_libraryPath);
    database.modified = {};
    if (!m_query || !(database == m_databaseStamp)) {
        m_query = std::make_unique<ContentsCatalogQuery>(m_libraryPath);
        m_query->OpenContents_DB();
        m_query->MapForReading();
        m_databaseStamp = database;
        m_dataVersion = -1;
    }
    const std::int64_t version = m_query->dataVersion();
    const bool same = m_records && version == m_dataVersion;
    m_dataVersion = version;
    return !same;
}

bool ContentsCatalog::folderChanged()
{
    // The folder is made with the first content; until then there is none to look at.
    if (m_contentsFolder.empty())
        m_contentsFolder = VellumUtil::GetDirPath(VellumUtil::ContentsDir).value_or("");
    if (!m_folderWatch && !m_contentsFolder.empty()) {
        // Every commit makes and removes the database's journal beside the contents.
        const std::string database = m_libraryPath.substr(m_libraryPath.find_last_of('/') + 1);
        auto watch = std::make_unique<FolderEntryWatch>(
            m_contentsFolder, std::vector<std::string>{database + "-journal", database + "-wal", database + "-shm"});
        if (watch->valid())
            m_folderWatch = std::move(watch);
    }
    if (m_folderWatch) {
        // Read the notices even when the listing is made anew, so that they start from now.
        const bool noticed = m_folderWatch->changed();
        const bool same = m_listing && m_listingWatched && !noticed;
        m_listingWatched = true;
        return !same;
    }
    const FileStamp folder = stampOf(m_contentsFolder);
    const bool same = m_listing && folder == m_folderStamp && !m_folderStampUnsure;
    m_folderStamp = folder;
    return !same;
}

std::shared_ptr<const ContentsCatalog::Records> ContentsCatalog::records()
{
    // The stamps and notices are taken before the reads: a change during them is seen next time.
    const bool rowsChanged = databaseChanged();
    const bool filesChanged = folderChanged();
    if (!rowsChanged && !filesChanged)
        return m_records;
    auto records = rowsChanged ? std::make_shared<Records>(m_query->readNewestFirst(m_records.get()))
                               : std::make_shared<Records>(*m_records);
    if (filesChanged) {
        // Without notices: any change to the folder after the listing begins gets a later stamp,
        // unless the stamp taken before is so recent that the file system's clock has not moved on.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const timespec& changed = m_folderStamp.modified;
        const long long sinceChange =
            (static_cast<long long>(now.tv_sec) - changed.tv_sec) * 1'000'000'000LL + (now.tv_nsec - changed.tv_nsec);
        m_folderStampUnsure = sinceChange < (changed.tv_nsec == 0 ? kCoarseStampNs : kFineStampNs);
        m_listing = std::make_unique<const FolderListing>(m_contentsFolder);
    }
    markPresentFiles(*records);
    m_records = std::move(records);
    return m_records;
}

void ContentsCatalog::markPresentFiles(Records& records) const
{
    const FolderListing& present = *m_listing;
    for (CatalogRecord& record : records.records) {
        // A database brought by a synchronisation may name any file: only plain names count, and
        // the folder's own entries are exactly those (no "/", and "." and ".." are directories).
        record.fileExists = present.contains(records.view(record.fileName));
    }
}

bool ContentsCatalog::isShownUnder(const QString& labelID, const std::optional<std::string>& tag)
{
    if (labelID == LabelNames::allContents())
        return !tag || QString::fromStdString(*tag) != LabelNames::trashBoxID();
    if (tag)
        return QString::fromStdString(*tag) == labelID;
    return labelID == LabelNames::unlabeled();
}

std::vector<int> ContentsCatalog::forLabels(const Records& records, const QStringList& labelIDs, bool withRecycled)
{
    std::vector<int> positions;
    const std::string trash = LabelNames::trashBoxID().toStdString();
    for (const QString& labelID : labelIDs) {
        // The same test as isShownUnder, on the stored bytes: no conversion per content.
        const bool all = labelID == LabelNames::allContents();
        const bool unlabeled = labelID == LabelNames::unlabeled();
        const std::string id = labelID.toStdString();
        const bool keepRecycled = withRecycled || labelID == LabelNames::trashBoxID();
        for (int i = 0; i < static_cast<int>(records.size()); ++i) {
            const CatalogRecord& record = records[static_cast<std::size_t>(i)];
            const std::string_view tag = records.view(record.tag);
            const bool shown = all ? (!record.tagged || tag != trash) : record.tagged ? tag == id : unlabeled;
            if (shown && record.deleteFlag != 1 && record.fileExists && (keepRecycled || record.recycle != 1))
                positions.push_back(i);
        }
    }
    return positions;
}

std::vector<int> ContentsCatalog::recycled(const Records& records)
{
    std::vector<int> positions;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const CatalogRecord& record = records[static_cast<std::size_t>(i)];
        if (record.recycle == 1 && record.deleteFlag != 1 && record.fileExists)
            positions.push_back(i);
    }
    return positions;
}
