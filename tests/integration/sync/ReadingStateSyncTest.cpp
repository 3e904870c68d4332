// Reading states travel between two computers of one account through the account's object in
// cloud storage, against the reference server and s3rver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cloudstorage/S3OperationType.h"
#include "sync/ReadingStateCodec.h"
#include "sync/ReadingStateSync.h"
#include "sync/S3Sync.h"
#include "tests/support/FileContents.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/fixtures/SyncFixture.h"
#include "tools/weblibd/FaultInjector.h"

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
const std::string kBook = "dl0000000000000000000000000000001";
const std::string kOther = "dl0000000000000000000000000000002";

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A synchronisation run of one of the account's computers: the same library database (both
// hold the account's contents), each with its own reading state and library ID.
class ComputerSync final : public S3Sync {
public:
    explicit ComputerSync(ReadingStateFile file) : S3Sync(nullptr), m_file(std::move(file)) { }

protected:
    ReadingStateFile LocalReadingState() const override { return m_file; }

private:
    ReadingStateFile m_file;
};

class ReadingStateSyncTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        localContent(kBook, "c1content", "The Book", "book bytes", true);
        localContent(kOther, "c2content", "Another", "other bytes", true);
    }

    ReadingStateFile computer(const std::string& name) const
    {
        return ReadingStateFile(contentsFolder() + "/../reading-" + name + ".json", {}, "library-" + name);
    }
    // One exchange of the computer's reading state alone.
    ReadingStateSync::Outcome exchange(const ReadingStateFile& file)
    {
        S3Sync storage(nullptr);
        return ReadingStateSync(storage, file).Run(libraryPath());
    }
    // What the computer keeps for the content.
    ReadingEntry entryOf(const ReadingStateFile& file, const std::string& id)
    {
        const ReadingState state = file.load();
        const ReadingEntry* entry = state.find(id);
        return entry ? *entry : ReadingEntry{};
    }
    // Stores the bytes as the account's reading-state object.
    void storeObject(const std::string& sourceFile)
    {
        S3Sync storage(nullptr);
        ASSERT_TRUE(
            storage.SetObjectToS3(S3PutReadingState, storage.userId(), contentsFolder() + "/scratch", sourceFile));
    }
    std::string userId()
    {
        S3Sync storage(nullptr);
        return storage.userId();
    }
};

} // namespace

TEST_F(ReadingStateSyncTest, PageAndBookmarkReadOnOneComputerAreThereOnTheOther)
{
    const ReadingStateFile a = computer("A");
    const ReadingStateFile b = computer("B");
    ASSERT_TRUE(a.update([&](ReadingState& s) {
        s.setPlace(kBook, 11, -1, nowMs(), a.libraryId()); // page 12, counted from 0
        s.setBookmark(kBook, 11, "the map", nowMs(), a.libraryId());
    }));
    {
        ComputerSync sync(a);
        ASSERT_TRUE(sync.UploadProcess());
    }
    const auto stored = storedObject(S3GetReadingState, userId());
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find(kBook), std::string::npos);
    {
        ComputerSync sync(b);
        ASSERT_TRUE(sync.DownloadProcess());
    }
    const ReadingEntry onB = entryOf(b, kBook);
    EXPECT_EQ(onB.place.page, 11);
    ASSERT_EQ(onB.bookmarks.size(), 1u);
    EXPECT_EQ(onB.bookmarks[0].page, 11);
    EXPECT_EQ(onB.bookmarks[0].note, "the map");
    // Nothing changed since: the next run stores nothing new.
    EXPECT_EQ(exchange(b), ReadingStateSync::Outcome::Merged);
    EXPECT_EQ(storedObject(S3GetReadingState, userId()), stored);
}

