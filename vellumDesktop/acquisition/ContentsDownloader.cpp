#include "acquisition/ContentsDownloader.h"

#include <fstream>
#include <mutex>
#include <random>
#include <strings.h>

#include "QNPdfLib/Exception.h"
#include "database/LibraryRunLock.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "common/QNUtilCodec.h"
#include "common/QNUtilFile.h"
#include "common/QNUtilSystem.h"
#include "protocol/SalesIconFiles.h"
#include "protocol/VLDTOSetContents.h"
#include "protocol/VLServerConnectionWrapper.h"
#include "database/VellumDB.h"
#include "database/VellumDBSession.h"
#include "database/VellumDBTransaction.h"
#include "database/VellumDBUtil.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "database/VellumDB_Sales.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"
#include "common/WebLibVocabulary.h"

namespace {

// The library tree holds the account's access code: it is private to its user.
const QNFileAttributes kPrivateFolder = QNUtil::createFileAttr(0700);
const QNFileAttributes kPrivateFile = QNUtil::createFileAttr(0600);

std::string localized(const std::string& key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

[[noreturn]] void raiseDesktop(const std::string& key)
{
    throw QNException(QNExceptionName::kDesktop, 0, localized(key));
}

bool isPlainHttp(const std::string& address)
{
    return address.size() >= 7 && ::strncasecmp(address.c_str(), "http://", 7) == 0;
}

std::string now()
{
    return VellumDB::CurrentUTCTime();
}

std::string newLabelId()
{
    return QNUtil::base16enc(QNUtil::randomData(8), false);
}

// A new file of the contents folder whose name no row of the library gives a content file or a
// thumbnail either: a content that is not downloaded yet holds its name without a file, and its
// download would otherwise write over this one.
std::string unnamedFilePath(const std::string& folder, VellumDB_Contents& contents, VellumDB_ContentsInfo& infos)
{
    constexpr int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const std::string path = VellumUtil::GetUniqueFilePath(folder, 8, kPrivateFile, kPrivateFolder, std::nullopt);
        const std::string name = QNUtil::lastPathComponent(path);
        if (!contents.SelectDataByColumn("file_name", name) && !infos.SelectDataByColumn("thumb_filename", name))
            return path;
        QNUtil::removeFileIfExist(path);
    }
    throw QNException(QNExceptionName::kOSError, 0, "No free file name in " + folder);
}

// The library connection the last registration left for the next one. A registration takes it
// out and puts it back, so that two at once (on two libraries) never share it.
std::mutex g_keptSessionMutex;
std::unique_ptr<VellumDBSession> g_keptSession;

std::unique_ptr<VellumDBSession> takeKeptSession()
{
    const std::lock_guard<std::mutex> lock(g_keptSessionMutex);
    return std::move(g_keptSession);
}

void keepSession(std::unique_ptr<VellumDBSession> session)
{
    const std::lock_guard<std::mutex> lock(g_keptSessionMutex);
    g_keptSession = std::move(session);
}

} // namespace

ContentsDownloader::ContentsDownloader(std::map<std::string, std::string> options, QNProgress::IControl* progress)
    : m_options(std::move(options)), m_progress(progress)
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    m_account =
        VLAccountInfo(identity.libraryId.value_or(""), identity.userId.value_or(""), identity.accessCode.value_or(""));
    auto input = m_options.find("Input");
    m_dataFile = std::make_unique<QNpdfdFile>(input == m_options.end() ? std::string() : input->second,
                                              m_account.getLibraryID());
}

std::string ContentsDownloader::libraryPath() const
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

template <class Table>
Table ContentsDownloader::libraryTable() const
{
    if (m_session)
        return Table(*m_session);
    return Table(libraryPath());
}

VellumDBTransaction ContentsDownloader::libraryTransaction() const
{
    if (m_session)
        return VellumDBTransaction(*m_session);
    return VellumDBTransaction(libraryPath());
}

std::string ContentsDownloader::meta(const std::string& key) const
{
    return m_dataFile->GetMetaData(key).value_or("");
}

int ContentsDownloader::contentsType() const
{
    const std::string type = meta("ContentsType");
    if (!type.empty() && type.find_first_not_of("0123456789") == std::string::npos)
        return type.size() <= 2 ? std::stoi(type) : 0;
    return VellumUtil::contentsTypeStrToEnum(type);
}

bool ContentsDownloader::IsUsableLabelPath(const std::string& tag)
{
    std::size_t depth = 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = tag.find('/', start);
        const std::size_t end = slash == std::string::npos ? tag.size() : slash;
        if (end == start)
            return false; // an empty label name
        if (slash == std::string::npos)
            return true;
        if (++depth > kMaxLabelDepth)
            return false;
        start = slash + 1;
    }
}

