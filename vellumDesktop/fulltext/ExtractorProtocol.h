#pragma once

// What the text reader (vellum-textextract) and TextExtractor agree on. The reader is started as
//   vellum-textextract --max-pages N --memory-mb M --cpu-seconds S FILE
// and writes to its standard output "pages N\n", then for each page "page L\n" and the page's
// L bytes of UTF-8 text, then "end\n". Its exit status tells why it stopped early.
namespace VellumText::ExtractorProtocol {

inline constexpr const char* kProgramName = "vellum-textextract";

enum ExitCode : int {
    kDone = 0,
    kUsage = 2,
    kUnreadable = 10, // no PDF that poppler can open
    kLocked = 11, // needs a password
    kTooManyPages = 12,
    kOutOfMemory = 13,
};

} // namespace VellumText::ExtractorProtocol
