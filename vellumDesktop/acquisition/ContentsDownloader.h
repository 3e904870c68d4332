#pragma once
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/FileDownload.h"
#include "metadata/PDFMetaData.h"
#include "common/QNProgress.h"
#include "metadata/QNpdfdFile.h"
#include "metadata/Sales.h"
#include "protocol/VLAccountInfo.h"

class VellumDB_Sales;
class VellumDBSession;
class VellumDBTransaction;
class VLDTO;

// Registers one store data file: fetches the content and its thumbnail into the contents folder,
// identifies the content, announces it to the web library and writes its library rows. One
// instance serves one data file; every failure leaves Process as an exception naming its cause,
// and a registration that does not commit removes the files it fetched. Worker threads only.
class ContentsDownloader final {
public:
    // Options: "Input" = the data file's path. The progress control may be null.
    ContentsDownloader(std::map<std::string, std::string> options, QNProgress::IControl* progress);

    // The whole registration; returns the label the content was filed under. Waits first for any
    // other registration or synchronisation of the library (LibraryRunLock).
    std::string Process();

    // A "Tag" deeper than this many labels is refused: every level is a label row.
    static constexpr std::size_t kMaxLabelDepth = 32;

    // Whether a "Tag" names a label path this library can hold: no empty label name (no leading,
    // trailing or doubled "/") and at most kMaxLabelDepth levels.
    static bool IsUsableLabelPath(const std::string& tag);
    // "Tag" when present and non-empty, else the localized "VLMsgUnlabeled".
    std::string GetSpecifledLabel() const;
    // The global download ID; nullopt when the data file has neither form.
    std::optional<std::string> GetDownloadID() const;
    std::string GetContentsID(const std::string& contentsPath, int fileType) const;
    bool isExistDownloadID(const std::string& downloadId) const;
    // A sales ID of at least 10000 that library_sales does not hold yet.
    std::int32_t GeneratSalesID() const;
    // Announces the content; true when the server accepted it ("10000"). Otherwise the reason
    // (RefusalText) is kept for the error Process raises.
    bool RegistUserContents(const std::string& contentsId, const std::string& downloadId);
    // Store entries 1 to 10 of the data file that have a title, address or icon address.
    std::vector<Sales> GetSalesInfo() const;
    // Writes the contents, information, label, tag and sales rows, and applies the store's record
    // (a GetContentsInfo answer, when given), in one transaction; returns the content's id.
    // Raises "VLMsgExistDownloadID" when the purchase was registered meanwhile, and what
    // VLServerConnectionWrapper::GetContentsInfo raises for a type this application cannot open
    // (after the commit, the row marked deleted).
    std::int32_t AddToDB(const std::string& contentsPath, const std::string& thumbPath, const std::string& contentsId,
                         const std::string& downloadId, const std::shared_ptr<VLDTO>& storeRecord = nullptr);
    // Fetches the content and the thumbnail into new files; nullopt on success. They reach the
    // disk in the background, before AddToDB commits rows that name them.
    std::optional<FileDownload::Error> startDownload(std::string& contentsPath, std::string& thumbPath);

    const QNpdfdFile& dataFile() const { return *m_dataFile; }

    // The localized refusal followed by what the server said of the record (or of the request)
    // and its status.
    static std::string RefusalText(const std::shared_ptr<VLDTO>& answer, const std::string& downloadId);

private:
    // Process after the run lock is taken.
    std::string Register();
    // Register from the download to the commit; fills the paths as soon as they are reserved.
    void RegisterFetched(int type, const std::string& downloadId, std::string& contentsPath, std::string& thumbPath);
    // A new sales ID, drawn through the table (inside the registration's transaction).
    static std::int32_t GeneratSalesID(VellumDB_Sales& sales);
    std::string meta(const std::string& key) const;
    int contentsType() const;
    std::string libraryPath() const;
    // A table object or a transaction on the registration's connection while Process runs,
    // otherwise on a connection of its own.
    template <class Table>
    Table libraryTable() const;
    VellumDBTransaction libraryTransaction() const;

    std::map<std::string, std::string> m_options;
    std::unique_ptr<QNpdfdFile> m_dataFile;
    QNProgress::IControl* m_progress = nullptr;
    std::unique_ptr<PDFMetaData> m_metaData;
    // The library's identity as it was when the registration began.
    VLAccountInfo m_account;
    VellumDBSession* m_session = nullptr; // while Process runs
    // What flushes the files startDownload fetched; its answer is the failure, if any.
    std::future<std::optional<std::string>> m_filesOnDisk;
    // Whether AddToDB committed rows naming the fetched files.
    bool m_committed = false;
    // Why the server did not accept the content (RegistUserContents).
    std::string m_refusal;
};
