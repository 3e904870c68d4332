/*
 * Writes a contents-ID tag into a PDF as an incremental update: the input's bytes stay unchanged
 * and new objects follow them. stamp first settles the file identifier, because the tag is keyed
 * to it, then builds the metadata stream, a catalog copy that refers to it, a cross-reference
 * section and a trailer as one text. Offsets in that text count from the start of the finished
 * file, so they include the input's size. The text is appended to a temporary copy, which replaces
 * the target only when complete.
 */
#include "metadata/PDFStamper.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <cryptopp/osrng.h>

#include "metadata/ContentsIDTag.h"
#include "QNPdfLib/Exception.h"
#include "QNPdfLib/FileIO.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "QNPdfLib/PdfKeys.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjBoolean.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"
#include "common/QNException.h"

using namespace QNPdfLib;

namespace {
// The PDF text of an object read by the library. Strings are written in hexadecimal, so no
// byte of theirs needs escaping; names are written as they were read (undecoded).
std::string pdfText(const PdfObjPtr<PdfObj>& object)
{
    // An absent object still prints something, so the later elements of an array keep their
    // positions.
    if (!object) {
        return "null";
    }
    switch (object->type()) {
    case PdfObj::Numeric: {
        const double value = PdfObjPtr<PdfObjNumeric>(object)->value();
        // Whole numbers must print without a decimal point, since PDF expects integers for such
        // things as counts and lengths. Below 1e15 a double holds them exactly.
        if (value == std::floor(value) && std::fabs(value) < 1e15) {
            return StringFormat("%.0f", value);
        }
        // Fixed notation is used because PDF numbers have no exponent form. 0.5 prints as
        // "0.500000" and is trimmed to "0.5"; a tiny value can end as "0.", which is still a PDF
        // number.
        std::string text = StringFormat("%.6f", value);
        text.erase(text.find_last_not_of('0') + 1);
        return text;
    }
    case PdfObj::String:
        return std::string(1, '<').append(Base16Enc(PdfObjPtr<PdfObjString>(object)->value())).append(1, '>');
    case PdfObj::Array: {
        const PdfObjPtr<PdfObjArray> array(object);
        std::string text = "[";
        for (std::uint32_t i = 0; i < array->count(); ++i) {
            text += i > 0 ? " " : "";
            text += pdfText(array->getObj(i));
        }
        return text + "]";
    }
    case PdfObj::Dictionary: {
        std::string text = "<<";
        for (const auto& [name, value] : PdfObjPtr<PdfObjDictionary>(object)->entries()) {
            text += name->toString() + " " + pdfText(value);
        }
        return text + ">>";
    }
    default: // booleans, names and references print as PDF already
        return object->toString();
    }
}

std::string freshFileID()
{
    CryptoPP::AutoSeededRandomPool random;
    std::uint8_t bytes[16];
    random.GenerateBlock(bytes, sizeof bytes);
    return Base16Enc(BinaryData(bytes, sizeof bytes));
}

// Object numbers and /Size stay within what a signed 32-bit number holds, as in most readers.
constexpr std::uint64_t kMaxObjectNumber = 0x7FFFFFFF;

// A cross-reference entry must be exactly 20 bytes, because readers reach entries by
// multiplication: 10 digits, a space, 5 digits, a space, "n", a space and a line feed.
std::string xrefLine(std::size_t offset)
{
    return StringFormat("%010zu 00000 n \n", offset);
}
} // namespace

// The tag needs no XML escaping, as its Base64 characters are all plain. PDFMetaData searches for
// the literal text "<qnns:cid>", so the element's prefix and spelling must stay as they are.
std::string PDFStamper::xmpPacket(const std::string& tag)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:qnns=\"http://ns.vellumdesktop.org/qnns/1.0/\">\n"
           "   <qnns:cid>" +
           tag +
           "</qnns:cid>\n"
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

