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
// Rebuilding reads the file in pieces of this size, each reaching back far enough to see the
// "N G " before an "obj" that begins the piece.
constexpr std::uint32_t kScanPiece = 1u << 20;
constexpr std::uint32_t kScanReach = 48;
// Rebuilding reads at most this many trailers and cross-reference streams, the newest.
constexpr std::size_t kScanKeep = 16;

// The "N G" before the "obj" at `obj` in `piece`: where N begins (-1 when the bytes before
// "obj" are no object header), N and G.
std::int64_t objectHeaderStart(const BinaryData& piece, std::uint32_t obj, std::uint32_t& number,
                               std::uint32_t& generation)
{
    std::uint32_t p = obj; // one past the next byte to look at
    const auto run = [&](bool (*predicate)(std::uint8_t), std::uint32_t most) {
        std::uint32_t n = 0;
        while (p > 0 && n < most && predicate(piece[p - 1])) {
            --p;
            ++n;
        }
        return n;
    };
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    const auto value = [&](std::uint32_t from, std::uint32_t count) {
        std::uint64_t v = 0;
        for (std::uint32_t i = from; i < from + count; ++i) {
            v = v * 10 + (piece[i] - '0');
        }
        return v;
    };
    if (run(PdfInterpreter::isWhiteSpace, 16) == 0) {
        return -1;
    }
    const std::uint32_t generationDigits = run(digit, 10);
    const std::uint32_t generationStart = p;
    if (generationDigits == 0 || run(PdfInterpreter::isWhiteSpace, 16) == 0) {
        return -1;
    }
    const std::uint32_t numberDigits = run(digit, 10);
    if (numberDigits == 0 || (p > 0 && !PdfInterpreter::isDelimiter(piece[p - 1]))) {
        return -1;
    }
    const std::uint64_t n = value(p, numberDigits);
    const std::uint64_t g = value(generationStart, generationDigits);
    if (n > 0xFFFFFFFFULL || g > 0x7FFFFFFFULL) {
        return -1;
    }
    number = static_cast<std::uint32_t>(n);
    generation = static_cast<std::uint32_t>(g);
    return p;
}
} // namespace

bool PdfFileOperator::readObjectHeader(std::uint32_t offset, std::uint32_t& number, std::uint32_t& bodyStart)
{
    IDataProvider& data = provider();
    if (offset >= data.size()) {
        return false;
    }
    const std::uint32_t start = skipWhiteSpace(offset);
    const std::string head = data.read(start, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                  data.size(), static_cast<std::uint64_t>(start) + 64)))
                                 .GetDataByString();
    std::size_t i = 0;
    const std::int64_t found = PdfNumberText::integerAt(head, i);
    std::size_t at = PdfNumberText::skipBlanks(head, i);
    if (found < 0 || found > 0xFFFFFFFFLL || at == i) {
        return false;
    }
    i = at;
    if (PdfNumberText::integerAt(head, i) < 0) {
        return false;
    }
    at = PdfNumberText::skipBlanks(head, i);
    if (at == i || head.compare(at, 3, "obj") != 0) {
        return false;
    }
    number = static_cast<std::uint32_t>(found);
    bodyStart = start + static_cast<std::uint32_t>(at) + 3;
    return true;
}

bool PdfFileOperator::objectHeaderAt(std::uint32_t offset, std::uint32_t number)
{
    std::uint32_t found = 0;
    std::uint32_t bodyStart = 0;
    return readObjectHeader(offset, found, bodyStart) && found == number;
}

