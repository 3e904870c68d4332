/*
 * Compresses and expands zlib streams held in memory. Expanding runs zlib into a growing list of
 * pieces, checks how the stream ends and what follows it, then joins the pieces into one buffer of
 * the exact size. Compressing makes a single pass into a buffer sized beforehand for the worst
 * case. Both raise an exception with zlib's code in its text, and neither keeps state between
 * calls.
 */
#include "QNPdfLib/posix/Compress_Imp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"

namespace QNPdfLib {

namespace {
// Output grows in pieces of this size, so memory follows what the data really hold and never
// the capacity a caller allows.
constexpr std::uint32_t kPiece = 256 * 1024;

[[noreturn]] void inflateFailed(int code)
{
    QNPDF_THROW("zlib uncompress", StringFormat("error:%d", code));
}

bool isPdfWhiteSpace(std::uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Ties inflateEnd to the scope, so a throw inside the inflate loop still frees zlib's state.
// Copying is barred because two copies would free the same state.
class InflateStream {
public:
    InflateStream()
    {
        const int rc = ::inflateInit(&m_stream);
        if (rc != Z_OK) {
            inflateFailed(rc);
        }
    }
    ~InflateStream() { ::inflateEnd(&m_stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    z_stream* operator->() { return &m_stream; }
    z_stream* get() { return &m_stream; }

private:
    // Zeroed fields make zlib use its default allocator; inflateInit reads them.
    z_stream m_stream{};
};
} // namespace

BinaryData Compress_Imp::inflate(const BinaryData& data, std::uint32_t capacity)
{
    InflateStream stream;
    stream->next_in = const_cast<Bytef*>(data.GetData());
    stream->avail_in = data.GetDataSize();
    std::vector<std::unique_ptr<Bytef[]>> pieces;
    std::uint64_t total = 0;
    // Another round starts only after a full piece, so every piece before the last holds exactly
    // kPiece bytes, which the joining loop relies on. With a capacity of 300000 the rooms are
    // 262144 and then 300001 - 262144 = 37857.
    for (;;) {
        // One byte beyond the capacity tells "does not fit" from "fits exactly".
        const std::uint64_t room = std::min<std::uint64_t>(kPiece, static_cast<std::uint64_t>(capacity) + 1 - total);
        pieces.emplace_back(new Bytef[room]);
        stream->next_out = pieces.back().get();
        stream->avail_out = static_cast<uInt>(room);
        const int rc = ::inflate(stream.get(), Z_NO_FLUSH);
        total += room - stream->avail_out;
        if (total > capacity) {
            inflateFailed(Z_BUF_ERROR);
        }
        if (rc == Z_STREAM_END) {
            break;
        }
        // Z_BUF_ERROR is left to the next test: zlib could make no progress, and the free output
        // space shows that input was lacking.
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            inflateFailed(rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
        }
        if (stream->avail_out > 0) {
            inflateFailed(Z_DATA_ERROR); // the input ended inside the stream
        }
    }
    // Only the white space that ends a line may follow the stream; anything else is refused.
    const std::uint8_t* rest = stream->next_in;
    if (!std::all_of(rest, rest + stream->avail_in, isPdfWhiteSpace)) {
        inflateFailed(Z_DATA_ERROR);
    }
    BinaryData out = BinaryData::WithSize(static_cast<std::uint32_t>(total));
    std::uint64_t at = 0;
    for (const auto& piece : pieces) {
        const std::uint64_t length = std::min<std::uint64_t>(kPiece, total - at);
        // The last piece is empty when zlib reports the end of the stream only after a piece was
        // filled exactly.
        if (length > 0) {
            std::memcpy(out.GetData() + at, piece.get(), length);
        }
        at += length;
    }
    return out;
}

BinaryData Compress_Imp::deflate(const BinaryData& data, int level, int strategy)
{
    z_stream stream{};
    int rc = ::deflateInit2(&stream, level, Z_DEFLATED, 15, 9, strategy);
    if (rc != Z_OK) {
        QNPDF_THROW("zlib compress", StringFormat("error:%d", rc));
    }
    // With room for the worst case, one Z_FINISH call must reach Z_STREAM_END; any other result is
    // a failure.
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
