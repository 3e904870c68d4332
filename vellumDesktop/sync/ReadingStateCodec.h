#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "sync/ReadingState.h"

// The one form reading states take on disk and in cloud storage: compact JSON,
//   {"format":1,"libraries":[ID...],"contents":{DOWNLOAD_ID:{"p":[page,offset|null,time,lib],
//    "z":[scale|"fitPage"|"fitWidth",time,lib],"s":["single"|"two",rightToLeft,time,lib],
//    "b":[[page,note,time,lib,removed]...]}}}
// where `lib` indexes "libraries". Another computer's copy is untrusted: a document over
// kMaxBytes or nested deeper than the form is refused whole, as is one that is no JSON or
// not UTF-8; entries beyond the caps are left out, and so are fields of the wrong type or range
// and contents the caller does not know. Each entry is read and converted on its own, so the
// memory a document costs follows what is kept, not its size. Stateless.
class ReadingStateCodec final {
public:
    struct Reading {
        ReadingState state;
        bool usable = false;
        // Why the document was refused, or what of it was left out ("" when nothing).
        std::string problem;
        std::size_t leftOut = 0;
    };
    using KnownContent = std::function<bool(const std::string& downloadId)>;

    // Reads a document; `known` (when given) keeps only the contents it accepts. Reading stops
    // after `maxEntries` entries, kept or not; what was read is kept (the state is usable).
    static Reading Read(std::string_view text, const KnownContent& known = {}, std::size_t maxEntries = kMaxEntries);
    // The same, each entry merged into `target` (ReadingState::merge) as it is read rather than
    // kept: the reading's state then stays empty, and the memory is the target's. Entries read
    // before the document turns out unusable are merged already: each was checked on its own.
    static Reading MergeInto(ReadingState& target, std::string_view text, const KnownContent& known = {},
                             std::size_t maxEntries = kMaxEntries);
    // The document of the state, its contents in the order of their IDs.
    static std::string Write(const ReadingState& state);

    static constexpr std::size_t kMaxBytes = 32u * 1024u * 1024u;
    static constexpr std::size_t kMaxEntries = 500000;
    static constexpr std::size_t kMaxLibraries = 1000;
    static constexpr int kFormat = 1;

private:
    static Reading ReadInto(ReadingState* target, std::string_view text, const KnownContent& known,
                            std::size_t maxEntries);
};
