#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VellumText {

// What reading one document's text may cost before it is given up.
struct ExtractionLimits {
    std::chrono::milliseconds time{120'000}; // wall time of the reader
    std::int64_t memoryMb = 384; // the reader's address space (RLIMIT_AS)
    std::int32_t maxPages = 20'000;
    std::size_t maxTextBytes = 64u << 20; // all pages' text together
};

// The text of one document, or why there is none.
struct ExtractedText {
    enum class Outcome { Text, NotIndexed, Cancelled };
    Outcome outcome = Outcome::Text;
    std::vector<std::string> pages; // page i's text (empty for a page of images); Outcome::Text
    std::string reason; // Outcome::NotIndexed: what a user reads, "it took longer than 120 seconds"
};

// Reads a PDF's text in a child process (the text reader, vellum-textextract), never in this one:
// whatever the file does to poppler (a crash, a loop, a memory bomb) ends at most the child, which
// runs at low priority within ExtractionLimits. One document at a time; one owner thread.
class TextExtractor final {
public:
    // `helperPath`: the text reader; DefaultHelperPath() for the installed one.
    TextExtractor(std::string helperPath, ExtractionLimits limits);

    // The installed text reader: among the private helpers of the program (VellumResource/ of an
    // application folder, lib/vellum-desktop of a system install).
    static std::string DefaultHelperPath();

    // Reads the file's text. A file the reader fails on, or that exceeds a limit, gives
    // Outcome::NotIndexed with the reason; `cancel` set ends the reader at once (Cancelled).
    // Raises QNException when the reader cannot be started at all.
    ExtractedText extract(const std::string& pdfPath, const std::atomic<bool>* cancel = nullptr) const;

    const ExtractionLimits& limits() const { return m_limits; }

private:
    std::string m_helperPath;
    ExtractionLimits m_limits;
};

} // namespace VellumText
