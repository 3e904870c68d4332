/*
 * Registers purchased data files against the fixture's server and checks what is left in the
 * library and its contents folder. A test stocks a publication, purchases it and registers the
 * data file, either in this process through OpenFile or in a child process through vellumctl. The
 * outcome is then read back from the tables, the number of files in the contents folder and the
 * header of the library file. Failures are brought about with altered data files, server faults,
 * locks held by a second SQLite connection and a kill in mid-write.
 */
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>

#include "common/ChildProcess.h"
#include "common/DataFileCipher.h"
#include "tools/weblibd/FaultInjector.h"
#include "acquisition/ContentsDownloader.h"
#include "acquisition/OpenContentsFile.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "tests/support/fixtures/RegistrationFixture.h"
#include "tests/support/RunProgram.h"
#include "database/VellumDB_Contents.h"
#include "database/DatabaseConnection.h"
#include "database/VellumDB_ContentsDBInfo.h"
#include "database/VellumDB_ContentsInfo.h"
#include "database/VellumDB_ContentsSales.h"
#include "database/VellumDB_ContentsTag.h"
#include "database/VellumDB_Label.h"
#include "metadata/QNpdfdFile.h"
#include "common/VellumUtilFile.h"
#include "common/VellumUtilPath.h"

namespace {

std::string library()
{
    return *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
}

// Callers index the result and count on the oldest registration coming first.
std::vector<VellumDB_contentstable> contentsRows()
{
    VellumDB_Contents contents(library());
    contents.OpenContents_DB();
    std::vector<VellumDB_contentstable> rows;
    contents.GetAllData(rows);
    return rows;
}

// Counts the regular files directly in the folder, leaving out one named "contents" and whatever
// lies in subfolders. The iterator throws when the folder does not exist, so it has to be there
// before the call.
std::size_t filesIn(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file() && entry.path().filename() != "contents" ? 1 : 0;
    return count;
}

// Runs a registration and returns the text of the error it raised ("" when none).
std::string registrationError(const std::string& dataFile)
{
    // Only a QNException becomes text; another exception goes on to the test and fails it. An
    // empty result stands for success, so callers that expect a refusal compare with a text or
    // check that it is not empty.
    try {
        std::string label;
        OpenFile(dataFile, nullptr, label);
        return {};
    } catch (const QNException& error) {
        return error.reason();
    }
}

// Works on a connection of its own, apart from the library's classes. A failed ASSERT leaves only
// this helper: the test is marked as failed but goes on after the call.
void execSql(const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(library().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The library file's change counter (bytes 24 to 27 of its header, big-endian): SQLite adds one
// for every transaction that changed the file.
std::uint32_t commitsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Starts as zeros, so a missing or short file reads as counter 0.
    unsigned char bytes[28] = {};
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // Bytes 0, 0, 1, 2 give 258. The count suits a library with a rollback journal; in WAL mode
    // SQLite need not raise it at each commit.
    return static_cast<std::uint32_t>(bytes[24]) << 24 | static_cast<std::uint32_t>(bytes[25]) << 16 |
           static_cast<std::uint32_t>(bytes[26]) << 8 | bytes[27];
}

// The class serves only as a way into the library here; the table counted is the one named,
// whichever class normally handles it.
int countRows(const std::string& table)
{
    VellumDB_Contents any(library());
    any.OpenContents_DB();
    return any.GetRowsFromTable(table);
}

// Every table of a registration, made as the first registration would make them.
void createTables()
{
    VellumDB_ContentsDBInfo info(library());
    info.OpenContents_DB();
    info.CreateTable();
    VellumDB_Contents contents(library());
    contents.OpenContents_DB();
    contents.CreateTable();
    VellumDB_ContentsInfo infos(library());
    infos.OpenContents_DB();
    infos.CreateTable();
    VellumDB_ContentsTag tags(library());
    tags.OpenContents_DB();
    tags.CreateTable();
    VellumDB_Label labels(library());
    labels.OpenContents_DB();
    labels.CreateTable();
    VellumDB_ContentsSales links(library());
    links.OpenContents_DB();
    links.CreateTable();
}

// These three characters are enough for text between elements, as quotes matter only inside
// attributes. The input is taken as plain text, so an ampersand that already begins an entity is
// escaped again.
std::string xmlText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A copy of the store's data file with some values replaced, enciphered for the same library.
std::string alteredDataFile(const std::string& dataFile, const std::string& libraryId,
                            const std::map<std::string, std::string>& changes)
{
    QNpdfdFile original(dataFile, libraryId);
    std::map<std::string, std::string> values;
    // Only string values are carried over; a value of another kind is missing from the copy.
    for (const auto& [key, value] : *original.GetDataDict())
        if (value.isString())
            values[key] = value.string();
    // A change replaces the store's value or adds a key that the original lacks. With no changes
    // for a key, the store's value stays.
    for (const auto& [key, value] : changes)
        values[key] = value;
    std::string xml = "<VellumData>";
    for (const auto& [key, value] : values)
        xml += "<" + key + ">" + xmlText(value) + "</" + key + ">";
    xml += "</VellumData>";
    // The counter lasts for the whole process, so several alterations of one data file get paths
    // of their own, ending in .altered1.vld, .altered2.vld and so on.
    static int altered = 0;
    const std::string path = dataFile + ".altered" + std::to_string(++altered) + ".vld";
    DataFileCipher(libraryId).encipherToFile(xml, path);
    return path;
}

// Deciphers the file on each call and gives an empty string for a key it does not hold.
std::string dataValue(const std::string& dataFile, const std::string& libraryId, const std::string& key)
{
    return QNpdfdFile(dataFile, libraryId).GetMetaData(key).value_or("");
}

} // namespace

TEST_F(RegistrationFixture, QnpdfContentEndToEndThroughTheCommandLine)
{
    // The icon address of the second shop climbs out of its folder with "..", and its sale is
    // still expected among the links at the end.
    const std::string contentsId = stock("QNPDF", "Store Title", {},
                                         {{"Shop One", "https://shop.one", "https://shop.one/icons/one.png", 1},
                                          {"Shop Two", "https://shop.two", "https://shop.two/../../x", 2}});
    const std::string dataFile = purchase(contentsId, "Novels/Cats");

    // The registration runs in another process, so all that the checks below find was really
    // written to the library file.
    const auto result = RunProgram({BuiltProgram("vellumctl"), "--bundle", m_bundle->path(), "add", dataFile});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "added: Novels/Cats\n");