std::string PDFStamper::stamp(const std::string& in, const std::string& out, const std::string& contentsID)
{
    if (!ContentsIDTag::fits(contentsID)) {
        // fits has just refused the ID, so encode throws before it looks at the dummy identifier,
        // and no file has been opened yet.
        ContentsIDTag::encode(contentsID, "-"); // raises with the reason
    }
    PdfFileOperator pdf;
    pdf.open(in, DataProviderMemoryMapFile);
    const PdfObjPtr<PdfObjDictionary> trailer = pdf.trailer();
    // Strings and streams of an encrypted PDF are stored enciphered, while the update is written
    // in clear.
    if (trailer->existObj("Encrypt")) {
        throw QNException(QNExceptionName::kInvalidParam, 0, "encrypted PDF files cannot be stamped: '" + in + "'");
    }
    const PdfObjPtr<PdfObjDictionary> catalog = pdf.getCatalogDictionary();

    std::string idText;
    std::string idArray;
    // An existing identifier is kept, and its first string keys the tag, as it does on reading. If
    // it is absent or its first string is empty, a new one is used for both halves.
    if (trailer->existObj(PdfKey::ID)) {
        const std::vector<std::string> id = pdf.getFileID();
        idText = id[0];
        idArray = "[<" + id[0] + "><" + id[1] + ">]";
    }
    if (idText.empty()) {
        idText = freshFileID();
        idArray = "[<" + idText + "><" + idText + ">]";
    }
    const std::string tag = ContentsIDTag::encode(contentsID, idText);

    // New objects take the next free numbers: the metadata stream, then a copy of the catalog,
    // above every number the file lists or declares (/Size may exceed the objects present).
    std::uint64_t size = pdf.xrefTable().size();
    if (const PdfObjPtr<PdfObjNumeric> declared = trailer->getObjNumeric(PdfKey::Size)) {
        const double value = std::ceil(declared->value());
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(value >= 0 && value <= static_cast<double>(kMaxObjectNumber))) {
            throw QNException(QNExceptionName::kInvalidParam, 0,
                              "the PDF file declares an impossible number of objects (/Size): '" + in + "'");
        }
        size = std::max<std::uint64_t>(size, static_cast<std::uint64_t>(value));
    }
    if (size + 2 > kMaxObjectNumber) { // the new /Size is one above the catalog's number
        throw QNException(QNExceptionName::kInvalidParam, 0, "the PDF file has no object numbers left: '" + in + "'");
    }
    // With 10 table entries and a /Size of 12, the metadata stream becomes object 12, the catalog
    // 13 and the new /Size 14.
    const std::uint64_t metadataNumber = size;
    const std::uint64_t catalogNumber = size + 1;

    const std::size_t originalSize = pdf.getMemoryMapFileInfo().second;
    // The line feed separates the update from a last line that may lack one. It counts towards the
    // offsets: after 5000 bytes of input, the metadata object starts at 5001.
    std::string update = "\n";
    const std::string packet = xmpPacket(tag);
    const std::size_t metadataOffset = originalSize + update.size();
    update += std::to_string(metadataNumber) + " 0 obj\n<</Type/Metadata/Subtype/XML/Length " +
              std::to_string(packet.size()) + ">>stream\n" + packet + "\nendstream\nendobj\n";
    const std::size_t catalogOffset = originalSize + update.size();
    std::string catalogText = "<<";
    for (const auto& [name, value] : catalog->entries()) {
        // The old entry is left out because a dictionary must not hold the same key twice.
        if (name->name() != PdfKey::Metadata) {
            catalogText += name->toString() + " " + pdfText(value);
        }
    }
    catalogText += "/Metadata " + std::to_string(metadataNumber) + " 0 R>>";
    update += std::to_string(catalogNumber) + " 0 obj\n" + catalogText + "\nendobj\n";
    const std::size_t xrefOffset = originalSize + update.size();
    // One subsection can list both objects because their numbers are consecutive; its lines have
    // to follow that order.
    update += "xref\n" + std::to_string(metadataNumber) + " 2\n" + xrefLine(metadataOffset) + xrefLine(catalogOffset);
    // /Prev leads readers to the earlier cross-reference data, through which they still find the
    // objects not replaced here.
    update += "trailer\n<</Size " + std::to_string(catalogNumber + 1) + "/Root " + std::to_string(catalogNumber) +
              " 0 R/Prev " + std::to_string(pdf.startxref()) + "/ID" + idArray;
    if (const PdfObjPtr<PdfObj> info = trailer->getObj(PdfKey::Info)) {
        update += "/Info " + pdfText(info);
    }
    update += ">>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    // The input is released before it is copied, and before the rename, which replaces it when
    // `in` and `out` name the same file.
    pdf.close();

    // Write beside the target and rename over it, so a failure never leaves half a file.
    const std::string temporary = out + ".stamping";
    FileIO file;
    try {
        file.copy(in, temporary, true);
        file.open(temporary, IFileIO::ReadWrite, false);
        file.setFilePointer(static_cast<std::uint32_t>(originalSize));
        file.write(BinaryData(update));
        file.close();
    } catch (...) {
        // Closed before removal, since some platforms refuse to delete an open file.
        file.close();
        file.remove(temporary);
        throw;
    }
    std::error_code error;
    // The overload with an error code does not throw, which leaves room to remove the temporary
    // file before reporting.
    std::filesystem::rename(temporary, out, error);
    if (error) {
        file.remove(temporary);
        throw QNException(QNExceptionName::kOSError, error.value(), "cannot write '" + out + "': " + error.message());
    }
    return tag;
}
