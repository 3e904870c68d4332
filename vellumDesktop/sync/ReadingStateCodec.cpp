/*
 * Turns a ReadingState into compact JSON text and back. Read and MergeInto share ReadInto, where a
 * parser callback converts each content as soon as its object closes, so the whole document is
 * never held as a tree. The library IDs must come before the contents, because stamps are checked
 * and translated against them; Write emits them in that order. A wrong field is left out and
 * counted, while a wrong structure makes the whole text unusable. The arrays the read functions
 * expect and those Write builds must change together.
 */
#include "sync/ReadingStateCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The deepest a valid document nests: root, "contents", an entry, "b", a bookmark.
constexpr int kMaxDepth = 4;

// Thrown from the parser callback to end the parse, since returning false there only discards a
// value. It serves both a refused document, with `problem` set, and the entry limit, with
// `clipped` set.
struct StopReading { };

// The parser stores integers without a minus sign as unsigned, so a negative number or a fraction
// fails the first test.
bool isIndex(const json& value, std::size_t count)
{
    return value.is_number_unsigned() && value.get<std::uint64_t>() < count;
}

// An unsigned number too large for int64 turns negative in the conversion and fails the lower
// bound.
bool isPage(const json& value)
{
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
           value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
}

bool isTime(const json& value)
{
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
           value.get<std::int64_t>() <= ReadingState::kMaxTime;
}

// Reads "[..., time, lib]" at `at`; false when either is wrong.
bool readStamp(const json& array, std::size_t at, std::size_t libraries, ReadingStamp& stamp)
{
    if (array.size() < at + 2 || !isTime(array[at]) || !isIndex(array[at + 1], libraries))
        return false;
    stamp.time = array[at].get<std::int64_t>();
    stamp.library = static_cast<std::uint32_t>(array[at + 1].get<std::uint64_t>());
    return true;
}

// The form is [page, offset or null, time, library]: [12, 0.5, 1000, 0] is halfway down page 12.
// Null means the offset is not known, whereas a number outside 0 to 1 rejects the whole place.
bool readPlace(const json& value, std::size_t libraries, ReadingPlace& place)
{
    if (!value.is_array() || value.size() != 4 || !isPage(value[0]) || !readStamp(value, 2, libraries, place.stamp))
        return false;
    place.page = value[0].get<std::int32_t>();
    place.offset = -1;
    if (value[1].is_number() && value[1].get<double>() >= 0 && value[1].get<double>() <= 1)
        place.offset = value[1].get<double>();
    else if (!value[1].is_null())
        return false;
    return true;
}

// The form is [mode, time, library], where the mode is a name or, for Scale, the positive scale
// itself.
bool readZoom(const json& value, std::size_t libraries, ReadingZoom& zoom)
{
    if (!value.is_array() || value.size() != 3 || !readStamp(value, 1, libraries, zoom.stamp))
        return false;
    if (value[0] == "fitPage")
        zoom.mode = ReadingZoom::Mode::FitPage;
    else if (value[0] == "fitWidth")
        zoom.mode = ReadingZoom::Mode::FitWidth;
    else if (value[0].is_number() && value[0].get<double>() > 0) {
        zoom.mode = ReadingZoom::Mode::Scale;
        zoom.scale = value[0].get<double>();
    } else
        return false;
    return true;
}

bool readSpread(const json& value, std::size_t libraries, ReadingSpread& spread)
{
    if (!value.is_array() || value.size() != 4 || !value[1].is_boolean() ||
        !readStamp(value, 2, libraries, spread.stamp))
        return false;
    if (value[0] == "single")
        spread.mode = ReadingSpread::Mode::Single;
    else if (value[0] == "two")
        spread.mode = ReadingSpread::Mode::TwoPages;
    else
        return false;
    spread.rightToLeft = value[1].get<bool>();
    return true;
}

// The form is [page, note, time, library, removed], with the stamp in the middle, hence the 2
// given to readStamp.
bool readBookmark(const json& value, std::size_t libraries, ReadingBookmark& bookmark)
{
    if (!value.is_array() || value.size() != 5 || !isPage(value[0]) || !value[1].is_string() ||
        !value[4].is_boolean() || !readStamp(value, 2, libraries, bookmark.stamp))
        return false;
    const auto& note = value[1].get_ref<const std::string&>();
    // An overlong note rejects its bookmark; it is not cut here as setBookmark would do.
    if (note.size() > ReadingState::kMaxNoteBytes)
        return false;
    bookmark.page = value[0].get<std::int32_t>();
    bookmark.note = note;
    bookmark.removed = value[4].get<bool>();
    return true;
}

