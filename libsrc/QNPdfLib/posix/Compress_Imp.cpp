#include "Compress_Imp.h"

#include <memory>

#include <zlib.h>

#include "Exception.h"
#include "PdfCodec.h"

namespace QNPdfLib {

BinaryData Compress_Imp::inflate(const BinaryData& data, std::uint32_t capacity)
{
    std::unique_ptr<Bytef[]> out(new Bytef[capacity > 0 ? capacity : 1]);
    uLongf outSize = capacity;
    const int rc = ::uncompress(out.get(), &outSize, data.GetData(), data.GetDataSize());
    if (rc != Z_OK) {
        QNPDF_THROW("zlib uncompress", StringFormat("error:%d", rc));
    }
    return BinaryData(out.get(), static_cast<std::uint32_t>(outSize));
}

BinaryData Compress_Imp::deflate(const BinaryData& data, int level, int strategy)
{
    z_stream stream{};
    int rc = ::deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy);
    if (rc != Z_OK) {
        QNPDF_THROW("zlib compress", StringFormat("error:%d", rc));
    }
    const uLong bound = ::deflateBound(&stream, data.GetDataSize());
    std::unique_ptr<Bytef[]> out(new Bytef[bound]);
    stream.next_in = const_cast<Bytef*>(data.GetData());
    stream.avail_in = data.GetDataSize();
    stream.next_out = out.get();
    stream.avail_out = static_cast<uInt>(bound);
    rc = ::deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    ::deflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        QNPDF_THROW("zlib compress", StringFormat("error:%d", rc));
    }
    return BinaryData(out.get(), static_cast<std::uint32_t>(produced));
}

} // namespace QNPdfLib