// B's clock runs ten minutes slow. Changes made on both between two runs merge field by field;
// B's change made after it saw A's wins although B's clock says it is older; A's change made
// later still is not rolled back by B's.
TEST_F(ReadingStateSyncTest, ConcurrentChangesMergePerFieldAndASlowClockRollsNothingBack)
{
    const ReadingStateFile a = computer("A");
    const ReadingStateFile b = computer("B");
    const auto slowB = [] { return nowMs() - 10 * kMinute; };
    ASSERT_TRUE(a.update([&](ReadingState& s) { s.setPlace(kBook, 4, -1, nowMs(), a.libraryId()); }));
    ASSERT_EQ(exchange(a), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(exchange(b), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(entryOf(b, kBook).place.page, 4);

    // B reads on to page 20 and zooms; meanwhile A changes the spread and bookmarks another book.
    ASSERT_TRUE(b.update([&](ReadingState& s) {
        s.setPlace(kBook, 19, -1, slowB(), b.libraryId());
        s.setZoom(kBook, ReadingZoom::Mode::FitWidth, 1, slowB(), b.libraryId());
    }));
    ASSERT_TRUE(a.update([&](ReadingState& s) {
        s.setSpread(kBook, ReadingSpread::Mode::TwoPages, false, nowMs(), a.libraryId());
        s.setBookmark(kOther, 2, "", nowMs(), a.libraryId());
    }));
    ASSERT_EQ(exchange(b), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(exchange(a), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(exchange(b), ReadingStateSync::Outcome::Merged);
    for (const ReadingStateFile* file : {&a, &b}) {
        const ReadingEntry book = entryOf(*file, kBook);
        EXPECT_EQ(book.place.page, 19) << file->libraryId();
        EXPECT_EQ(book.zoom.mode, ReadingZoom::Mode::FitWidth) << file->libraryId();
        EXPECT_EQ(book.spread.mode, ReadingSpread::Mode::TwoPages) << file->libraryId();
        EXPECT_EQ(entryOf(*file, kOther).bookmarks.size(), 1u) << file->libraryId();
    }

    // A reads on to page 31; B, its clock still slow, does not take it back.
    ASSERT_TRUE(a.update([&](ReadingState& s) { s.setPlace(kBook, 30, -1, nowMs(), a.libraryId()); }));
    ASSERT_EQ(exchange(a), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(exchange(b), ReadingStateSync::Outcome::Merged);
    ASSERT_EQ(exchange(a), ReadingStateSync::Outcome::Merged);
    EXPECT_EQ(entryOf(a, kBook).place.page, 30);
    EXPECT_EQ(entryOf(b, kBook).place.page, 30);
}

// What another computer stored is checked before anything of it is used: the local state and
// the library stay as they were, and the merged local state replaces an unusable object.
TEST_F(ReadingStateSyncTest, HostileObjectsAreIgnoredOrClipped)
{
    const std::string libraryBefore = readFile(libraryPath());
    struct Case {
        const char* name;
        std::function<void(std::ofstream&)> write;
    };
    const std::string head = R"({"format":1,"libraries":["X"],"contents":{)";
    const std::vector<Case> cases = {
        {"100 MB",
         [&](std::ofstream& out) {
             out << head;
             const std::string filler(1024 * 1024, ' ');
             for (int i = 0; i < 100; ++i)
                 out << filler;
             out << "}}";
         }},
        {"a million entries",
         [&](std::ofstream& out) {
             out << head;
             for (int i = 0; i < 1'000'000; ++i)
                 out << (i ? ",\"" : "\"") << i << "\":{}";
             out << R"(,")" << kBook << R"(":{"p":[90,null,1,0]}}})";
         }},
        {"wrong types", [&](std::ofstream& out) { out << head << '"' << kBook << R"(":{"p":["90",1,"x",{}]}}})"; }},
        {"deep nesting",
         [&](std::ofstream& out) { out << head << '"' << kBook << R"(":{"b":)" << std::string(50000, '['); }},
        {"a content not in the library",
         [&](std::ofstream& out) { out << head << R"("dl-stranger":{"p":[90,null,99999999999999,0]}}})"; }},
    };
    const ReadingStateFile a = computer("A");
    ASSERT_TRUE(a.update([&](ReadingState& s) { s.setPlace(kBook, 3, -1, nowMs(), a.libraryId()); }));
    for (const auto& c : cases) {
        const std::string source = contentsFolder() + "/hostile";
        {
            std::ofstream out(source, std::ios::binary);
            c.write(out);
        }
        storeObject(source);
        std::filesystem::remove(source);
        const PeakMemory peak;
        EXPECT_EQ(exchange(a), ReadingStateSync::Outcome::Merged) << c.name;
        if (const auto growth = peak.growthKiB(); growth && std::string(c.name) == "100 MB") {
            EXPECT_LT(*growth, 32 * 1024) << c.name;
        }
        const ReadingState kept = a.load();
        EXPECT_EQ(kept.size(), 1u) << c.name;
        EXPECT_EQ(entryOf(a, kBook).place.page, 3) << c.name;
        EXPECT_EQ(readFile(libraryPath()), libraryBefore) << c.name;
        const auto stored = storedObject(S3GetReadingState, userId());
        ASSERT_TRUE(stored) << c.name;
        const auto reading = ReadingStateCodec::Read(*stored);
        EXPECT_TRUE(reading.usable) << c.name;
        EXPECT_EQ(reading.state.size(), 1u) << c.name;
    }
}

// A web library that will not sign for the object (an older one) leaves the state where it is.
TEST_F(ReadingStateSyncTest, AServerThatDoesNotSignLeavesTheStateLocal)
{
    const ReadingStateFile a = computer("A");
    ASSERT_TRUE(a.update([&](ReadingState& s) { s.setPlace(kBook, 7, -1, nowMs(), a.libraryId()); }));
    const std::string before = readFile(a.path());
    weblibd::FaultInjector::setFromOption(m_server->database(), "GetAwsInfo:status=50010");
    EXPECT_EQ(exchange(a), ReadingStateSync::Outcome::LocalOnly);
    weblibd::FaultInjector::clear(m_server->database(), "");
    EXPECT_EQ(readFile(a.path()), before);
    EXPECT_FALSE(storedObject(S3GetReadingState, userId()));
}
