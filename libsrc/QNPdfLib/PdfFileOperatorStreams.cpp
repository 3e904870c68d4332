/*
 * Fetches a stream's bytes from the file and decodes them. readStreamData checks the data range
 * against the file, reads it and hands the bytes to processStreamFilter, which runs the filters in
 * the order listed, each stage replacing the data with its output. A Flate stage may be followed
 * by processPredictor, which undoes the PNG Up predictor. The caller's byte budget goes unchanged
 * to each decoding stage.
 */
#include "QNPdfLib/PdfFileOperator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "QNPdfLib/ASCII85.h"
#include "QNPdfLib/Exception.h"
#include "QNPdfLib/FileIO.h"
#include "QNPdfLib/MemoryMapFileIO.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfInterpreter.h"
#include "QNPdfLib/PdfKeys.h"
#include "QNPdfLib/PdfNumberText.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

namespace {
const char* const kFilter = "PdfFileOperator::processStreamFilter";
const char* const kReadStream = "PdfFileOperator::readStreamData";

} // namespace

BinaryData PdfFileOperator::readStreamData(const PdfObjPtr<PdfObjStream>& stream, std::uint32_t budget)
{
    IDataProvider& data = provider();
    if (!stream || !stream->dict()) {
        QNPDF_THROW(kReadStream, "stream without dictionary.");
    }
    // dataEnd is one past the last byte, so it may equal the file size, and equal ends mean empty
    // data.
    if (stream->dataEnd() > data.size() || stream->dataStart() > stream->dataEnd()) {
        QNPDF_THROW_AT(kReadStream, "stream data lie outside the file.", (PdfLocation{{}, stream->dataStart()}));
    }
    BinaryData bytes = data.read(stream->dataStart(), stream->dataEnd());
    processStreamFilter(stream->dict(), bytes, budget);
    return bytes;
}

void PdfFileOperator::processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data)
{
    // 1,000 encoded bytes may grow to 100,000; from 671,089 bytes on, the 64 MiB cap applies. The
    // product is formed in 64 bits so that it cannot wrap before the cap is taken.
    const std::uint64_t budget = std::min<std::uint64_t>(100ULL * data.GetDataSize(), kDefaultStreamBudget);
    processStreamFilter(dictionary, data, static_cast<std::uint32_t>(budget));
}

void PdfFileOperator::processStreamFilter(const PdfObjPtr<PdfObjDictionary>& dictionary, BinaryData& data,
                                          std::uint32_t budget)
{
    const PdfObjPtr<PdfObj> filter = dictionary->getObj(PdfKey::Filter);
    if (!filter) {
        return;
    }
    std::vector<PdfObjPtr<PdfObj>> names;
    if (filter->type() == PdfObj::Name) {
        names.push_back(filter);
    } else if (filter->type() == PdfObj::Array) {
        const PdfObjPtr<PdfObjArray> list(filter);
        if (list->count() > kMaxFilters) {
            QNPDF_THROW(kFilter, "too many filters.");
        }
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            names.push_back(list->getObj(i));
        }
    } else {
        QNPDF_THROW(kFilter, StringFormat("invalid /Filter value type: %d", static_cast<int>(filter->type())));
    }
    const PdfObjPtr<PdfObj> allParms = dictionary->getObj(PdfKey::DecodeParms);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names are checked stage by stage, so earlier filters have already changed `data` when
        // this raises; the caller must then discard it.
        if (!names[i] || names[i]->type() != PdfObj::Name) {
            QNPDF_THROW(kFilter, StringFormat("invalid /Filter value type: %d",
                                              names[i] ? static_cast<int>(names[i]->type()) : 0));
        }
        const std::string& name = PdfObjPtr<PdfObjName>(names[i])->name();
        if (name == PdfKey::FlateDecode) {
            // Every stage stays within the budget the caller set for what the stream is for,
            // so chained stages cannot multiply their expansion.
            data = Inflate(data, budget);
            // One dictionary of parameters, or (for a filter list) one per filter.
            PdfObjPtr<PdfObj> parms = allParms;
            // Parameters are matched by position: for [/ASCII85Decode /FlateDecode] with [null
            // <<...>>], the Flate stage has i = 1 and takes the second entry. A list that is too
            // short means no parameters for that stage.
            if (parms && parms->type() == PdfObj::Array) {
                const PdfObjPtr<PdfObjArray> list(parms);
                parms = i < list->count() ? list->getObj(static_cast<std::uint32_t>(i)) : PdfObjPtr<PdfObj>();
            }
            if (parms && parms->type() == PdfObj::Dictionary) {
                const PdfObjPtr<PdfObjDictionary> decodeParms(parms);
                const std::int64_t predictor =
                    PdfNumberText::wholeNumber(decodeParms->getObjNumeric(PdfKey::Predictor), 0);
                const std::int64_t columns = PdfNumberText::wholeNumber(decodeParms->getObjNumeric(PdfKey::Columns), 0);
                if (predictor > 0) {
                    // Tested before narrowing: 4294967300 would otherwise become 4 columns in 32
                    // bits.
                    if (columns < 0 || columns > 0xFFFFFFFELL) {
                        QNPDF_THROW(kFilter, "invalid /Columns value.");
                    }
                    // The min keeps a huge predictor from wrapping into a valid one: 4294967308
                    // would narrow to 12, but is cut to 2147483647 and refused.
                    processPredictor(static_cast<int>(std::min<std::int64_t>(predictor, 0x7FFFFFFF)),
                                     static_cast<std::uint32_t>(columns), data);
                }
            }
        } else if (name == PdfKey::ASCII85Decode) {
            data = ASCII85::Decode(data, budget); // counted before anything is allocated
        } else {
            QNPDF_THROW(kFilter, "unsupported filter: " + name);
        }
    }
}

void PdfFileOperator::processPredictor(int predictor, std::uint32_t columns, BinaryData& data)
{
    if (predictor != 12) {
        QNPDF_THROW("PdfFileOperator::processPredictor", StringFormat("unsupported predictor: %d", predictor));
    }
    // The result is never longer than the input, since each row loses its filter-type byte: with 5
    // columns, 18 bytes become 15. The stage therefore stays within the budget Inflate was held
    // to.
    data = PngPredictionUpDec(data, columns);
}

} // namespace QNPdfLib