std::string ContentsDownloader::GetSpecifledLabel() const
{
    const std::string tag = meta("Tag");
    return tag.empty() ? localized("VLMsgUnlabeled") : tag;
}

std::optional<std::string> ContentsDownloader::GetDownloadID() const
{
    const std::string global = meta("GlobalDownloadID");
    if (!global.empty())
        return global;
    auto local = m_dataFile->GetMetaData("DownloadID");
    if (!local)
        return std::nullopt;
    return VellumUtil::ConvertDownloadID(*local, m_account.getUserID());
}

std::string ContentsDownloader::GetContentsID(const std::string& contentsPath, int fileType) const
{
    if (carriesContentsId(static_cast<ContentsType>(fileType)) && m_metaData)
        return m_metaData->GetContentsID();
    return VellumUtil::GetFileHash(contentsPath);
}

bool ContentsDownloader::isExistDownloadID(const std::string& downloadId) const
{
    auto contents = libraryTable<VellumDB_Contents>();
    contents.OpenContents_DB();
    contents.CreateTable();
    return contents.SelectDataByColumn("download_id", downloadId).has_value();
}

std::int32_t ContentsDownloader::GeneratSalesID() const
{
    auto sales = libraryTable<VellumDB_Sales>();
    sales.OpenContents_DB();
    sales.CreateTable();
    return GeneratSalesID(sales);
}

std::int32_t ContentsDownloader::GeneratSalesID(VellumDB_Sales& sales)
{
    // Drawn from 10000 up to the largest ID a row can hold.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int32_t> draw(10000, INT32_MAX);
    for (;;) {
        const std::int32_t id = draw(generator);
        if (!sales.SelectDataByColumn("sales_id", std::to_string(id)))
            return id;
    }
}

std::vector<Sales> ContentsDownloader::GetSalesInfo() const
{
    std::vector<Sales> out;
    for (int n = 1; n <= 10; ++n) {
        const std::string number = std::to_string(n);
        Sales entry;
        entry.title = meta("SalesTitle" + number);
        entry.url = meta("SalesURL" + number);
        entry.iconurl = meta("SalesIconURL" + number);
        const std::string type = meta("SalesType" + number);
        try {
            entry.type = type.empty() ? 0 : std::stoi(type);
        } catch (...) {
            entry.type = 0;
        }
        if (!entry.iconurl.empty()) {
            const std::string name = QNUtil::lastPathComponent(entry.iconurl);
            entry.iconname = VellumUtil::IsPlainFileName(name) ? name : QNUtil::base16enc(QNUtil::randomData(8), false);
        }
        if (!entry.title.empty() || !entry.url.empty() || !entry.iconurl.empty())
            out.push_back(std::move(entry));
    }
    return out;
}

bool ContentsDownloader::RegistUserContents(const std::string& contentsId, const std::string& downloadId)
{
    VLEntityContentsInfo record;
    record.DownloadID = downloadId;
    record.FileType = std::to_string(contentsType());
    record.ContentsID = contentsId;
    record.DownloadDate = now();
    record.LastModify = record.DownloadDate;
    record.Downloaded = "true";
    record.Title = meta("Title");
    record.Author = meta("Author");
    record.Keywords = meta("Keywords");
    record.DistributorName = meta("DistributorName");
    record.DistributorUrl = meta("DistributorURL");
    const std::string tag = meta("Tag");
    if (!tag.empty()) {
        auto labels = libraryTable<VellumDB_Label>();
        labels.OpenContents_DB();
        auto existing = labels.SelectDataByColumn("name", tag);
        VellumDB_labeltable label = existing.value_or(VellumDB_labeltable{});
        if (!existing) {
            // A label of that name is made once; an existing one is reused, never duplicated.
            label.label_id = newLabelId();
            label.name = tag;
            label.last_modify = now();
            labels.InsertData(label);
        }
        record.LabelID = label.label_id;
        record.LabelName = tag;
        record.LabelLastModify = now();
    }
    VLPRMSetContents params{m_account.getUserID(), m_account.getLibraryID(), m_account.getAccessCode(), {record}};
    auto answer = VLServerConnectionWrapper::AnnounceContents(params);
    if (answer && answer->hasStatus(WebLibStatus::kSetContentsOk))
        return true;
    m_refusal = RefusalText(answer, downloadId);
    return false;
}

