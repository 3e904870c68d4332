/*
 * Runs one inspection command and turns its outcome into text and an exit status. run() picks the
 * command by name and argument count, and is the one place where errors become an "error:" line.
 * The commands let exceptions pass up to it, except that `info` wraps its optional values in
 * line(), which reports a failure as a note and lets the rest go on. Results go to `out`, notes
 * and errors to `err`, so the output can be read by another program.
 */
#include "tools/qnpdf/QNPdfCommand.h"

#include <functional>
#include <stdexcept>
#include <string_view>

#include "metadata/ContentsIDTag.h"
#include "QNPdfLib/Exception.h"
#include "metadata/PDFDocumentInfo.h"
#include "metadata/PDFStamper.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "common/QNException.h"

using namespace QNPdfLib;

namespace {
const char* const kUsage = "usage: qnpdf fileid FILE\n"
                           "       qnpdf info FILE\n"
                           "       qnpdf stamp IN OUT CONTENTS_ID\n";

// The text of whichever error the library or the foundation raised.
std::string reasonOf(const std::exception_ptr& error)
{
    // Rethrowing lets one function sort the error types for both run() and line(). An exception of
    // none of these three kinds leaves this function again.
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.what();
    } catch (const QNException& e) {
        // The "detail" entry is optional and is added in brackets: a reason "Cannot open" with the
        // detail "no such file" reads "Cannot open (no such file)".
        const auto detail = e.userInfo().find("detail");
        return e.reason() + (detail != e.userInfo().end() ? " (" + detail->second + ")" : std::string());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// One optional line of `info`: printed when it can be read, else a note says why not.
void line(std::ostream& out, std::ostream& err, const char* key, const std::function<std::string()>& value)
{
    // The value is computed in full before anything is printed, so a failure never leaves a key
    // without its value in `out`.
    try {
        const std::string text = value();
        out << key << ": " << text << "\n";
    } catch (...) {
        std::string why = reasonOf(std::current_exception());
        // Line breaks become spaces to keep the note on a single line.
        for (char& c : why) {
            c = c == '\n' ? ' ' : c;
        }
        err << "note: no " << key << ": " << why << "\n";
    }
}

// Puts the separator between parts, not after the last: {"a", "b"} with ", " gives "a, b", and an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i > 0 ? separator : "") + parts[i];
    }
    return text;
}
} // namespace

// A known command with the wrong number of arguments matches no branch, so it gets the usage text
// and 2 like an unknown one.
int QNPdfCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    try {
        if (args.size() == 2 && args[0] == "fileid") {
            return fileID(args[1], out);
        }
        if (args.size() == 2 && args[0] == "info") {
            return info(args[1], out, err);
        }
        if (args.size() == 4 && args[0] == "stamp") {
            return stamp(args[1], args[2], args[3], out);
        }
        err << kUsage;
        return 2;
    } catch (...) {
        err << "error: " << reasonOf(std::current_exception()) << "\n";
        return 1;
    }
}

int QNPdfCommand::fileID(const std::string& path, std::ostream& out)
{
    PdfFileOperator pdf;
    pdf.open(path, DataProviderMemoryMapFile);
    const std::vector<std::string> id = pdf.getFileID();
    out << id[0] << " " << id[1] << "\n";
    return 0;
}

// Values printed through line() may be lacking without changing the result. Opening the file and
// reading the title, author and keywords are not wrapped: a failure there reaches run() and
// returns 1, perhaps after some lines are already printed.
int QNPdfCommand::info(const std::string& path, std::ostream& out, std::ostream& err)
{
    PdfFileOperator pdf;
    pdf.open(path, DataProviderMemoryMapFile);
    // Filled while the file-id line is made, and needed later to decode the contents ID. It stays
    // empty when the ID cannot be read.
    std::string fileID;
    line(out, err, "file-id", [&] {
        const std::vector<std::string> id = pdf.getFileID();
        fileID = id[0];
        return id[0] + " " + id[1];
    });
    if (pdf.tableRebuilt()) {
        err << "note: table rebuilt\n";
    }
    out << "xref-entries: " << pdf.xrefTable().size() << "\n";
    line(out, err, "catalog", [&] { return std::to_string(pdf.getCatalogDictionary()->objNumber()); });
    std::uint32_t xmpOffset = 0;
    std::uint32_t xmpData = 0;
    // Set after both offsets have been read, so a failure halfway leaves it false and the two
    // steps that depend on the offsets are skipped.
    bool hasXmp = false;
    line(out, err, "xmp-offset", [&] {
        const PdfObjPtr<PdfObjStream> xmp = pdf.getXmpMetaDataStream();
        xmpOffset = xmp->startOffset();
        xmpData = xmp->dataStart();
        hasXmp = true;
        return std::to_string(xmpOffset);
    });
    if (hasXmp) {
        out << "xmp-data-offset: " << xmpData << "\n";
    }
    if (hasXmp) {
        // The tag is searched in the file from the metadata stream on, as registration does.
        line(out, err, "contents-id", [&] {
            const auto [image, size] = pdf.getMemoryMapFileInfo();
            // The sizes are unsigned: with an offset of 1200 in a file of 1000 bytes, the
            // subtraction below would wrap to a huge length instead of going negative.
            if (xmpOffset > size) {
                throw std::runtime_error("metadata stream lies outside the file");
            }
            const char* begin = reinterpret_cast<const char*>(image);
            const std::string_view rest(begin + xmpOffset, size - xmpOffset);
            const std::size_t tag = rest.find("<qnns:cid>");
            if (tag == std::string_view::npos) {
                throw std::runtime_error("the metadata has no contents-ID tag");
            }
            // 10 is the length of "<qnns:cid>", so the value starts right after the tag. substr()
            // shortens the piece if the file ends early.
            const std::string value(rest.substr(tag + 10, ContentsIDTag::kTagLength));
            return ContentsIDTag::decode(value, fileID);
        });
    }
    // Closed first because the next step opens the file anew by its path.
    pdf.close();
    const PDFDocumentInfo document = PDFDocumentInfo::read(path);
    out << "title: " << document.title << "\n";
    out << "author: " << document.author << "\n";
    out << "keywords: " << joined(document.keywords, ", ") << "\n";
    return 0;
}

int QNPdfCommand::stamp(const std::string& in, const std::string& outPath, const std::string& contentsID,
                        std::ostream& out)
{
    const std::string tag = PDFStamper::stamp(in, outPath, contentsID); // nothing printed for a refusal
    out << "tag: " << tag << "\n";
    return 0;
}
