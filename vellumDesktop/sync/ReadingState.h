#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sync/ReadingEntry.h"

// The reading state of every content of a library, keyed by download ID (which the account's
// computers share once a content is registered), as every computer of the account merges it.
//
// Merge rule: per content and per field (place, zoom, spread, each bookmark by page) the change
// with the later stamp wins; equal times go to the larger library ID, so every computer picks
// the same one. A local change is stamped no earlier than one millisecond after the stamp of
// the value it replaces, so a change made after a merge wins over what the merge brought whatever
// either clock says: a slow clock cannot roll a later change back, and a field stamped by a clock
// set far ahead is still replaced by the next change made after it arrived. Remote stamps are
// taken as they are (cutting them by this computer's clock would let a slow clock here undo a
// correct stamp from elsewhere); the reader refuses times beyond kMaxTime.
// Not safe for concurrent use.
class ReadingState final {
public:
    using Entries = std::unordered_map<std::string, ReadingEntry>;

    const Entries& entries() const { return m_entries; }
    const ReadingEntry* find(const std::string& downloadId) const;
    // The library ID a stamp names ("" for an index the table lacks).
    const std::string& libraryOf(const ReadingStamp& stamp) const;
    const std::vector<std::string>& libraries() const { return m_libraries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

    // Local changes made on the computer of `libraryId` at `now` (milliseconds since the epoch).
    void setPlace(const std::string& downloadId, std::int32_t page, double offset, std::int64_t now,
                  const std::string& libraryId);
    void setZoom(const std::string& downloadId, ReadingZoom::Mode mode, double scale, std::int64_t now,
                 const std::string& libraryId);
    void setSpread(const std::string& downloadId, ReadingSpread::Mode mode, bool rightToLeft, std::int64_t now,
                   const std::string& libraryId);
    // Adds the bookmark of the page, or changes its note; the note is cut to kMaxNoteBytes.
    void setBookmark(const std::string& downloadId, std::int32_t page, const std::string& note, std::int64_t now,
                     const std::string& libraryId);
    // Removes the bookmark of the page (keeping a tombstone); nothing when there is none.
    void removeBookmark(const std::string& downloadId, std::int32_t page, std::int64_t now,
                        const std::string& libraryId);

    // Takes an entry as read from a file or object, its stamps naming indexes of `libraries` of
    // that document. Used by the reader; the entry's fields are already checked.
    void adopt(const std::string& downloadId, ReadingEntry entry, const std::vector<std::uint32_t>& libraryMap);
    // Forgets every entry; the library IDs stay.
    void clearEntries() { m_entries.clear(); }
    // Index of the library ID in the table, added when missing.
    std::uint32_t libraryIndex(const std::string& libraryId);

    // Merges `other` into this state by the rule above; true when anything here changed.
    bool merge(const ReadingState& other);
    // Drops the entries of contents `keep` refuses (contents no longer in the library) and
    // tombstones older than kTombstoneLifetime or beyond kMaxTombstones per content; the number
    // of entries dropped.
    std::size_t prune(const std::function<bool(const std::string& downloadId)>& keep, std::int64_t now);

    // The year 9999 in milliseconds: later stamps are no times.
    static constexpr std::int64_t kMaxTime = 253402300799999;
    static constexpr std::int64_t kTombstoneLifetime = 180LL * 24 * 3600 * 1000;
    static constexpr std::size_t kMaxTombstones = 100;
    static constexpr std::size_t kMaxBookmarks = 1000;
    static constexpr std::size_t kMaxNoteBytes = 500;
    static constexpr std::size_t kMaxIdBytes = 128;

private:
    ReadingEntry& entryOf(const std::string& downloadId);
    ReadingStamp localStamp(const ReadingStamp& replaced, std::int64_t now, const std::string& libraryId);
    // Whether `candidate` (of `other`) is later than `current` (of this state).
    bool later(const ReadingStamp& candidate, const ReadingState& other, const ReadingStamp& current) const;
    ReadingStamp imported(const ReadingStamp& stamp, const ReadingState& other);
    bool mergeEntry(ReadingEntry& mine, const ReadingEntry& theirs, const ReadingState& other);

    std::vector<std::string> m_libraries;
    Entries m_entries;
};