std::string ContentsDownloader::RefusalText(const std::shared_ptr<VLDTO>& answer, const std::string& downloadId)
{
    // The record's own refusal says more than the answer's status ("no contents accepted").
    std::string status = answer ? answer->getStatus().value_or("") : std::string();
    std::string description = answer ? answer->getStatusDescription().value_or("") : std::string();
    if (auto set = std::dynamic_pointer_cast<VLDTOSetContents>(answer)) {
        for (const auto& refused : set->getErrorInfo()) {
            if (refused.DownloadID == downloadId) {
                status = refused.Status;
                description = refused.StatusDescription;
                break;
            }
        }
    }
    // No answer at all is no refusal: the server was not reached.
    std::string text =
        localized(answer && answer->isConnectionError() ? "VLErrNetworkNotReachable" : "VLErrContentRefused");
    if (!description.empty())
        text += "\n" + description;
    if (!status.empty())
        text += " (" + status + ")";
    return text;
}

std::optional<FileDownload::Error> ContentsDownloader::startDownload(std::string& contentsPath, std::string& thumbPath)
{
    VellumUtil::GetDirPath(VellumUtil::RootDir, true, kPrivateFolder);
    const std::string folder = *VellumUtil::GetDirPath(VellumUtil::ContentsDir, true, kPrivateFolder) + "/";
    {
        auto contents = libraryTable<VellumDB_Contents>();
        contents.OpenContents_DB();
        auto infos = libraryTable<VellumDB_ContentsInfo>();
        infos.OpenContents_DB();
        contentsPath = unnamedFilePath(folder, contents, infos);
        thumbPath = unnamedFilePath(folder, contents, infos);
    }

    // The content arrives whole and as a PDF file (every type that registers is one), or not at all.
    // The files reach the disk on a helper thread while the content is identified and announced;
    // AddToDB waits for that before its rows name them.
    const DownloadTarget::Limits contentLimits{FileDownload::kMaxContentBytes, true};
    constexpr auto kFlush = DownloadTarget::Flush::ByCaller;
    if (auto error = FileDownload::Fetch(meta("ContentsURL"), contentsPath, m_progress, 20, 60, contentLimits, nullptr,
                                         kFlush)) {
        QNUtil::removeFileIfExist(thumbPath);
        if (error->notPdfHead)
            throw QNException("", 0, localized("VLErrContentFormat") + "\nData = \"" + *error->notPdfHead + "\"");
        return error;
    }
    std::vector<std::string> fetched{contentsPath};
    // A store that has no thumbnail for the content names none; the views then show their own.
    if (!meta("ThumbURL").empty()) {
        if (auto error =
                FileDownload::Fetch(meta("ThumbURL"), thumbPath, m_progress, 60, 80,
                                    DownloadTarget::Limits{FileDownload::kMaxThumbnailBytes, false}, nullptr, kFlush))
            return error;
        fetched.push_back(thumbPath);
    }
    m_filesOnDisk = std::async(std::launch::async, DownloadTarget::MakeDurable, std::move(fetched));
    return std::nullopt;
}