    const auto rows = contentsRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row.contents_id, std::optional<std::string>(contentsId)) << "read from the file's tag";
    EXPECT_EQ(row.registerd, 1);
    EXPECT_EQ(row.file_type, std::optional<std::string>("2"));
    EXPECT_GT(row.file_size, 0) << "the store's information was applied";
    EXPECT_TRUE(QNUtil::fileExists(contentsFolder() + "/" + row.file_name.value_or("?")));

    VellumDB_ContentsInfo infos(library());
    infos.OpenContents_DB();
    // The information, tag and store rows are found through the id of the content's row, which
    // ties the tables together.
    const auto info = infos.SelectDataByColumn("id", std::to_string(row.id));
    ASSERT_TRUE(info);
    // The PDF itself says "Document title 1", so this shows that the store's title was the one
    // recorded.
    EXPECT_EQ(info->title, std::optional<std::string>("Store Title"));

    VellumDB_Label labels(library());
    labels.OpenContents_DB();
    const auto cats = labels.SelectDataByColumn("name", "Novels/Cats");
    ASSERT_TRUE(cats);
    EXPECT_TRUE(labels.SelectDataByColumn("name", "Novels"));
    std::vector<VellumDB_labeltable> all;
    labels.GetAllData(all);
    EXPECT_EQ(all.size(), 3u) << "trash, Novels and Novels/Cats, no duplicate";
    VellumDB_ContentsTag tags(library());
    tags.OpenContents_DB();
    // The content is filed under the innermost label, not under its parent "Novels", which was
    // made only to hold it.
    EXPECT_EQ(tags.SelectDataByColumn("id", std::to_string(row.id))->label_id, cats->label_id);

    VellumDB_ContentsSales links(library());
    links.OpenContents_DB();
    EXPECT_EQ(links.SelectDataByColumn("id", std::to_string(row.id)).size(), 2u);
}

