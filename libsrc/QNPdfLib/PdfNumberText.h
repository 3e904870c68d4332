#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjPtr.h"

namespace QNPdfLib {

// Numbers as the file's structure writes them: in cross-reference lines, object headers and
// dictionary values. Every reader of that structure uses these, so that all agree on what a
// number too large for a file position becomes.
class PdfNumberText final {
public:
    // Numbers at or beyond this are no position in any file a reader accepts.
    static constexpr std::int64_t kBeyondAnyFile = 0x100000000LL;

    // A whole number from the file, or `fallback` when absent. NaN and values beyond what any
    // file position could be become -1, which every caller refuses.
    static std::int64_t wholeNumber(const PdfObjPtr<PdfObjNumeric>& number, std::int64_t fallback);
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Reads an unsigned decimal integer at `i` of `text`, moving `i` past it; -1 when there is
    // none, kBeyondAnyFile when it is that large or larger.
    static std::int64_t integerAt(const std::string& text, std::size_t& i);
    // The first index at or after `i` that is not PDF white space.
    static std::size_t skipBlanks(const std::string& text, std::size_t i);
};

} // namespace QNPdfLib