std::int32_t ContentsDownloader::AddToDB(const std::string& contentsPath, const std::string& thumbPath,
                                         const std::string& contentsId, const std::string& downloadId,
                                         const std::shared_ptr<VLDTO>& storeRecord)
{
    // Every row of the content, its labels, tag and store entries, or none of them: a failure
    // or a kill on the way leaves the library as it was.
    VellumDBTransaction transaction = libraryTransaction();
    {
        VellumDB_ContentsDBInfo info(transaction);
        info.OpenContents_DB();
        info.CreateTable();
        if (!info.SelectDataFromName("version"))
            info.InsertData({"version", "6"});
    }

    VellumDB_contentstable content;
    content.contents_id = contentsId;
    content.download_id = downloadId;
    content.original_file_name = QNUtil::lastPathComponent(meta("ContentsURL"));
    content.file_name = QNUtil::lastPathComponent(contentsPath);
    content.file_type = std::to_string(contentsType());
    content.last_modify = now();
    content.registerd = 1;
    content.global_id = 1;
    std::int32_t id = 0;
    {
        VellumDB_Contents contents(transaction);
        contents.OpenContents_DB();
        contents.CreateTable();
        // Checked again under the write lock: another registration of the same purchase may
        // have finished since Process began.
        if (contents.SelectDataByColumn("download_id", downloadId))
            raiseDesktop("VLMsgExistDownloadID");
        id = contents.InsertData(content);
    }

    auto fromFileOrDocument = [&](const char* key, int type) -> std::optional<std::string> {
        const std::string value = meta(key);
        if (!value.empty())
            return value;
        if (m_metaData) {
            const std::string document = m_metaData->GetPDFMetaData(type);
            if (!document.empty())
                return document;
        }
        return std::nullopt;
    };
    auto orBlank = [&](const char* key) {
        const std::string value = meta(key);
        return value.empty() ? std::string(" ") : value;
    };
    VellumDB_contentsinfotable info;
    info.id = id;
    info.title = fromFileOrDocument("Title", MetaDataTitle);
    info.author = fromFileOrDocument("Author", MetaDataAuthor);
    info.keywords = fromFileOrDocument("Keywords", MetaDataKeywords);
    info.distributor_name = orBlank("DistributorName");
    info.distributor_url = orBlank("DistributorURL");
    std::optional<std::string>* metaFields[5][2] = {{&info.meta_name1, &info.meta_value1},
                                                    {&info.meta_name2, &info.meta_value2},
                                                    {&info.meta_name3, &info.meta_value3},
                                                    {&info.meta_name4, &info.meta_value4},
                                                    {&info.meta_name5, &info.meta_value5}};
    for (int n = 1; n <= 5; ++n) {
        *metaFields[n - 1][0] = m_dataFile->GetMetaData("MetaName" + std::to_string(n));
        *metaFields[n - 1][1] = m_dataFile->GetMetaData("MetaValue" + std::to_string(n));
    }
    info.page_count = 9999;
    info.thumb_filename = QNUtil::lastPathComponent(thumbPath);
    info.download_date = now();
    info.last_access_date = "";
    {
        VellumDB_ContentsInfo table(transaction);
        table.OpenContents_DB();
        table.InsertData(info);
    }

    {
        VellumDB_Label labels(transaction);
        labels.OpenContents_DB();
        if (!labels.SelectDataByColumn("label_id", WebLibLabel::kTrashBoxId)) {
            VellumDB_labeltable trash;
            trash.label_id = WebLibLabel::kTrashBoxId;
            trash.name = localized("VLMsgTrashBox");
            trash.last_modify = now();
            trash.registerd = 1;
            labels.InsertData(trash);
        }
        const std::string tag = meta("Tag");
        if (!tag.empty()) {
            std::string prefix;
            std::string wholeTagId;
            std::size_t start = 0;
            while (start <= tag.size()) {
                const std::size_t slash = tag.find('/', start);
                prefix = tag.substr(0, slash == std::string::npos ? tag.size() : slash);
                auto label = labels.SelectDataByColumn("name", prefix);
                if (label) {
                    label->last_modify = now();
                    label->delete_flag = 0;
                    labels.UpdateData(*label);
                } else {
                    label = VellumDB_labeltable{};
                    label->label_id = newLabelId();
                    label->name = prefix;
                    label->last_modify = now();
                    labels.InsertData(*label);
                }
                wholeTagId = label->label_id.value_or("");
                if (slash == std::string::npos)
                    break;
                start = slash + 1;
            }
            VellumDB_ContentsTag tags(transaction);
            tags.OpenContents_DB();
            tags.InsertData({id, wholeTagId});
        }
    }

    const auto entries = GetSalesInfo();
    if (!entries.empty()) {
        VellumDB_Sales sales(transaction);
        sales.OpenContents_DB();
        sales.CreateTable();
        VellumDB_ContentsSales links(transaction);
        links.OpenContents_DB();
        for (const auto& entry : entries) {
            VellumDB_salestable row;
            row.sales_id = GeneratSalesID(sales);
            row.sales_title = entry.title;
            row.sales_url = entry.url;
            // Named like the entries a synchronisation brings: the last part of an icon address
            // ("icon.png") is the same for many stores.
            row.icon_name = SalesIconFiles::IconName(row.sales_id, entry.iconurl);
            row.icon_url = entry.iconurl;
            row.type = entry.type;
            sales.InsertData(row);
            links.InsertData({id, row.sales_id});
        }
    }
    const bool supported = VLServerConnectionWrapper::ApplyContentsInfo(transaction, contentsId, storeRecord);
    // The rows name the fetched files: those are on disk first.
    if (m_filesOnDisk.valid()) {
        if (auto failure = m_filesOnDisk.get())
            throw QNException(QNExceptionName::kOSError, 0, *failure);
    }
    transaction.Commit();
    m_committed = true;
    if (!supported)
        VLServerConnectionWrapper::RaiseUnsupportedContents();
    return id;
}

