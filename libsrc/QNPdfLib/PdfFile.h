/*
 * Passes each call of the application on to one PdfFileOperator held by value, which does the
 * reading and keeps the open file. open comes first; a pointer from getMemoryMapFileInfo ends with
 * close or with the object.
 */
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QNPdfLib/PdfFileOperator.h"

namespace QNPdfLib {

// The application's view of one PDF file; see PdfFileOperator. Closes itself when destroyed.
class PdfFile {
public:
    PdfFile() = default;
    virtual ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Opening again is allowed: the operator closes the earlier file first.
    void open(const std::string& path, DataProviderType providerType) { m_operator.open(path, providerType); }
    void close() { m_operator.close(); }
    std::vector<std::string> getFileID() { return m_operator.getFileID(); }
    PdfObjPtr<PdfObjStream> getXmpMetaDataStream() { return m_operator.getXmpMetaDataStream(); }
    std::pair<const std::uint8_t*, std::uint32_t> getMemoryMapFileInfo() { return m_operator.getMemoryMapFileInfo(); }

private:
    PdfFileOperator m_operator;
};

} // namespace QNPdfLib
