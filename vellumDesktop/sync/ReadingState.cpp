/*
 * Keeps the reading state of each content in memory and merges in the states of other computers.
 * The set methods refuse bad arguments, then stamp the changed field with a time and a library
 * index; merging compares these stamps field by field and takes the later value. Stamps hold
 * indexes into m_libraries instead of IDs, so a stamp from another state or a document is
 * translated to this table before it is stored. Bookmark lists must stay ordered by page, because
 * every lookup in them is a binary search.
 */
#include "sync/ReadingState.h"

#include <algorithm>

namespace {

// A named object, because libraryOf returns a reference and one to a temporary would dangle.
const std::string kNoLibrary;

// A UTF-8 text cut to at most `bytes` bytes without splitting a character.
std::string cutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // text[end] is the first byte left out; while it continues a character, the cut moves back to
    // where that character starts. Cutting "aé" (61 C3 A9) to 2 bytes meets A9, steps back to C3
    // and keeps "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}

// The result is where the page is or would be inserted: it can be the end or the bookmark of a
// later page, so callers compare the page before using it.
auto bookmarkAt(std::vector<ReadingBookmark>& bookmarks, std::int32_t page)
{
    return std::lower_bound(bookmarks.begin(), bookmarks.end(), page,
                            [](const ReadingBookmark& bookmark, std::int32_t p) { return bookmark.page < p; });
}

} // namespace

const ReadingEntry* ReadingState::find(const std::string& downloadId) const
{
    const auto it = m_entries.find(downloadId);
    return it == m_entries.end() ? nullptr : &it->second;
}

const std::string& ReadingState::libraryOf(const ReadingStamp& stamp) const
{
    // A default stamp names index 0 even while the table is empty, so the bound has to be checked.
    return stamp.library < m_libraries.size() ? m_libraries[stamp.library] : kNoLibrary;
}

// IDs are only appended, and none is moved or removed, so indexes already held by stamps keep
// their meaning.
std::uint32_t ReadingState::libraryIndex(const std::string& libraryId)
{
    const auto it = std::find(m_libraries.begin(), m_libraries.end(), libraryId);
    if (it != m_libraries.end())
        return static_cast<std::uint32_t>(it - m_libraries.begin());
    m_libraries.push_back(libraryId);
    return static_cast<std::uint32_t>(m_libraries.size() - 1);
}

ReadingEntry& ReadingState::entryOf(const std::string& downloadId)
{
    return m_entries[downloadId];
}

// With `now` at 1000 and a replaced time of 5000 the result is 5001; with `now` at 9000 it is
// 9000. The cap keeps the stamp in the range the codec accepts when reading.
ReadingStamp ReadingState::localStamp(const ReadingStamp& replaced, std::int64_t now, const std::string& libraryId)
{
    // Later than what it replaces whatever this computer's clock says: a change made after a
    // merge is the later change.
    return {std::min(std::max(now, replaced.time + 1), kMaxTime), libraryIndex(libraryId)};
}

void ReadingState::setPlace(const std::string& downloadId, std::int32_t page, double offset, std::int64_t now,
                            const std::string& libraryId)
{
    // Tested before entryOf, which would otherwise create an entry for a refused call.
    if (downloadId.empty() || downloadId.size() > kMaxIdBytes || page < 0)
        return;
    ReadingPlace& place = entryOf(downloadId).place;
    place.stamp = localStamp(place.stamp, now, libraryId);
    place.page = page;
    // NaN fails both comparisons, so it too is stored as -1.
    place.offset = offset >= 0 && offset <= 1 ? offset : -1;
}

void ReadingState::setZoom(const std::string& downloadId, ReadingZoom::Mode mode, double scale, std::int64_t now,
                           const std::string& libraryId)
{
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (downloadId.empty() || downloadId.size() > kMaxIdBytes || (mode == ReadingZoom::Mode::Scale && !(scale > 0)))
        return;
    ReadingZoom& zoom = entryOf(downloadId).zoom;
    zoom.stamp = localStamp(zoom.stamp, now, libraryId);
    zoom.mode = mode;
    zoom.scale = mode == ReadingZoom::Mode::Scale ? scale : 1;
}

