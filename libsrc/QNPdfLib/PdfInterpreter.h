#pragma once
#include <cstdint>

#include "QNPdfLib/BinaryData.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjDictionary.h"
#include "QNPdfLib/PdfObjPtr.h"

namespace QNPdfLib {

// Turns one piece of a PDF file (an object body, a trailer, a cross-reference stream object)
// into objects. `base` is the file position of the piece's first byte; every object records
// base + its position in the piece. Characters that start no known token are skipped. Failures
// raise Exception and are not resumed. Stateless; safe from any thread.
class PdfInterpreter final {
public:
    enum TokenType {
        TokenObject,
        TokenDictionaryStart,
        TokenDictionaryEnd,
        TokenArrayStart,
        TokenArrayEnd,
        TokenEnd,
    };
    // Containers nested deeper than this raise: the parser and the destructors recurse.
    static constexpr int kMaxNesting = 256;

    // The first object of the piece; a stream after a dictionary takes it as its dictionary.
    // Empty when the piece holds none.
    static PdfObjPtr<PdfObj> interpretPdfData(const BinaryData& piece, std::uint32_t base);

    // The container whose opening "[" or "<<" has just been consumed.
    static PdfObjPtr<PdfObjArray> interpretPdfArray(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos,
                                                    int depth = 0);
    static PdfObjPtr<PdfObjDictionary> interpretPdfDictionary(std::uint32_t base, const BinaryData& piece,
                                                              std::uint32_t& pos, int depth = 0);
    static TokenType getNextPdfDataToken(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos,
                                         PdfObjPtr<PdfObj>& object);

    static PdfObjPtr<PdfObj> getNumericObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getBooleanObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getStringObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getHexStringObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getNameObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getIndirectRefObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);
    static PdfObjPtr<PdfObj> getStreamObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos);

    static std::uint32_t skipWhiteSpaceCharacter(const BinaryData& piece, std::uint32_t pos);
    static std::uint32_t skipNumericCharacter(const BinaryData& piece, std::uint32_t pos);
    // From a '%' to the end of its line (the CR or LF that ends it is not skipped).
    static std::uint32_t skipComment(const BinaryData& piece, std::uint32_t pos);
    // White space and comments, which stand wherever white space may.
    static std::uint32_t skipWhiteSpaceAndComments(const BinaryData& piece, std::uint32_t pos);
    // After one CR LF, CR or LF at pos; pos when there is none.
    static std::uint32_t skipSingleCrlf(const BinaryData& piece, std::uint32_t pos);
    // Before one CR LF, CR or LF that ends just before pos; pos when there is none.
    static std::uint32_t skipSingleCrlfR(const BinaryData& piece, std::uint32_t pos);

    static bool isWhiteSpace(std::uint8_t c);
    static bool isNumeric(std::uint8_t c);
    static bool isDelimiter(std::uint8_t c);
};

} // namespace QNPdfLib
