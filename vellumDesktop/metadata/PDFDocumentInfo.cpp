#include "metadata/PDFDocumentInfo.h"

#include <memory>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

namespace {
std::string utf8(const poppler::ustring& text)
{
    const poppler::byte_array bytes = text.to_utf8();
    std::string result(bytes.begin(), bytes.end());
    // Some producers end their strings with NUL bytes.
    while (!result.empty() && result.back() == '\0') {
        result.pop_back();
    }
    return result;
}

std::vector<std::string> splitKeywords(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    const auto flush = [&] {
        const std::size_t first = current.find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            parts.push_back(current.substr(first, current.find_last_not_of(" \t\r\n") - first + 1));
        }
        current.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return parts;
}

void quietPoppler()
{
    // Damaged files are an expected input here; poppler's complaints go nowhere.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// poppler builds its global state (the font configuration among it) when its first document
// opens and drops it when the last one closes, which made every read pay for it again. One small
// document stays open for the life of the process instead.
void keepPopplerReady()
{
    static const char kSmallestDocument[] = "%PDF-1.4\n"
                                            "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                                            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 1 1]>>endobj\n"
                                            "trailer<</Root 1 0 R/Size 4>>\n%%EOF\n";
    static const poppler::document* const resident =
        poppler::document::load_from_raw_data(kSmallestDocument, static_cast<int>(sizeof kSmallestDocument - 1));
    (void)resident;
}
} // namespace

PDFDocumentInfo PDFDocumentInfo::read(const std::string& path)
{
    quietPoppler();
    keepPopplerReady();
    PDFDocumentInfo info;
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    if (!document || document->is_locked()) {
        return info;
    }
    info.loaded = true;
    info.title = utf8(document->get_title());
    info.author = utf8(document->get_author());
    info.keywords = splitKeywords(utf8(document->get_keywords()));
    return info;
}
