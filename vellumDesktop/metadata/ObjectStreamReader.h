#pragma once
#include <cstdint>

#include "PdfFileOperator.h"

// Reads an object kept in an object stream (PDF 1.5), which the library's file operator does
// not read. Only the stamper needs this: the catalog of a compressed file, to copy its entries.
class ObjectStreamReader final {
public:
    // The object `number` from an object stream of the file (open with the memory-map
    // provider); empty when no object stream holds it. Raises QNPdfLib::Exception for a
    // damaged object stream.
    static QNPdfLib::PdfObjPtr<QNPdfLib::PdfObj> find(QNPdfLib::PdfFileOperator& pdf, std::uint32_t number);
};
