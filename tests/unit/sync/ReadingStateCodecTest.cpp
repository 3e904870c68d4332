// The reading state's document: what is written is read back, and another computer's document
// is checked before anything of it is kept.
#include <gtest/gtest.h>

#include "sync/ReadingStateCodec.h"
#include "tests/support/PeakMemory.h"

// The peak-memory check below reads the process's high-water mark; AddressSanitizer's quarantine
// of freed blocks (256 MB by default) would count as held, 32 MB still catches a use after free.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by name at start-up, hence the C linkage and
    // the visibility. Nothing in the program calls it, so "used" keeps it from being dropped.
    return "quarantine_size_mb=32";
}

namespace {

// Milliseconds since 1970, a moment in 2027. The tests add small offsets to it to say which change
// is the later one.
constexpr std::int64_t kT = 1'800'000'000'000;

// The state covers a place, both kinds of zoom, a spread, a live and a removed bookmark, and
// stamps from three libraries.
TEST(ReadingStateCodec, WhatIsWrittenIsReadBack)
{
    ReadingState state;
    state.setPlace("dl-1", 12, 0.25, kT, "lib-A");
    state.setZoom("dl-1", ReadingZoom::Mode::Scale, 1.5, kT + 1, "lib-B");
    state.setSpread("dl-1", ReadingSpread::Mode::TwoPages, true, kT + 2, "lib-A");
    state.setBookmark("dl-1", 12, "note \xC3\xA9", kT + 3, "lib-B");
    state.setBookmark("dl-1", 3, "", kT + 3, "lib-B");
    state.removeBookmark("dl-1", 3, kT + 4, "lib-B");
    state.setZoom("dl-2", ReadingZoom::Mode::FitWidth, 1, kT, "lib-C");

    const std::string text = ReadingStateCodec::Write(state);
    const auto reading = ReadingStateCodec::Read(text);
    ASSERT_TRUE(reading.usable) << reading.problem;
    EXPECT_EQ(reading.problem, "");
    // Comparing the text of a second write covers all that the document holds at once; the checks
    // below only sample single fields.
    EXPECT_EQ(ReadingStateCodec::Write(reading.state), text);
    const ReadingEntry* entry = reading.state.find("dl-1");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->place.page, 12);
    EXPECT_DOUBLE_EQ(entry->place.offset, 0.25);
    // A stamp does not hold the library's ID itself, so it has to be resolved by the state it
    // belongs to.
    EXPECT_EQ(reading.state.libraryOf(entry->zoom.stamp), "lib-B");
    EXPECT_DOUBLE_EQ(entry->zoom.scale, 1.5);
    // The removed bookmark is still an entry, only marked as removed, so that the removal can
    // reach other computers. Page 3 comes before page 12 although it was set later: the list is in
    // page order.
    ASSERT_EQ(entry->bookmarks.size(), 2u);
    EXPECT_TRUE(entry->bookmarks[0].removed);
    EXPECT_EQ(entry->bookmarks[1].note, "note \xC3\xA9");
    EXPECT_EQ(reading.state.find("dl-2")->zoom.mode, ReadingZoom::Mode::FitWidth);
}

// A synchronisation merges another computer's document entry by entry as it reads it.
TEST(ReadingStateCodec, MergeIntoMergesEachEntryAsItIsRead)
{
    ReadingState mine;
    mine.setPlace("dl-1", 5, -1, kT + 10, "lib-A");
    mine.setPlace("dl-2", 5, -1, kT, "lib-A");
    ReadingState theirs;
    theirs.setPlace("dl-1", 9, -1, kT, "lib-B"); // older than mine
    theirs.setPlace("dl-2", 9, -1, kT + 10, "lib-B");
    theirs.setBookmark("dl-3", 1, "new", kT, "lib-B");
    const auto reading = ReadingStateCodec::MergeInto(mine, ReadingStateCodec::Write(theirs));
    ASSERT_TRUE(reading.usable) << reading.problem;
    // The entries went straight into mine, so the result carries only the verdict on the document
    // and no state.
    EXPECT_TRUE(reading.state.empty());
    // The later stamp wins for each content: dl-1 keeps page 5, as kT + 10 beats kT, and dl-2
    // takes page 9 for the same reason the other way round.
    EXPECT_EQ(mine.find("dl-1")->place.page, 5);
    EXPECT_EQ(mine.find("dl-2")->place.page, 9);
    // The stamp is resolved by mine, which knew only lib-A before the merge, so merging must also
    // bring the other library's ID into its list.
    EXPECT_EQ(mine.libraryOf(mine.find("dl-2")->place.stamp), "lib-B");
    EXPECT_EQ(mine.find("dl-3")->bookmarks.size(), 1u);
}

