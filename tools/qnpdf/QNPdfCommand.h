#pragma once
#include <ostream>
#include <string>
#include <vector>

// The qnpdf inspection program: runs one command on PDF files with the library's own reader.
//   qnpdf fileid FILE                   the two texts of the trailer's ID, separated by a space
//   qnpdf info FILE                     "key: value" lines (file-id, xref-entries, catalog,
//                                       xmp-offset, xmp-data-offset, contents-id, title, author,
//                                       keywords); notes on standard error ("note: table
//                                       rebuilt" for a damaged file read from its objects)
//   qnpdf stamp IN OUT CONTENTS_ID      writes a copy whose XMP carries the contents-ID tag
// A failure writes "error: " and the reason to `err` and returns 1; bad usage returns 2.
class QNPdfCommand final {
public:
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

private:
    static int fileID(const std::string& path, std::ostream& out);
    static int info(const std::string& path, std::ostream& out, std::ostream& err);
    static int stamp(const std::string& in, const std::string& outPath, const std::string& contentsID,
                     std::ostream& out);
};
