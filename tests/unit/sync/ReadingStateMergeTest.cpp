// Reading states of two computers merge per content and per field by the later change.
#include <gtest/gtest.h>

#include "sync/ReadingState.h"

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kT = 1'800'000'000'000; // a moment in 2027
const std::string kA = "library-A";
const std::string kB = "library-B";
const std::string kBook = "dl-book";

std::vector<std::int32_t> livePages(const ReadingState& state, const std::string& id)
{
    std::vector<std::int32_t> pages;
    if (const ReadingEntry* entry = state.find(id))
        for (const auto& bookmark : entry->bookmarks)
            if (!bookmark.removed)
                pages.push_back(bookmark.page);
    return pages;
}

TEST(ReadingStateMerge, FieldsMergeEachByTheirOwnLaterChange)
{
    ReadingState a;
    ReadingState b;
    a.setPlace(kBook, 11, -1, kT, kA);
    b.setZoom(kBook, ReadingZoom::Mode::FitWidth, 1, kT + 1, kB);
    b.setPlace(kBook, 3, -1, kT - kMinute, kB); // older than A's
    a.setSpread(kBook, ReadingSpread::Mode::TwoPages, true, kT + 2, kA);

    EXPECT_TRUE(a.merge(b));
    EXPECT_TRUE(b.merge(a));
    for (const ReadingState* state : {&a, &b}) {
        const ReadingEntry* entry = state->find(kBook);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->place.page, 11);
        EXPECT_EQ(entry->zoom.mode, ReadingZoom::Mode::FitWidth);
        EXPECT_EQ(entry->spread.mode, ReadingSpread::Mode::TwoPages);
        EXPECT_TRUE(entry->spread.rightToLeft);
        EXPECT_EQ(state->libraryOf(entry->zoom.stamp), kB);
    }
    // Merging again brings nothing new.
    EXPECT_FALSE(a.merge(b));
}

TEST(ReadingStateMerge, EqualTimesGoToTheLargerLibraryIdOnBothSides)
{
    ReadingState a;
    ReadingState b;
    a.setPlace(kBook, 5, -1, kT, kA);
    b.setPlace(kBook, 9, -1, kT, kB);
    ReadingState aCopy = a;
    a.merge(b);
    b.merge(aCopy);
    EXPECT_EQ(a.find(kBook)->place.page, 9);
    EXPECT_EQ(b.find(kBook)->place.page, 9);
}

// B's clock runs ten minutes slow. A change B makes after it has merged A's is still the later
// one, and A's later change still wins over B's earlier one.
TEST(ReadingStateMerge, ASlowClockDoesNotRollALaterChangeBack)
{
    const std::int64_t slow = -10 * kMinute;
    ReadingState a;
    ReadingState b;
    a.setPlace(kBook, 12, -1, kT, kA);
    b.merge(a);
    b.setPlace(kBook, 20, -1, kT + 2 * kMinute + slow, kB);
    a.merge(b);
    EXPECT_EQ(a.find(kBook)->place.page, 20);

    a.setPlace(kBook, 30, -1, kT + 4 * kMinute, kA);
    b.merge(a);
    EXPECT_EQ(b.find(kBook)->place.page, 30);
}

// A computer whose clock runs a year ahead stamps its change far in the future; the next change
// made here after that change arrived still replaces it.
TEST(ReadingStateMerge, AClockFarAheadCannotPinAField)
{
    ReadingState a;
    ReadingState ahead;
    ahead.setPlace(kBook, 99, -1, kT + 365LL * 24 * 60 * kMinute, kB);
    a.merge(ahead);
    EXPECT_EQ(a.find(kBook)->place.page, 99);
    a.setPlace(kBook, 4, -1, kT + kMinute, kA);
    ahead.merge(a);
    EXPECT_EQ(ahead.find(kBook)->place.page, 4);
}

TEST(ReadingStateMerge, BookmarksMergeAsASetAndRemovalsAreRemembered)
{
    ReadingState a;
    ReadingState b;
    a.setBookmark(kBook, 12, "the map", kT, kA);
    a.setBookmark(kBook, 40, "", kT, kA);
    b.setBookmark(kBook, 7, "start", kT, kB);
    b.merge(a);
    EXPECT_EQ(livePages(b, kBook), (std::vector<std::int32_t>{7, 12, 40}));

    // A removes 40 while B renames 12's note; both changes survive in both directions.
    a.removeBookmark(kBook, 40, kT + 2, kA);
    b.setBookmark(kBook, 12, "the big map", kT + 3, kB);
    a.merge(b);
    b.merge(a);
    for (const ReadingState* state : {&a, &b}) {
        EXPECT_EQ(livePages(*state, kBook), (std::vector<std::int32_t>{7, 12}));
        EXPECT_EQ(state->find(kBook)->bookmarks[1].note, "the big map");
    }
    // A bookmark added again after its removal comes back.
    b.setBookmark(kBook, 40, "again", kT + 5, kB);
    a.merge(b);
    EXPECT_EQ(livePages(a, kBook), (std::vector<std::int32_t>{7, 12, 40}));
}

TEST(ReadingStateMerge, PruneDropsContentsGoneAndOldOrSurplusTombstones)
{
    ReadingState state;
    state.setPlace("kept", 1, -1, kT, kA);
    state.setPlace("gone", 1, -1, kT, kA);
    state.setBookmark("kept", 1, "", kT, kA);
    state.removeBookmark("kept", 1, kT, kA);
    for (std::int32_t page = 100; page < 100 + std::int32_t(ReadingState::kMaxTombstones) + 10; ++page) {
        state.setBookmark("kept", page, "", kT + page, kA);
        state.removeBookmark("kept", page, kT + 1000 + page, kA);
    }
    EXPECT_EQ(state.prune([](const std::string& id) { return id == "kept"; }, kT + 2000), 1u);
    EXPECT_EQ(state.find("gone"), nullptr);
    EXPECT_EQ(state.find("kept")->bookmarks.size(), ReadingState::kMaxTombstones);
    EXPECT_EQ(state.find("kept")->bookmarks.front().page, 110); // the oldest went

    state.prune([](const std::string&) { return true; }, kT + ReadingState::kTombstoneLifetime + 5000);
    EXPECT_TRUE(state.find("kept")->bookmarks.empty());
}

} // namespace