TEST(ReadingStateCodec, DocumentsRefusedWhole)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // An entry names its library by position in "libraries", so contents that come first cannot be
    // resolved as they are read. The deep nesting sits under an unknown root field, which would
    // otherwise be passed over, so it is the depth that refuses the document.
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\":1,"},
        {"not UTF-8", "{\"format\":1,\"libraries\":[\"\xFF\"],\"contents\":{}}"},
        {"another form", "{\"format\":2,\"libraries\":[],\"contents\":{}}"},
        {"no form", "[1,2,3]"},
        {"a form of the wrong type", "{\"format\":\"1\",\"libraries\":[],\"contents\":{}}"},
        {"contents before libraries", "{\"format\":1,\"contents\":{\"a\":{}},\"libraries\":[]}"},
        {"a library ID that is a number", "{\"format\":1,\"libraries\":[7],\"contents\":{}}"},
        {"deep nesting", "{\"format\":1,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
        {"over the size cap", std::string(ReadingStateCodec::kMaxBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        const auto reading = ReadingStateCodec::Read(c.text);
        EXPECT_FALSE(reading.usable) << c.name;
        EXPECT_NE(reading.problem, "") << c.name;
        // Nothing read before the fault may remain, or a caller could merge half a document.
        EXPECT_TRUE(reading.state.empty()) << c.name;
    }
}

TEST(ReadingStateCodec, WrongFieldsAndUnknownContentsAreLeftOut)
{
    // The arrays are positional and end in a time and a library index, except that a bookmark adds
    // its removed flag last. In "p":[4,null,1,0], 4 is the page, 1 the time and 0 the library "L".
    const std::string text = R"({"format":1,"libraries":["L"],"contents":{
        "good":{"p":[4,null,1,0],"z":["fitPage",1,0]},
        "wrongPage":{"p":["4",null,1,0],"z":[2.0,1,0]},
        "negative":{"p":[-1,null,1,0]},
        "badLibrary":{"p":[4,null,1,9]},
        "badZoom":{"z":[0,1,0],"s":["three",false,1,0]},
        "bookmarks":{"b":[[1,"a",1,0,false],[2,5,1,0,false],"x",[3,"c",1,0,"no"]]},
        "stranger":{"p":[4,null,1,0]},
        "notAnObject":[1,2],"number":5,
        "extra":{"p":[5,null,1,0],"unknownField":[1,2,3]}},"unknownRoot":{"a":[1]}})";
    const auto reading = ReadingStateCodec::Read(text, [](const std::string& id) { return id != "stranger"; });
    ASSERT_TRUE(reading.usable) << reading.problem;
    EXPECT_EQ(reading.state.find("good")->place.page, 4);
    EXPECT_FALSE(reading.state.find("wrongPage")->place.known());
    // Fields are judged one by one: the page given as text costs this content its place, but its
    // zoom stays. A number in the first position is a scale, a word is a mode.
    EXPECT_EQ(reading.state.find("wrongPage")->zoom.mode, ReadingZoom::Mode::Scale);
    EXPECT_FALSE(reading.state.find("negative")->place.known());
    // The index 9 points past the single library in the list.
    EXPECT_FALSE(reading.state.find("badLibrary")->place.known());
    EXPECT_EQ(reading.state.find("badZoom")->zoom.mode, ReadingZoom::Mode::None);
    EXPECT_EQ(reading.state.find("badZoom")->spread.mode, ReadingSpread::Mode::None);
    // Only page 1 is kept. The others have a number as the note, are not an array, or have text as
    // the removed flag.
    EXPECT_EQ(reading.state.find("bookmarks")->bookmarks.size(), 1u);
    EXPECT_EQ(reading.state.find("stranger"), nullptr);
    EXPECT_EQ(reading.state.find("extra")->place.page, 5);
    // Counted by item, not by content: badZoom alone loses its zoom and its spread, and bookmarks
    // loses three of its four.
    EXPECT_EQ(reading.leftOut, 11u);
}

// A million entries: those of contents the library does not hold are read past without being
// kept, and reading stops at the entry cap. The memory follows what is kept.
TEST(ReadingStateCodec, AMillionEntriesAreClippedAndCostOnlyWhatIsKept)
{
    std::string text = "{\"format\":1,\"libraries\":[\"L\"],\"contents\":{";
    for (int i = 0; i < 1'000'000; ++i) {
        if (i > 0)
            text += ',';
        // One entry in a thousand has a place, and its number ends in 017, so the filter on "17"
        // below accepts it. That filter also accepts nine empty entries in each thousand, such as
        // c117.
        text += "\"c" + std::to_string(i) + (i % 1000 == 17 ? "\":{\"p\":[1,null,1,0]}" : "\":{}");
    }
    text += "}}";
    // A longer text would be refused whole, and the entry cap would not be reached at all.
    ASSERT_LT(text.size(), ReadingStateCodec::kMaxBytes);

    // Created after the text is built, so that the document's own size does not count as growth.
    const PeakMemory peak;
    const auto reading = ReadingStateCodec::Read(text, [](const std::string& id) { return id.ends_with("17"); });
    ASSERT_TRUE(reading.usable);
    // The cap counts the entries read, not those kept: one in a hundred passes the filter, so a
    // hundredth of the cap remains. Unlike a refused document, a clipped one is usable and still
    // reports a problem.
    EXPECT_EQ(reading.state.size(), ReadingStateCodec::kMaxEntries / 100);
    EXPECT_NE(reading.problem, "");
    // This entry and c500017 both pass the filter and both have a place, so finding only the first
    // shows that reading stopped between them.
    EXPECT_EQ(reading.state.find("c499017")->place.page, 1);
    EXPECT_EQ(reading.state.find("c500017"), nullptr);
    // Well below a parsed tree of the document (hundreds of megabytes).
    if (const auto growth = peak.growthKiB()) {
        // The limit is 64 MiB, given in KiB.
        EXPECT_LT(*growth, 64 * 1024);
    }
}

} // namespace
