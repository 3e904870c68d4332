#pragma once

class QPdfDocument;
class QPrinter;

// Prints a document's pages with a printer's settings (page range, paper, orientation):
// each page is rendered and scaled to fit the printable area. Main thread only.
class DocumentPrinter final {
public:
    // Prints the pages the printer's range names (currentPage, from 0, for "current page");
    // returns the number of pages printed. Raises QNException ("VLErrPrintFailed") when the
    // printer cannot be started.
    static int print(QPdfDocument& document, QPrinter& printer, int currentPage);

    // Pages are rendered at no more than this resolution: enough for print, bounded in memory.
    static constexpr int kMaxRenderDpi = 300;
};