TEST_F(RegistrationFixture, PdfContentIsIdentifiedByItsFileHash)
{
    const std::string contentsId = stock("PDF", "Plain");
    std::string label;
    OpenFile(purchase(contentsId), nullptr, label);
    // The purchase carries no tag, so OpenFile hands back the localized text for unlabeled
    // contents.
    EXPECT_EQ(label, localized("VLMsgUnlabeled"));
    const auto rows = contentsRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].contents_id, std::optional<std::string>(VellumUtil::GetFileHash(contentsFolder() + "/" +
                                                                                      rows[0].file_name.value_or(""))));

    // A second purchase of the same publication is a second content with the next id.
    OpenFile(purchase(contentsId), nullptr, label);
    // Both purchases have the same contents ID at the store, which does not make the second a
    // duplicate. The test of refused files shows that a repeated download ID does.
    const auto both = contentsRows();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].id, both[0].id + 1);
}

TEST_F(RegistrationFixture, RefusedDataFilesDownloadNothing)
{
    const std::string contentsId = stock("PDF", "Once");
    const std::string first = purchase(contentsId, {}, {}, "dl-1");
    std::string label;
    OpenFile(first, nullptr, label);
    // Counted after the one registration that succeeds, so each refusal below is measured against
    // the files that belong there.
    const std::size_t files = filesIn(contentsFolder());

    struct Case {
        const char* name;
        std::string dataFile;
        std::string key;
    };
    // The file is properly enciphered and well-formed, so it is the absent download ID that stops
    // it and not an earlier check.
    const std::string missingId = m_bundle->path() + "/no-id.vld";
    DataFileCipher(libraryId()).encipherToFile("<VellumData><ContentsType>PDF</ContentsType></VellumData>", missingId);
    // The purchases among the cases are made while this array is built. Their data files go to the
    // bundle's own folder, so they do not disturb the count of the contents folder.
    const Case cases[] = {
        {"same download ID again", first, "VLMsgExistDownloadID"},
        {"no download ID", missingId, "VLMsgHavenotDownloadID"},
        {"not for this library", purchase(contentsId, {}, "0123456789abcdef0123456789abcdef"),
         "VLErrDataFileOtherLibrary"},
        {"unsupported type", purchase(stock("EPUB", "Book")), "VLMsgNonSupportedContents"},
        {"missing data file", m_bundle->path() + "/nowhere.vld", "VLErrDataFileMissing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registrationError(c.dataFile), localized(c.key)) << c.name;
        EXPECT_EQ(filesIn(contentsFolder()), files) << c.name << ": nothing downloaded";
    }
    EXPECT_EQ(contentsRows().size(), 1u);
}

TEST_F(RegistrationFixture, AnHtmlPageServedAsTheContentIsRefusedAndReported)
{
    // The page's bytes are stocked as the publication's file, so the download itself succeeds and
    // only the look at the content can refuse it.
    const std::string dataFile =
        purchase(stock("PDF", "Broken", "<html><body>Sorry, this page is not here.</body></html>"));
    const std::string error = registrationError(dataFile);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves the rest of the quoted page open.
    EXPECT_EQ(error.rfind(localized("VLErrContentFormat") + "\nData = \"<html><body>Sorry", 0), 0u) << error;
    EXPECT_EQ(filesIn(contentsFolder()), 0u) << "a page is never kept as a content file";
    EXPECT_TRUE(contentsRows().empty());
}

TEST_F(RegistrationFixture, ServerRefusalRemovesTheDownloadedFiles)
{
    const std::string dataFile = purchase(stock("PDF", "Refused"));
    // Makes the server answer the SetContents request with status 10099. The purchase is already
    // made by then, so the fault meets the registration alone.
    weblibd::FaultInjector::set(m_server->database(), "SetContents", weblibd::FaultInjector::parse("status=10099"));
    const std::string error = registrationError(dataFile);
    EXPECT_EQ(error.rfind(localized("VLErrContentRefused"), 0), 0u) << error;
    EXPECT_NE(error.find("(10099)"), std::string::npos) << error;
    EXPECT_EQ(filesIn(contentsFolder()), 0u);
    EXPECT_TRUE(contentsRows().empty());
}

TEST_F(RegistrationFixture, UnreachableServerIsADownloadError)
{
    const std::string dataFile = purchase(stock("PDF", "Offline"));
    // The server stops only after the data file has been made. TearDown stops it once more, so
    // stop must bear a second call.
    m_server->stop();
    const std::string error = registrationError(dataFile);
    EXPECT_EQ(error.rfind("Contents Download Error : \n    Code = 7, Description = \"", 0), 0u) << error;
    EXPECT_TRUE(contentsRows().empty());
}

// A registration writes the content, its information, tag and store entries and the store's own
// record of the publication in one commit: one synchronised write of the library, not one per row.
TEST_F(RegistrationFixture, ARegistrationCommitsTheLibraryOnce)
{
    const std::vector<weblibd::StoreAdmin::Sale> sales = {
        {"Shop One", "https://shop.one", "https://shop.one/icons/one.png", 1},
        {"Shop Two", "https://shop.two", "https://shop.two/icons/two.png", 2}};
    // The first registration makes the tables and the label "Shelf".
    ASSERT_EQ(registrationError(purchase(stock("PDF", "First", {}, sales), "Shelf")), "");
    struct Case {
        const char* name;
        const char* type;
        std::string tag;
    };
    // The cases cover both ways of finding the contents ID, and a label that exists already. The
    // tables are there too, so no set-up work is mixed into the commits counted.
    const Case cases[] = {
        {"identified by its tag, no label", "QNPDF", ""},
        {"identified by its hash, no label", "PDF", ""},
        {"filed under a label the library has", "QNPDF", "Shelf"},
    };
    for (const auto& c : cases) {
        // Stocking and purchasing come before the counter is read, so that only the registration
        // lies between the two readings.
        const std::string dataFile = purchase(stock(c.type, c.name, {}, sales), c.tag);
        const std::uint32_t before = commitsOf(library());
        ASSERT_EQ(registrationError(dataFile), "") << c.name;
        // A counter at 41 has to read 42 afterwards; a commit for each row would take it further.
        EXPECT_EQ(commitsOf(library()) - before, 1u) << c.name;
    }
    // That commit holds the store's record too.
    const auto rows = contentsRows();
    // The first registration and the three cases.
    ASSERT_EQ(rows.size(), 4u);
    VellumDB_ContentsSales links(library());
    links.OpenContents_DB();
    for (const auto& row : rows) {
        EXPECT_GT(row.file_size, 0) << row.id;
        EXPECT_EQ(links.SelectDataByColumn("id", std::to_string(row.id)).size(), 2u) << row.id;
    }
}

// Registrations one after another share a library connection; a library file put in place
// between them (a synchronisation swaps in a new file) is the one the next registration writes.
TEST_F(RegistrationFixture, ALibraryFileSwappedInBetweenGetsTheNextRegistration)
{
    ASSERT_EQ(registrationError(purchase(stock("QNPDF", "Before the swap"))), "");
    const std::string swapped = library() + ".swapped";
    // Copying and renaming puts a different file under the same path. A connection opened earlier
    // still refers to the old file, which no longer has a name, and rows written through it would
    // be lost with it.
    std::filesystem::copy_file(library(), swapped);
    std::filesystem::rename(swapped, library());
    ASSERT_EQ(registrationError(purchase(stock("QNPDF", "After the swap"))), "");
    // Shows that the connection taken up after the swap goes on serving later registrations.
    ASSERT_EQ(registrationError(purchase(stock("QNPDF", "And one more"))), "");
    std::vector<std::string> titles;
    VellumDB_ContentsInfo infos(library());
    infos.OpenContents_DB();
    for (const auto& row : contentsRows())
        titles.push_back(infos.SelectDataByColumn("id", std::to_string(row.id))->title.value_or(""));
    // A row that went to the old file would be missing from this list, and a library begun anew
    // would lack the first title.
    EXPECT_EQ(titles, (std::vector<std::string>{"Before the swap", "After the swap", "And one more"}));
}

// A registration killed while it writes its rows leaves none of them: not the content, its
// information, its labels, its tag nor its store entries.
TEST_F(RegistrationFixture, KilledBetweenItsInsertsLeavesNoPartialRows)
{
    const std::string contentsId =
        stock("QNPDF", "Killed", {}, {{"Shop One", "https://shop.one", "https://shop.one/icons/one.png", 1}});
    const std::string dataFile = purchase(contentsId, "Shelf/Inner");
    // A trigger can be put only on a table that exists, so the tables cannot be left for the
    // registration to make. The trigger counts every combination of three copies of a 3000-row
    // table, 27,000,000,000 in all, while the transaction stays open.
    createTables();
    // The last insert of the registration then takes seconds: long enough to be killed in it.
    execSql(
        "CREATE TABLE spin(n INTEGER); WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000)"
        " INSERT INTO spin SELECT n FROM c;"
        "CREATE TRIGGER hold AFTER INSERT ON library_contents_sales BEGIN"
        " SELECT count(*) FROM spin a, spin b, spin c; END;");

    const std::string program = BuiltProgram("vellumctl");
    ChildProcess vellumctl({program, "--bundle", m_bundle->path(), "add", dataFile}, {});
    // The rows are being written while the library's journal is there; the trigger holds it.
    const std::string journal = library() + "-journal";
    // Counts looks in a row that found the journal, starting again at 0 when it is gone. 40 looks,
    // 10 ms apart, mean about 0.4 s in one stretch, which a short transaction before the held one
    // does not reach. The loop gives up after 4000 looks, about 40 s.
    int seen = 0;
    for (int i = 0; i < 4000 && seen < 40; ++i) {
        seen = std::filesystem::exists(journal) ? seen + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the program gets no chance to clean up and undoing the rows is
    // left to SQLite's journal.
    vellumctl.signal(SIGKILL);
    const int status = vellumctl.wait();
    // Had the program finished first, its rows would be committed and the counts below would say
    // nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the registration ended by itself";
    ASSERT_GE(seen, 40) << "never got to its rows";

    // The first access after the kill: SQLite finds the journal left behind and rolls the
    // unfinished transaction back. The trigger has to go as well, or the registration at the end
    // would be held in the same way.
    execSql("DROP TRIGGER hold; DROP TABLE spin;");
    EXPECT_EQ(countRows("library_contents"), 0);
    EXPECT_EQ(countRows("library_contents_info"), 0);
    EXPECT_EQ(countRows("library_contents_tag"), 0);
    EXPECT_EQ(countRows("library_contents_sales"), 0);
    EXPECT_EQ(countRows("library_sales"), 0);
    VellumDB_Label labels(library());
    labels.OpenContents_DB();
    EXPECT_FALSE(labels.SelectDataByColumn("name", "Shelf")) << "the label made for the tag went with it";

    // Nothing half-written stands in the way of registering it again.
    const auto result = RunProgram({program, "--bundle", m_bundle->path(), "add", dataFile});
    // The same data file is accepted, so its download ID was not left on record by the killed run.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(contentsRows().size(), 1u);
}

// A library database that another program keeps locked is an error the user sees, never an
// empty library: the purchase is neither downloaded nor registered a second time.
TEST_F(RegistrationFixture, BusyDatabaseStopsTheRegistration)
{
    const std::string contentsId = stock("PDF", "Busy");
    const std::string dataFile = purchase(contentsId, {}, {}, "dl-busy");
    // The content must be registered beforehand: a lookup that took the locked library for an
    // empty one would then fetch it again.
    ASSERT_EQ(registrationError(dataFile), "");
    const std::size_t files = filesIn(contentsFolder());

    // Shortens the wait for the lock to 200 ms, so that the test does not sit out the usual
    // timeout.
    VellumDBDetail::DatabaseConnection::SetBusyTimeout(200);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(library().c_str(), &holder), SQLITE_OK);
    // With a rollback journal an exclusive transaction shuts out readers too, so the registration
    // cannot even look up the download ID.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string name;
    // Caught here and not through registrationError, because the exception's name is what is
    // checked, not its text.
    try {
        std::string label;
        OpenFile(dataFile, nullptr, label);
    } catch (const QNException& error) {
        name = error.name();
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The timeout is a static setting that would otherwise carry over to the tests that follow.
    VellumDBDetail::DatabaseConnection::SetBusyTimeout(VellumDBDetail::DatabaseConnection::kBusyTimeoutMs);

    EXPECT_EQ(name, "VellumDataBaseException");
    EXPECT_EQ(filesIn(contentsFolder()), files);
    // With the lock gone the file is refused as known, which shows that the earlier row is still
    // there and readable.
    EXPECT_EQ(registrationError(dataFile), localized("VLMsgExistDownloadID"));
    EXPECT_EQ(contentsRows().size(), 1u);
}

// A registration that does not commit leaves nothing of what it fetched, whichever step after
// the download failed: the content file and its thumbnail go with the failure.
TEST_F(RegistrationFixture, FailedRegistrationsRemoveWhatTheyFetched)
{
    ASSERT_EQ(registrationError(purchase(stock("PDF", "Kept"))), "");
    const std::size_t files = filesIn(contentsFolder());
    // The content file and its thumbnail.
    ASSERT_EQ(files, 2u);

    struct Case {
        const char* name;
        std::string dataFile;
        std::function<void()> before;
        std::function<void()> after;
    };
    // Serves as the base for the first case, whose thumbnail address is the content's own address
    // with "-missing" added: the content can be fetched, the thumbnail cannot.
    const std::string thumbless = purchase(stock("PDF", "No thumbnail"));
    // Opened by one function of the busy case and closed by the other. Both hold it by reference,
    // so it is declared before the cases and outlives them.
    sqlite3* holder = nullptr;
    const std::vector<Case> cases = {
        {"the thumbnail is missing at the store",
         alteredDataFile(thumbless, libraryId(),
                         {{"ThumbURL", dataValue(thumbless, libraryId(), "ContentsURL") + "-missing"}}),
         {},
         {}},
        {"a QNPDF without its tag",
         alteredDataFile(purchase(stock("PDF", "Untagged")), libraryId(), {{"ContentsType", "QNPDF"}}),
         {},
         {}},
        {"the library is busy at the commit", purchase(stock("PDF", "Busy at commit")),
         [&] {
             VellumDBDetail::DatabaseConnection::SetBusyTimeout(200);
             ASSERT_EQ(sqlite3_open(library().c_str(), &holder), SQLITE_OK);
             // An immediate transaction keeps other writers out but still lets them read, so the
             // lookups and the download go through and the failure comes only when the rows are
             // written.
             ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(holder);
             VellumDBDetail::DatabaseConnection::SetBusyTimeout(VellumDBDetail::DatabaseConnection::kBusyTimeoutMs);
         }},
    };
    // Carries the surplus of one case into the next, so only the case that left a file fails. With
    // 2 files at the start and 1 left by the first case, the second is measured against 3.
    std::size_t leftOver = 0;
    for (const auto& c : cases) {
        // An empty function throws when called, and most cases have nothing to prepare.
        if (c.before)
            c.before();
        const std::string error = registrationError(c.dataFile);
        // Gives the lock back before the checks, so the next case finds the library free.
        if (c.after)
            c.after();
        EXPECT_NE(error, "") << c.name;
        EXPECT_EQ(filesIn(contentsFolder()), files + leftOver) << c.name << ": " << error;
        leftOver = filesIn(contentsFolder()) - files;
    }
    std::printf("%zu failed registrations left %zu files\n", cases.size(), leftOver);
    EXPECT_EQ(contentsRows().size(), 1u);
}

// Each refusal of a data file, or of the server, names its own cause, and none downloads
// anything: a file that is no data file, bad XML, a label path that would make thousands of
// labels or an empty label name, an address that would fetch the content unencrypted, text the
// web library finds too long.
TEST_F(RegistrationFixture, EachRefusalNamesItsCause)
{
    // No registration has succeeded in this test yet, and filesIn needs the folder to exist.
    std::filesystem::create_directories(contentsFolder());
    const std::string contentsId = stock("PDF", "Causes");
    const std::string store = purchase(contentsId);
    // The altered files come from one purchase and share its download ID. That works only as long
    // as each refusal leaves nothing on record.
    const auto altered = [&](const std::map<std::string, std::string>& changes) {
        return alteredDataFile(store, libraryId(), changes);
    };
    const std::string damaged = m_bundle->path() + "/damaged.vld";
    // The text breaks off inside a closing tag but is enciphered correctly, so deciphering
    // succeeds and reading the XML fails.
    DataFileCipher(libraryId()).encipherToFile("<VellumData><DownloadID>d1</Download", damaged);
    // Begins with one level and adds as many as are allowed, which makes one too many: with a
    // limit of 3 the path would be L/L/L/L.
    std::string deep = "L";
    for (std::size_t level = 1; level <= ContentsDownloader::kMaxLabelDepth; ++level)
        deep += "/L";
    struct Case {
        const char* name;
        std::string dataFile;
        std::string expected; // the whole message, or its start
    };
    // The slashes stand for a path of empty names only. One of the plain addresses has its scheme
    // in capitals, so the comparison must not depend on case. The last text passes the checks on
    // the data file and is refused by the server, whose own message and status follow the
    // localized line.
    const std::vector<Case> cases = {
        {"a folder", m_bundle->path(), localized("VLErrNotADataFile")},
        {"damaged XML", damaged, localized("VLErrDataFileDamaged")},
        {"4,000 slashes", altered({{"Tag", std::string(4000, '/')}}), localized("VLErrDataFileLabel")},
        {"an empty label name", altered({{"Tag", "Novels//SF"}}), localized("VLErrDataFileLabel")},
        {"a trailing slash", altered({{"Tag", "Novels/"}}), localized("VLErrDataFileLabel")},
        {"one level too deep", altered({{"Tag", deep}}), localized("VLErrDataFileLabel")},
        {"plain http content address", altered({{"ContentsURL", "http://127.0.0.1:9/c.pdf"}}),
         localized("VLErrDataFilePlainHttp")},
        {"plain http thumbnail address", altered({{"ThumbURL", "HTTP://127.0.0.1:9/t.png"}}),
         localized("VLErrDataFilePlainHttp")},
        {"text too long for the web library", altered({{"Title", std::string(5000, 't')}}),
         localized("VLErrContentRefused") + "\ntext too long (20010)"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        // The time around this call is printed for the reader and not checked.
        const std::string error = registrationError(c.dataFile);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Compares only as many characters as are expected, so a message may go on with details.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.name << ": " << error;
        EXPECT_EQ(filesIn(contentsFolder()), 0u) << c.name;
        std::printf("%s: refused in %.2f s\n", c.name, seconds);
    }
    EXPECT_TRUE(contentsRows().empty());

    // The deepest path still allowed files the content under one label per level.
    deep.erase(deep.size() - 2);
    // The last "/L" has been cut off, which leaves exactly the allowed depth. The download ID is
    // the one used in the refused files, so success also shows that none of them was recorded.
    ASSERT_EQ(registrationError(altered({{"Tag", deep}})), "");
    // Each level is a label with its full path as name. With a limit of 3 these are L, L/L and
    // L/L/L, and the trash box makes 4.
    EXPECT_EQ(countRows("library_label"), static_cast<int>(ContentsDownloader::kMaxLabelDepth) + 1)
        << "its labels and the trash box";
}