std::string ContentsDownloader::Process()
{
    // One registration or synchronisation of the library at a time, also across processes.
    const LibraryRunLock library(
        [this] { VellumUtil::ProgressUpdate(m_progress, 0, LibraryRunLock::kWaitingMessageKey, true); });
    // Under the run lock no synchronisation can replace the library file, so the registration
    // keeps one connection to it throughout, and leaves it to the next registration, which takes
    // it up when the library is still the same file. After a failure the next one starts afresh.
    auto session = VellumDBSession::OnFile(takeKeptSession(), libraryPath());
    m_session = session.get();
    try {
        std::string label = Register();
        m_session = nullptr;
        keepSession(std::move(session));
        return label;
    } catch (...) {
        m_session = nullptr;
        throw;
    }
}

std::string ContentsDownloader::Register()
{
    const auto downloadId = GetDownloadID();
    if (!downloadId || downloadId->empty()) {
        // Say why the data file gave nothing, where we know it.
        switch (m_dataFile->state()) {
        case QNpdfdFile::State::NotForThisLibrary:
            raiseDesktop("VLErrDataFileOtherLibrary");
        case QNpdfdFile::State::Missing:
            raiseDesktop("VLErrDataFileMissing");
        case QNpdfdFile::State::NotAFile:
            raiseDesktop("VLErrNotADataFile");
        case QNpdfdFile::State::NotXml:
            raiseDesktop("VLErrDataFileDamaged");
        case QNpdfdFile::State::Read:
            break;
        }
        raiseDesktop("VLMsgHavenotDownloadID");
    }
    if (isExistDownloadID(*downloadId))
        raiseDesktop("VLMsgExistDownloadID");
    const int type = contentsType();
    if (!VellumUtil::isSupportedContentsType(type))
        raiseDesktop("VLMsgNonSupportedContents");
    if (const std::string tag = meta("Tag"); !tag.empty() && !IsUsableLabelPath(tag))
        raiseDesktop("VLErrDataFileLabel");
    // The message exchange leaves encryption only in debug mode; the store's addresses too.
    if (!VLServerConnectionWrapper::isAccessStaging()) {
        for (const char* key : {"ContentsURL", "ThumbURL"})
            if (isPlainHttp(meta(key)))
                raiseDesktop("VLErrDataFilePlainHttp");
    }

    VellumUtil::ProgressUpdate(m_progress, 10, "VLMsgOptionCheck", true);
    if (!m_options.count("Input"))
        throw QNException(QNExceptionName::kInvalidParam, "option \"Input\" not found.");

    VellumUtil::ProgressUpdate(m_progress, 20, "VLMsgDownloading", true);
    std::string contentsPath;
    std::string thumbPath;
    try {
        RegisterFetched(type, *downloadId, contentsPath, thumbPath);
    } catch (...) {
        // What a registration fetched is kept only by its commit: nothing else names it.
        if (!m_committed) {
            if (m_filesOnDisk.valid())
                m_filesOnDisk.wait();
            if (!contentsPath.empty())
                QNUtil::removeFileIfExist(contentsPath);
            if (!thumbPath.empty())
                QNUtil::removeFileIfExist(thumbPath);
        }
        throw;
    }
    VellumUtil::ProgressUpdate(m_progress, 100, "VLMsgComplete", true);
    return GetSpecifledLabel();
}

void ContentsDownloader::RegisterFetched(int type, const std::string& downloadId, std::string& contentsPath,
                                         std::string& thumbPath)
{
    if (auto error = startDownload(contentsPath, thumbPath))
        throw QNException("", 0,
                          QNUtil::format("Contents Download Error : \n    Code = %d, Description = \"%s", error->code,
                                         error->description.c_str()));

    if (type == 2 || type == 10) {
        try {
            m_metaData = std::make_unique<PDFMetaData>(contentsPath);
        } catch (const QNPdfLib::Exception& error) {
            throw QNException(QNExceptionName::kDesktop, 0, localized("VLErrContentFormat") + "\n" + error.what());
        }
    }
    const std::string contentsId = GetContentsID(contentsPath, type);
    if (!RegistUserContents(contentsId, downloadId))
        throw QNException("", 0, m_refusal);

    VellumUtil::ProgressUpdate(m_progress, 80, "VLMsgRegistering", true);
    // The store's record is fetched first, so that the library is written once, and no exchange
    // with the server happens while its write lock is held. Without an answer the rows are
    // written as the data file describes them.
    const auto storeRecord = VLServerConnectionWrapper::FetchContentsInfo(contentsId, m_account);
    AddToDB(contentsPath, thumbPath, contentsId, downloadId, storeRecord);
}
