#pragma once
#include <string>

// Whether a file fetched from elsewhere (cloud storage) is the content the library knows by its
// contents ID: for the types that carry a contents-ID tag (QNPDF, QNPDFX) the tag must decode to
// that ID for the file's own identifier; for every other type the ID is the file's MD5, which must
// match. A storage object of the right size but other bytes is thereby never taken for the
// content. Stateless; safe from any thread.
class ContentsFileCheck final {
public:
    // `fileType` is the row's type code ("1", "2", "10", ...). False when the file cannot be read.
    static bool Holds(const std::string& path, const std::string& fileType, const std::string& contentsId);
};