// The entry's usable fields; `wrong` counts those left out.
ReadingEntry readEntry(const json& value, std::size_t libraries, std::size_t& wrong)
{
    ReadingEntry entry;
    if (!value.is_object()) {
        ++wrong;
        return entry;
    }
    const auto field = [&](const char* name, auto read, auto& target) {
        const auto it = value.find(name);
        if (it == value.end())
            return;
        // Read into a copy, because the read functions fill in the stamp before their last checks.
        // For ["wide", 5, 0] as a zoom the stamp is set and then the mode refused; `target` must
        // not keep that stamp.
        auto candidate = target;
        if (read(*it, libraries, candidate))
            target = candidate;
        else
            ++wrong;
    };
    field("p", readPlace, entry.place);
    field("z", readZoom, entry.zoom);
    field("s", readSpread, entry.spread);
    if (const auto it = value.find("b"); it != value.end()) {
        if (!it->is_array()) {
            ++wrong;
            return entry;
        }
        for (const auto& item : *it) {
            ReadingBookmark bookmark;
            if (entry.bookmarks.size() >= ReadingState::kMaxBookmarks + ReadingState::kMaxTombstones ||
                !readBookmark(item, libraries, bookmark)) {
                ++wrong;
                continue;
            }
            entry.bookmarks.push_back(std::move(bookmark));
        }
        // One bookmark per page, ordered; of two for one page the later stays.
        std::stable_sort(entry.bookmarks.begin(), entry.bookmarks.end(),
                         [](const auto& a, const auto& b) { return a.page < b.page; });
        // "Later" here means later in the array, not by stamp. Run backwards, unique keeps the
        // last of each page and gathers the kept ones at the back: pages 3, 5, 5 leave one surplus
        // element in front, and last.base() points just past it.
        const auto last = std::unique(entry.bookmarks.rbegin(), entry.bookmarks.rend(),
                                      [](const auto& a, const auto& b) { return a.page == b.page; });
        entry.bookmarks.erase(entry.bookmarks.begin(), last.base());
    }
    return entry;
}

// `written` gives the position of a library ID in the text for its index in the state's table, so
// stamp.library must lie within it.
json stampTail(json array, const ReadingStamp& stamp, const std::vector<std::uint32_t>& written)
{
    array.push_back(stamp.time);
    array.push_back(written[stamp.library]);
    return array;
}

} // namespace

ReadingStateCodec::Reading ReadingStateCodec::Read(std::string_view text, const KnownContent& known,
                                                   std::size_t maxEntries)
{
    return ReadInto(nullptr, text, known, maxEntries);
}

ReadingStateCodec::Reading ReadingStateCodec::MergeInto(ReadingState& target, std::string_view text,
                                                        const KnownContent& known, std::size_t maxEntries)
{
    return ReadInto(&target, text, known, maxEntries);
}

