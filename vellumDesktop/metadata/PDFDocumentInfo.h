#pragma once
#include <string>
#include <vector>

// The title, author and keywords a PDF document declares, as poppler reads them (its
// document-information dictionary), in UTF-8. Stateless; safe from any thread.
class PDFDocumentInfo final {
public:
    // Never raises: a file poppler cannot open, or a locked one, gives empty values.
    static PDFDocumentInfo read(const std::string& path);

    std::string title;
    std::string author;
    // The Keywords text split at commas and semicolons, each trimmed; empty parts dropped.
    std::vector<std::string> keywords;
    bool loaded = false;
};