void ReadingState::setSpread(const std::string& downloadId, ReadingSpread::Mode mode, bool rightToLeft,
                             std::int64_t now, const std::string& libraryId)
{
    if (downloadId.empty() || downloadId.size() > kMaxIdBytes)
        return;
    ReadingSpread& spread = entryOf(downloadId).spread;
    spread.stamp = localStamp(spread.stamp, now, libraryId);
    spread.mode = mode;
    spread.rightToLeft = rightToLeft;
}

void ReadingState::setBookmark(const std::string& downloadId, std::int32_t page, const std::string& note,
                               std::int64_t now, const std::string& libraryId)
{
    if (downloadId.empty() || downloadId.size() > kMaxIdBytes || page < 0)
        return;
    auto& bookmarks = entryOf(downloadId).bookmarks;
    auto it = bookmarkAt(bookmarks, page);
    if (it == bookmarks.end() || it->page != page) {
        // Tombstones take no room in kMaxBookmarks, and the limit is tested only for a page
        // without a record, so notes can still be changed in a full list.
        const auto live = std::count_if(bookmarks.begin(), bookmarks.end(), [](const auto& b) { return !b.removed; });
        if (static_cast<std::size_t>(live) >= kMaxBookmarks)
            return;
        // Inserting at the position found keeps the page order. The iterator must be taken anew,
        // since the insertion may move the whole list.
        it = bookmarks.insert(it, ReadingBookmark{page, {}, false, {}});
    }
    it->stamp = localStamp(it->stamp, now, libraryId);
    it->note = cutUtf8(note, kMaxNoteBytes);
    it->removed = false;
}

void ReadingState::removeBookmark(const std::string& downloadId, std::int32_t page, std::int64_t now,
                                  const std::string& libraryId)
{
    // Uses find, not entryOf, so that a removal for an unknown content creates no entry.
    const auto entry = m_entries.find(downloadId);
    if (entry == m_entries.end())
        return;
    auto& bookmarks = entry->second.bookmarks;
    const auto it = bookmarkAt(bookmarks, page);
    if (it == bookmarks.end() || it->page != page || it->removed)
        return;
    // The record stays under a newer stamp, which lets the removal win over the live bookmark when
    // states merge.
    it->stamp = localStamp(it->stamp, now, libraryId);
    it->note.clear();
    it->removed = true;
}

void ReadingState::adopt(const std::string& downloadId, ReadingEntry entry,
                         const std::vector<std::uint32_t>& libraryMap)
{
    // libraryMap[i] is this table's index for the document's library i: with a map of {1, 2}, a
    // stamp naming 1 becomes 2.
    const auto remap = [&libraryMap](ReadingStamp& stamp) {
        stamp.library = stamp.library < libraryMap.size() ? libraryMap[stamp.library] : 0;
    };
    remap(entry.place.stamp);
    remap(entry.zoom.stamp);
    remap(entry.spread.stamp);
    for (auto& bookmark : entry.bookmarks)
        remap(bookmark.stamp);
    // Replaces an entry already held under this ID without comparing stamps; merge is the way to
    // combine two.
    m_entries[downloadId] = std::move(entry);
}

bool ReadingState::later(const ReadingStamp& candidate, const ReadingState& other, const ReadingStamp& current) const
{
    if (candidate.time != current.time)
        return candidate.time > current.time;
    // Compares the IDs, since the same index can name different libraries in the two states. The
    // test is strict, so a change met a second time is not later and merging it again alters
    // nothing.
    return other.libraryOf(candidate) > libraryOf(current);
}

ReadingStamp ReadingState::imported(const ReadingStamp& stamp, const ReadingState& other)
{
    return {stamp.time, libraryIndex(other.libraryOf(stamp))};
}