// With a `target`, each content is merged into it as it is read, before the rest of the text has
// been seen; without one, the contents gather in reading.state.
ReadingStateCodec::Reading ReadingStateCodec::ReadInto(ReadingState* target, std::string_view text,
                                                       const KnownContent& known, std::size_t maxEntries)
{
    Reading reading;
    // Refused before any parsing, so an oversized text costs no more than this comparison.
    if (text.size() > kMaxBytes) {
        reading.problem = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return reading;
    }
    std::string rootKey;
    bool librariesRead = false;
    bool clipped = false;
    std::size_t wrongFields = 0;
    std::size_t unknown = 0;
    std::size_t taken = 0;
    std::vector<std::uint32_t> libraryMap;
    std::string problem;

    std::string entryId;
    // Counts the library IDs first and later the values of the current entry; it is reset between
    // the two uses.
    std::size_t entryItems = 0;
    bool entryClipped = false;
    // What an entry may hold at most: its fields and bookmarks, each of a few values.
    constexpr std::size_t kMaxEntryItems = 6 * (ReadingState::kMaxBookmarks + ReadingState::kMaxTombstones) + 32;
    const auto inContents = [&] { return rootKey == "contents"; };
    // Parsed values are kept only where the form has them; everything else is read past and
    // dropped at once, so the tree being built never holds more than one entry.
    const json::parser_callback_t callback = [&](int depth, json::parse_event_t event, json& parsed) -> bool {
        // `depth` is the number of containers open around the event: the root starts at 0 and its
        // keys come at 1, download IDs are keys at 2, field names keys at 3, a bookmark's array
        // starts at 4 and its values come at 5.
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            // Library IDs are plain strings, so within "libraries" nothing may open a further
            // container.
            if (depth > kMaxDepth || (depth >= 2 && rootKey == "libraries")) {
                problem = "nested deeper than its form";
                throw StopReading{};
            }
            return true;
        case json::parse_event_t::key:
            if (depth == 1) {
                rootKey = parsed.get<std::string>();
                // Returning false for a key drops its value, so other root members are ignored.
                return rootKey == "format" || rootKey == "libraries" || rootKey == "contents";
            }
            if (depth == 2 && inContents()) {
                entryId = parsed.get<std::string>();
                entryItems = 0;
                entryClipped = false;
                // Every entry counts, kept or not: reading past millions costs time too.
                if (taken + unknown >= maxEntries) {
                    clipped = true;
                    throw StopReading{};
                }
                // Contents this library does not hold are skipped as they are read.
                if (entryId.empty() || entryId.size() > ReadingState::kMaxIdBytes || (known && !known(entryId))) {
                    ++unknown;
                    return false;
                }
            }
            if (depth == 3 && inContents()) {
                const auto& name = parsed.get_ref<const std::string&>();
                // Other names in an entry are dropped without being counted as wrong.
                return name == "p" || name == "z" || name == "s" || name == "b";
            }
            return true;
        case json::parse_event_t::value:
            if (depth == 2 && rootKey == "libraries" && ++entryItems > kMaxLibraries) {
                problem = "more than " + std::to_string(kMaxLibraries) + " library IDs";
                throw StopReading{};
            }
            if (depth == 2 && inContents()) {
                ++wrongFields; // an entry that is no object
                return false;
            }
            // A full entry has 1100 bookmarks of 5 values and 11 values in its other fields, 5511
            // in all, below the limit of 6632. Values beyond the limit are dropped, but the entry
            // itself is still converted.
            if (depth >= 4 && inContents() && ++entryItems > kMaxEntryItems) {
                entryClipped = true;
                return false;
            }
            return true;
        case json::parse_event_t::array_end:
            if (depth == 1 && rootKey == "libraries") {
                for (const auto& id : parsed) {
                    if (!id.is_string() || id.get_ref<const std::string&>().size() > ReadingState::kMaxIdBytes) {
                        problem = "a library ID that is not one";
                        throw StopReading{};
                    }
                    // One element is added per ID, even for a repeated one, so that positions in
                    // libraryMap match the indexes used by the document's stamps.
                    libraryMap.push_back(reading.state.libraryIndex(id.get<std::string>()));
                }
                librariesRead = true;
                entryItems = 0;
                return false;
            }
            if (depth == 2 && inContents()) {
                // An entry that is an array, counted like the plain values above.
                ++wrongFields;
                return false;
            }
            // Once the entry is clipped, bookmarks that close afterwards may lack values, so they
            // are dropped whole.
            return !(depth == 4 && inContents() && entryClipped);
        case json::parse_event_t::object_end:
            if (depth == 2 && inContents()) {
                // Without the IDs there is no count to check stamp indexes against and no map to
                // translate them.
                if (!librariesRead) {
                    problem = "contents before the library IDs";
                    throw StopReading{};
                }
                // readEntry accepts only library indexes below libraryMap.size(), so adopt finds
                // each of them in the map.
                reading.state.adopt(entryId, readEntry(parsed, libraryMap.size(), wrongFields), libraryMap);
                if (target) {
                    target->merge(reading.state);
                    // Emptied after each merge, so that reading.state holds a single entry at a
                    // time. Its library IDs stay, because libraryMap points into them.
                    reading.state.clearEntries();
                }
                // Counts once per entry, however many values were dropped.
                wrongFields += entryClipped ? 1 : 0;
                ++taken;
                return false; // converted: the parsed value is not kept
            }
            return true;
        }
        return true;
    };

    bool formatKnown = false;
    try {
        const json root = json::parse(text.begin(), text.end(), callback, true, false);
        // "format" may stand anywhere in the root, so it can be checked only after the whole text
        // has been parsed.
        const auto format = root.is_object() ? root.find("format") : root.end();
        formatKnown = format != root.end() && format->is_number_integer() && *format == kFormat;
    } catch (const StopReading&) {
        // At the entry limit the contents taken so far are kept; for other stops the state is
        // reset, so that no partial result is returned.
        if (!clipped) {
            reading.state = ReadingState();
            reading.problem = problem;
            return reading;
        }
    } catch (const json::exception& error) {
        reading.state = ReadingState();
        reading.problem = std::string("not a reading state: ") + error.what();
        return reading;
    }
    // After a stop at the limit there is no root to look in, so the format is checked only for a
    // text read to its end.
    if (!clipped && !formatKnown) {
        reading.state = ReadingState();
        reading.problem = "not a reading state of this form";
        return reading;
    }
    reading.usable = true;
    reading.leftOut = wrongFields + unknown;
    // `problem` can be set on a usable reading too. The limit takes precedence over wrong fields,
    // and contents skipped as unknown show only in leftOut.
    if (clipped)
        reading.problem = "only the first " + std::to_string(maxEntries) + " contents read";
    else if (wrongFields > 0)
        reading.problem = std::to_string(wrongFields) + " fields of the wrong type or range left out";
    return reading;
}

