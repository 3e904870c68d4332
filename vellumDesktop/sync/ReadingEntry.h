#pragma once
#include <cstdint>
#include <string>
#include <vector>

// When a field of a reading state last changed, and on which computer: milliseconds since the
// epoch and the index of that computer's library ID in the state's table (ReadingState).
struct ReadingStamp {
    std::int64_t time = 0;
    std::uint32_t library = 0;
};

// The page last shown (counted from 0) and, where the display knows it, how far down that page
// (0 to 1; negative when not known).
struct ReadingPlace {
    std::int32_t page = -1;
    double offset = -1;
    ReadingStamp stamp;

    bool known() const { return page >= 0; }
};

struct ReadingZoom {
    enum class Mode : std::uint8_t { None, FitPage, FitWidth, Scale };
    Mode mode = Mode::None;
    double scale = 1; // for Mode::Scale
    ReadingStamp stamp;
};

struct ReadingSpread {
    enum class Mode : std::uint8_t { None, Single, TwoPages };
    Mode mode = Mode::None;
    bool rightToLeft = false;
    ReadingStamp stamp;
};

// A bookmark on a page with an optional short note. A removed bookmark stays for a while as a
// tombstone, so that a computer that still has it does not bring it back at the next merge.
struct ReadingBookmark {
    std::int32_t page = 0;
    std::string note;
    bool removed = false;
    ReadingStamp stamp;
};

// What is kept of one content's reading; each field merges on its own stamp.
struct ReadingEntry {
    ReadingPlace place;
    ReadingZoom zoom;
    ReadingSpread spread;
    std::vector<ReadingBookmark> bookmarks; // ordered by page, one per page
};
