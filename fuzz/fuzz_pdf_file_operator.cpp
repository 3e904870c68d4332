// Any file image: opening it and asking for what the application asks (file ID, catalog, XMP
// stream) either answers or raises the library's Exception, through both data providers. The
// paths reached include every cross-reference form, objects in object streams, tables rebuilt
// from a damaged file, and filter chains (the XMP stream is decoded within its budget).
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfFileOperator.h"

namespace {
// The image lives in an anonymous memory file, reached by path like any file on disk.
const std::string& imagePath(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("pdf-image", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
        __builtin_trap();
    }
    return path;
}

template <class Action>
void attempt(Action action)
{
    try {
        action();
    } catch (const QNPdfLib::Exception&) { }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = imagePath(data, size);
    for (QNPdfLib::DataProviderType provider : {QNPdfLib::DataProviderMemoryMapFile, QNPdfLib::DataProviderFile}) {
        QNPdfLib::PdfFileOperator pdf;
        try {
            pdf.open(path, provider);
        } catch (const QNPdfLib::Exception&) {
            continue;
        }
        attempt([&] { pdf.getFileID(); });
        attempt([&] { (void)pdf.getCatalogDictionary()->toString(); });
        attempt([&] { (void)pdf.getXmpMetaDataStream()->toString(); });
        attempt([&] { pdf.readStreamData(pdf.getXmpMetaDataStream(), QNPdfLib::PdfFileOperator::kMetadataBudget); });
        attempt([&] {
            // Without an expected type the value may be the null object (an empty pointer).
            const auto catalog = pdf.getCatalogDictionary();
            if (const auto pages = pdf.getObjFromDict(catalog, "Pages", 0, true))
                (void)pages->toString();
        });
        // Every object the table lists, wherever it lies.
        for (std::uint32_t n = 0; n < pdf.xrefTable().size() && n < 64; ++n) {
            attempt([&] {
                if (const auto object =
                        pdf.resolveObject(n, static_cast<std::uint32_t>(pdf.xrefTable().entry(n).generation))) {
                    (void)object->toString();
                }
            });
        }
        attempt([&] { pdf.getMemoryMapFileInfo(); });
    }
    return 0;
}
