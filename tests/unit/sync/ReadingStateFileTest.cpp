// The reading state kept on this computer: taken over from the older positions file, kept
// without a cap on the number of contents, and never lost to a damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sync/ReadingStateFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTempDir.h"

namespace {

// file() makes a new ReadingStateFile on each call, so whatever one call stores and a later one
// loads has gone through the disk.
class ReadingStateFileTest : public ::testing::Test {
protected:
    ReadingStateFile file() const { return ReadingStateFile(path(), legacyPath(), "this-library"); }
    std::string path() const { return m_dir.path() + "/reading-state.json"; }
    std::string legacyPath() const { return m_dir.path() + "/reading-positions.json"; }

    ScopedTempDir m_dir;
};

TEST_F(ReadingStateFileTest, OlderPositionsAreTakenOverOnce)
{
    const std::string legacy =
        R"({"dl-1":{"page":41,"readAt":1700000000000,"zoom":"fitWidth","spread":"two","rightToLeft":true},)"
        R"("dl-2":{"page":3,"readAt":1700000000001,"zoom":1.25},"dl-3":{"page":7},"bad":{"page":"x"},"worse":5})";
    writeFile(legacyPath(), legacy);
    const ReadingState state = file().load();
    // Three of the five are taken over: "bad" has text as its page and "worse" is no object. dl-3
    // has no time and is taken all the same.
    ASSERT_EQ(state.size(), 3u);
    const ReadingEntry* first = state.find("dl-1");
    EXPECT_EQ(first->place.page, 41);
    EXPECT_EQ(first->place.stamp.time, 1700000000000);
    // The older file names no library, so its positions are credited to the ID given to
    // ReadingStateFile.
    EXPECT_EQ(state.libraryOf(first->place.stamp), "this-library");
    EXPECT_EQ(first->zoom.mode, ReadingZoom::Mode::FitWidth);
    EXPECT_EQ(first->spread.mode, ReadingSpread::Mode::TwoPages);
    EXPECT_TRUE(first->spread.rightToLeft);
    // In the older file a zoom is either a word for a mode or, as here, a number for the scale.
    EXPECT_DOUBLE_EQ(state.find("dl-2")->zoom.scale, 1.25);
    EXPECT_EQ(state.find("dl-3")->place.page, 7);
    // load() alone has written the new file; update() has not been called yet.
    EXPECT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(readFile(legacyPath()), legacy); // left for an older version

    // From now on the new file is what counts.
    ASSERT_TRUE(file().update([](ReadingState& s) { s.setPlace("dl-1", 50, -1, 1800000000000, "this-library"); }));
    EXPECT_EQ(file().load().find("dl-1")->place.page, 50);
}

TEST_F(ReadingStateFileTest, ThousandsOfContentsAreAllKept)
{
    ASSERT_TRUE(file().update([](ReadingState& s) {
        for (int i = 0; i < 5000; ++i)
            s.setPlace("dl-" + std::to_string(i), i, -1, 1800000000000 + i, "this-library");
    }));
    const ReadingState state = file().load();
    EXPECT_EQ(state.size(), 5000u);
    // The times rise by one millisecond, so dl-0 is the oldest and would be the first to go if old
    // contents were dropped.
    EXPECT_EQ(state.find("dl-0")->place.page, 0);
}

TEST_F(ReadingStateFileTest, ADamagedFileIsSetAsideNotOverwritten)
{
    writeFile(path(), "{\"format\":1,\"libraries\":[");
    // Damage raises no error here: the caller gets an empty state, and the unreadable text stays
    // available under the ".damaged" name.
    EXPECT_TRUE(file().load().empty());
    EXPECT_EQ(readFile(path() + ".damaged"), "{\"format\":1,\"libraries\":[");
    ASSERT_TRUE(file().update([](ReadingState& s) { s.setPlace("dl-1", 2, -1, 1800000000000, "this-library"); }));
    // After the damaged text was set aside, the update starts a new file that loads normally.
    EXPECT_EQ(file().load().find("dl-1")->place.page, 2);
}

} // namespace