std::string ReadingStateCodec::Write(const ReadingState& state)
{
    // Only the library IDs a stamp names are written, renumbered in their order of use.
    std::vector<std::uint32_t> written(state.libraries().size(), 0);
    std::vector<bool> used(state.libraries().size(), false);
    // Pointers avoid copying the entries; they stay valid because the state is not changed while
    // writing.
    std::vector<const std::pair<const std::string, ReadingEntry>*> ordered;
    ordered.reserve(state.size());
    for (const auto& item : state.entries())
        ordered.push_back(&item);
    // The hash map has no fixed order, so sorting by ID keeps the order of the contents in the
    // text independent of it.
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    const auto use = [&](const ReadingStamp& stamp) {
        if (stamp.library < used.size())
            used[stamp.library] = true;
    };
    for (const auto* item : ordered) {
        use(item->second.place.stamp);
        use(item->second.zoom.stamp);
        use(item->second.spread.stamp);
        for (const auto& b : item->second.bookmarks)
            use(b.stamp);
    }
    json libraries = json::array();
    // Numbers follow the order of the state's table. With A, B and C in it and only A and C used,
    // A becomes 0 and C becomes 1; B keeps a 0 that no stamp looks up.
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            written[i] = static_cast<std::uint32_t>(libraries.size());
            libraries.push_back(state.libraries()[i]);
        }
    }
    // Written piece by piece: a whole DOM of 100,000 entries would cost far more than the text.
    std::string out = "{\"format\":" + std::to_string(kFormat) +
                      ",\"libraries\":" + libraries.dump(-1, ' ', false, json::error_handler_t::replace) +
                      ",\"contents\":{";
    bool first = true;
    for (const auto* item : ordered) {
        const ReadingEntry& entry = item->second;
        // Fields that were never set are left out, which reads back as unset and not as wrong.
        json value = json::object();
        if (entry.place.known())
            value["p"] = stampTail(
                json::array({entry.place.page, entry.place.offset >= 0 ? json(entry.place.offset) : json(nullptr)}),
                entry.place.stamp, written);
        if (entry.zoom.mode != ReadingZoom::Mode::None) {
            const json zoom = entry.zoom.mode == ReadingZoom::Mode::FitPage    ? json("fitPage")
                              : entry.zoom.mode == ReadingZoom::Mode::FitWidth ? json("fitWidth")
                                                                               : json(entry.zoom.scale);
            value["z"] = stampTail(json::array({zoom}), entry.zoom.stamp, written);
        }
        if (entry.spread.mode != ReadingSpread::Mode::None)
            value["s"] = stampTail(json::array({entry.spread.mode == ReadingSpread::Mode::TwoPages ? "two" : "single",
                                                entry.spread.rightToLeft}),
                                   entry.spread.stamp, written);
        if (!entry.bookmarks.empty()) {
            json bookmarks = json::array();
            for (const auto& b : entry.bookmarks) {
                json item = stampTail(json::array({b.page, b.note}), b.stamp, written);
                // Added after the stamp, because readBookmark expects it as the fifth value.
                item.push_back(b.removed);
                bookmarks.push_back(std::move(item));
            }
            value["b"] = std::move(bookmarks);
        }
        // An entry without a field set, such as one whose fields were all refused on reading, is
        // not written.
        if (value.empty())
            continue;
        if (!first)
            out += ',';
        // Set only once an entry is really written, so that a skipped one leaves no stray comma.
        first = false;
        // dump quotes and escapes the ID; the replace handler puts a substitute character for
        // invalid UTF-8 where the default would throw.
        out += json(item->first).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ':';
        out += value.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    out += "}}";
    return out;
}