// A field `theirs` lacks is passed over; one `mine` lacks is taken whatever its stamp, and
// otherwise the later stamp decides.
bool ReadingState::mergeEntry(ReadingEntry& mine, const ReadingEntry& theirs, const ReadingState& other)
{
    bool changed = false;
    const auto takes = [&](const ReadingStamp& candidate, const ReadingStamp& current, bool currentKnown) {
        return !currentKnown || later(candidate, other, current);
    };
    if (theirs.place.known() && takes(theirs.place.stamp, mine.place.stamp, mine.place.known())) {
        mine.place = theirs.place;
        // The line above copied a stamp whose index belongs to the table of `other`, so it is
        // replaced by a translated one.
        mine.place.stamp = imported(theirs.place.stamp, other);
        changed = true;
    }
    if (theirs.zoom.mode != ReadingZoom::Mode::None &&
        takes(theirs.zoom.stamp, mine.zoom.stamp, mine.zoom.mode != ReadingZoom::Mode::None)) {
        mine.zoom = theirs.zoom;
        mine.zoom.stamp = imported(theirs.zoom.stamp, other);
        changed = true;
    }
    if (theirs.spread.mode != ReadingSpread::Mode::None &&
        takes(theirs.spread.stamp, mine.spread.stamp, mine.spread.mode != ReadingSpread::Mode::None)) {
        mine.spread = theirs.spread;
        mine.spread.stamp = imported(theirs.spread.stamp, other);
        changed = true;
    }
    for (const auto& bookmark : theirs.bookmarks) {
        auto it = bookmarkAt(mine.bookmarks, bookmark.page);
        const bool present = it != mine.bookmarks.end() && it->page == bookmark.page;
        // A tombstone counts as present, so a later removal replaces a live bookmark and a later
        // bookmark replaces a tombstone.
        if (present && !takes(bookmark.stamp, it->stamp, true))
            continue;
        if (!present && (bookmark.removed || mine.bookmarks.size() >= kMaxBookmarks + kMaxTombstones))
            continue; // a tombstone of a bookmark never seen here needs no keeping
        if (!present)
            it = mine.bookmarks.insert(it, ReadingBookmark{});
        *it = bookmark;
        it->stamp = imported(bookmark.stamp, other);
        changed = true;
    }
    return changed;
}

bool ReadingState::merge(const ReadingState& other)
{
    bool changed = false;
    for (const auto& [id, theirs] : other.m_entries) {
        auto it = m_entries.find(id);
        if (it == m_entries.end()) {
            // Filled aside, so that a content offering nothing to take, such as one with
            // tombstones alone, leaves no empty entry behind.
            ReadingEntry fresh;
            if (mergeEntry(fresh, theirs, other)) {
                m_entries.emplace(id, std::move(fresh));
                changed = true;
            }
            continue;
        }
        // mergeEntry stands left of the ||: on the right it would be skipped once `changed` is
        // true.
        changed = mergeEntry(it->second, theirs, other) || changed;
    }
    return changed;
}

std::size_t ReadingState::prune(const std::function<bool(const std::string& downloadId)>& keep, std::int64_t now)
{
    std::size_t dropped = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!keep(it->first)) {
            it = m_entries.erase(it);
            ++dropped;
            continue;
        }
        auto& bookmarks = it->second.bookmarks;
        // A tombstone exactly kTombstoneLifetime old still stays.
        std::erase_if(bookmarks,
                      [now](const ReadingBookmark& b) { return b.removed && b.stamp.time + kTombstoneLifetime < now; });
        std::vector<std::int64_t> tombstones;
        for (const auto& b : bookmarks)
            if (b.removed)
                tombstones.push_back(b.stamp.time);
        if (tombstones.size() > kMaxTombstones) {
            // The newest kMaxTombstones stay.
            std::nth_element(tombstones.begin(), tombstones.end() - kMaxTombstones, tombstones.end());
            // Of 103 tombstones this is the fourth oldest, so the three before it go. Those
            // sharing its time stay.
            const std::int64_t oldestKept = *(tombstones.end() - kMaxTombstones);
            std::erase_if(bookmarks,
                          [oldestKept](const ReadingBookmark& b) { return b.removed && b.stamp.time < oldestKept; });
        }
        ++it;
    }
    // Counts whole entries; tombstones dropped from entries that stay are not in it.
    return dropped;
}