bool PdfFileOperator::rebuildTable()
{
    if (m_rebuildTried || !m_provider) {
        return false;
    }
    m_rebuildTried = true;
    IDataProvider& data = provider();
    const std::uint32_t size = data.size();
    XrefTable savedTable = std::move(m_table);
    const PdfObjPtr<PdfObjDictionary> savedTrailer = m_trailer;
    resetTable();
    const auto restore = [&] {
        m_table = std::move(savedTable);
        m_trailer = savedTrailer;
        return false;
    };
    std::vector<XrefEntry> found; // one per object header, in the order of the file

    std::deque<std::uint32_t> trailers; // keyword positions, the newest kept
    std::deque<std::uint32_t> xrefMarks; // positions of "/XRef", the newest kept
    const BinaryData obj("obj");
    const BinaryData trailerWord("trailer");
    const BinaryData xrefName("/XRef");
    try {
        for (std::uint64_t base = 0; base < size; base += kScanPiece) {
            const auto from = static_cast<std::uint32_t>(base > kScanReach ? base - kScanReach : 0);
            const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, base + kScanPiece + 8));
            const BinaryData piece = data.read(from, to);
            // Each piece reports only the hits that begin in its own part of the file.
            const auto mine = [&](std::int64_t hit) {
                const std::uint64_t at = from + static_cast<std::uint64_t>(hit);
                return at >= base && at < base + kScanPiece;
            };
            const auto each = [&](const BinaryData& word, auto action) {
                for (std::int64_t hit = piece.Find(word); hit >= 0;
                     hit = piece.Find(word, static_cast<std::uint32_t>(hit + 1))) {
                    const auto after = static_cast<std::uint32_t>(hit) + word.GetDataSize();
                    if (mine(hit) && (after >= piece.GetDataSize() || PdfInterpreter::isDelimiter(piece[after]))) {
                        action(static_cast<std::uint32_t>(hit));
                    }
                }
            };
            each(obj, [&](std::uint32_t hit) {
                std::uint32_t number = 0;
                std::uint32_t generation = 0;
                const std::int64_t start = objectHeaderStart(piece, hit, number, generation);
                if (start < 0 || number >= size) {
                    return;
                }
                XrefEntry entry;
                entry.offset = static_cast<std::int32_t>(from + static_cast<std::uint32_t>(start));
                entry.objNumber = static_cast<std::int32_t>(number);
                entry.generation = static_cast<std::int32_t>(generation);
                entry.kind = 'n';
                found.push_back(entry);
            });
            const auto keep = [](std::deque<std::uint32_t>& list, std::uint32_t at) {
                list.push_back(at);
                if (list.size() > kScanKeep) {
                    list.pop_front();
                }
            };
            each(trailerWord, [&](std::uint32_t hit) { keep(trailers, from + hit); });
            each(xrefName, [&](std::uint32_t hit) { keep(xrefMarks, from + hit); });
        }
    } catch (const Exception&) {
        return restore();
    }

    // The newest trailer that names a catalog; failing that, the newest cross-reference stream.
    PdfObjPtr<PdfObjDictionary> trailer;
    for (auto it = trailers.rbegin(); it != trailers.rend() && !trailer; ++it) {
        try {
            const PdfObjPtr<PdfObjDictionary> candidate = readTrailerAt(*it, false);
            if (candidate && candidate->existObj(PdfKey::Root)) {
                trailer = candidate;
            }
        } catch (const Exception&) {
            // the next older one
        }
    }
    // Objects kept in object streams are known only to cross-reference streams: they fill what
    // the scan did not find, the newest stream first. Each "/XRef" belongs to the object whose
    // header comes last before it.
    std::vector<std::uint32_t> streams;
    for (auto mark = xrefMarks.rbegin(); mark != xrefMarks.rend(); ++mark) {
        std::int64_t owner = -1;
        for (const XrefEntry& entry : found) {
            if (static_cast<std::uint32_t>(entry.offset) < *mark && entry.offset > owner) {
                owner = entry.offset;
            }
        }
        if (owner >= 0 && std::find(streams.begin(), streams.end(), owner) == streams.end()) {
            streams.push_back(static_cast<std::uint32_t>(owner));
        }
    }
    // Later in the file is newer: the last body found for a number wins.
    std::reverse(found.begin(), found.end());
    m_table.addEntries(std::move(found));
    for (std::uint32_t at : streams) {
        try {
            const PdfObjPtr<PdfObjDictionary> dictionary = readXrefStream(at);
            if (!trailer && dictionary && dictionary->existObj(PdfKey::Root)) {
                trailer = dictionary;
            }
        } catch (const Exception&) {
            // a damaged stream adds nothing
        }
    }
    if (!trailer) {
        return restore();
    }
    m_trailer = trailer;
    m_catalog = {};
    m_rebuilt = true;
    return true;
}

} // namespace QNPdfLib
