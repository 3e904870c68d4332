#pragma once
#include <cstddef>
#include <string>

// Hostile Flate data for tests. A zlib stream whose deflate codes alternate one literal with a
// run of 258-byte copies of the byte before: it expands about 150-fold, yet its own bytes still
// compress well, so two FlateDecode stages in a row multiply the expansion.
class FlateBomb final {
public:
    // About `inflatedBytes` bytes once inflated (a little more). The checksum is left zero:
    // only a reader that inflates everything gets that far.
    static std::string expandingStream(std::size_t inflatedBytes);
    // `expandingStream` compressed once more: the data of a /Filter [/FlateDecode /FlateDecode].
    static std::string twoStages(std::size_t inflatedBytes);
};
