/*
 * Builds one PDF object from a span of bytes by recursive descent. The tokenizer hands back either
 * a bracket token or a finished simple object, and the array and dictionary readers call it, and
 * each other, until their closing token comes. They share one cursor, pos, which counts from the
 * start of the piece and moves past whatever has been read; base is added to it so that the
 * offsets kept in the objects are positions in the whole file. Stream data are not copied: a
 * stream object holds only where they start and end, and gets its dictionary from the top-level
 * call. Input that cannot be read on is thrown as an exception.
 */
#include "QNPdfLib/PdfInterpreter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfCodec.h"
#include "QNPdfLib/PdfKeys.h"
#include "QNPdfLib/PdfObjBoolean.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjStream.h"
#include "QNPdfLib/PdfObjString.h"

namespace QNPdfLib {

namespace {
bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The sum is formed in 64 bits, so a pos near the 32-bit limit cannot wrap round and pass the
// test. A text that would run past the end of the piece counts as no match and nothing is read
// there.
bool bytesAt(const BinaryData& piece, std::uint32_t pos, const char* text)
{
    const std::size_t length = std::strlen(text);
    return static_cast<std::uint64_t>(pos) + length <= piece.GetDataSize() &&
           std::memcmp(piece.GetData() + pos, text, length) == 0;
}

// Copies the half-open range from..to. Nothing is checked here: callers must keep from <= to <=
// the size of the piece.
std::string textOf(const BinaryData& piece, std::uint32_t from, std::uint32_t to)
{
    return std::string(reinterpret_cast<const char*>(piece.GetData()) + from, to - from);
}

// The decimal number at the start of the text, as far as it reads (strtod's rule, without locale):
// "1.2.3" is 1.2, a lone sign is 0.
double decimalValue(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a leading minus but no plus, so a plus is stepped over by hand: "+5" gives
    // 5. It stays when another sign follows; "+-5" then fails to parse and gives 0 instead of -5.
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-' && *(first + 1) != '+') {
        ++first;
    }
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    return result.ec == std::errc() ? value : 0.0;
}

// Goes through a double, which holds every 32-bit integer exactly. The fraction is cut off, so
// "12.7" gives 12, while "-1" falls outside the range and gives 0xFFFFFFFF.
std::uint32_t integerValue(const std::string& text)
{
    const double value = std::trunc(decimalValue(text));
    // Out-of-range numbers cannot name an object; they map to a number no table holds.
    return (value >= 0 && value <= 4294967295.0) ? static_cast<std::uint32_t>(value) : 0xFFFFFFFFu;
}

// Called before a container reads its first token. Each nested array or dictionary is one more
// level of recursion, so this limit is what keeps deeply nested input from exhausting the call
// stack. A depth equal to kMaxNesting is still accepted.
void checkDepth(int depth)
{
    if (depth > PdfInterpreter::kMaxNesting) {
        QNPDF_THROW("interpret pdf data", "nesting too deep.");
    }
}
} // namespace

// Differs from the C library's isspace: a zero byte counts as white space and a vertical tab does
// not.
bool PdfInterpreter::isWhiteSpace(std::uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Judges single characters, not their order: "1-2" or "1.2.3" is one run for skipNumericCharacter,
// and decimalValue then decides how much of it counts.
bool PdfInterpreter::isNumeric(std::uint8_t c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}

bool PdfInterpreter::isDelimiter(std::uint8_t c)
{
    return isWhiteSpace(c) || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}' || c == '%';
}

// Stops on the line end without consuming it; the callers pass over that as ordinary white space.
std::uint32_t PdfInterpreter::skipComment(const BinaryData& piece, std::uint32_t pos)
{
    while (pos < piece.GetDataSize() && piece[pos] != '\r' && piece[pos] != '\n') {
        ++pos;
    }
    return pos;
}

std::uint32_t PdfInterpreter::skipWhiteSpaceAndComments(const BinaryData& piece, std::uint32_t pos)
{
    while (pos < piece.GetDataSize() && (isWhiteSpace(piece[pos]) || piece[pos] == '%')) {
        pos = piece[pos] == '%' ? skipComment(piece, pos) : pos + 1;
    }
    return pos;
}

// Unlike skipWhiteSpaceAndComments, this stops at a '%'.
std::uint32_t PdfInterpreter::skipWhiteSpaceCharacter(const BinaryData& piece, std::uint32_t pos)
{
    while (pos < piece.GetDataSize() && isWhiteSpace(piece[pos])) {
        ++pos;
    }
    return pos;
}

std::uint32_t PdfInterpreter::skipNumericCharacter(const BinaryData& piece, std::uint32_t pos)
{
    while (pos < piece.GetDataSize() && isNumeric(piece[pos])) {
        ++pos;
    }
    return pos;
}

// Takes at most one line end, because further ones may already be stream data. The pair is tested
// first; otherwise "\r\n" would lose only its "\r" and leave the "\n" in front of the data.
std::uint32_t PdfInterpreter::skipSingleCrlf(const BinaryData& piece, std::uint32_t pos)
{
    if (bytesAt(piece, pos, "\r\n")) {
        return pos + 2;
    }
    if (pos < piece.GetDataSize() && (piece[pos] == '\r' || piece[pos] == '\n')) {
        return pos + 1;
    }
    return pos;
}

// The backward counterpart of skipSingleCrlf: pos is an exclusive end, and the result is that end
// without one line break before it. For "abc\r\n" and pos 5 the result is 3; with no line break
// there, pos comes back unchanged.
std::uint32_t PdfInterpreter::skipSingleCrlfR(const BinaryData& piece, std::uint32_t pos)
{
    if (pos >= 2 && pos <= piece.GetDataSize() && piece[pos - 2] == '\r' && piece[pos - 1] == '\n') {
        return pos - 2;
    }
    if (pos >= 1 && pos <= piece.GetDataSize() && (piece[pos - 1] == '\r' || piece[pos - 1] == '\n')) {
        return pos - 1;
    }
    return pos;
}

// Only the first object of the piece is read. The result is null when the piece holds no token at
// all or starts with a closing bracket, so callers have to test it before use.
PdfObjPtr<PdfObj> PdfInterpreter::interpretPdfData(const BinaryData& piece, std::uint32_t base)
{
    std::uint32_t pos = 0;
    PdfObjPtr<PdfObj> object;
    switch (getNextPdfDataToken(base, piece, pos, object)) {
    case TokenArrayStart:
        return interpretPdfArray(base, piece, pos);
    case TokenDictionaryStart: {
        PdfObjPtr<PdfObjDictionary> dictionary = interpretPdfDictionary(base, piece, pos);
        PdfObjPtr<PdfObj> next;
        // Looks one token past the dictionary, since only a stream there changes the result.
        // Anything else is dropped and the dictionary is returned alone.
        if (getNextPdfDataToken(base, piece, pos, next) != TokenObject || !next || next->type() != PdfObj::Stream) {
            return dictionary;
        }
        PdfObjPtr<PdfObjStream> stream(next);
        stream->setDict(dictionary);
        // getStreamObject has already set an end by searching for "endstream". A direct number in
        // the dictionary replaces it, which matters when the data themselves contain that word; if
        // Length is missing or is an indirect reference, the searched end stays.
        const PdfObjPtr<PdfObj> length = dictionary->getObj(PdfKey::Length);
        if (length && length->type() == PdfObj::Numeric) {
            const double value = std::trunc(PdfObjPtr<PdfObjNumeric>(length)->value());
            // The limit leaves room for dataStart, so the addition below cannot overflow 32 bits:
            // with dataStart 1000 the largest Length accepted is 4294966295. Whether the end also
            // lies inside the file is not known here; readXrefStream tests that itself before it
            // reads the data.
            if (!(value >= 0 && value <= 4294967295.0 - stream->dataStart())) {
                QNPDF_THROW("get stream object", "invalid /Length value.");
            }
            stream->setDataEnd(stream->dataStart() + static_cast<std::uint32_t>(value));
        }
        return stream;
    }
    case TokenObject:
        return object;
    default:
        return {};
    }
}

// On entry pos is just past the '['; on return it is past the matching ']' or at the end of the
// piece. Nested containers advance the same pos, so this loop goes on right after them.
PdfObjPtr<PdfObjArray> PdfInterpreter::interpretPdfArray(std::uint32_t base, const BinaryData& piece,
                                                         std::uint32_t& pos, int depth)
{
    checkDepth(depth);
    auto array = makePdfObj<PdfObjArray>(base, PdfObj::kOpenEnd);
    for (;;) {
        PdfObjPtr<PdfObj> object;
        switch (getNextPdfDataToken(base, piece, pos, object)) {
        case TokenDictionaryStart:
            array->pushObj(interpretPdfDictionary(base, piece, pos, depth + 1));
            break;
        case TokenArrayStart:
            array->pushObj(interpretPdfArray(base, piece, pos, depth + 1));
            break;
        case TokenObject:
            array->pushObj(object);
            break;
        case TokenArrayEnd:
            array->setEndOffset(base + pos);
            return array;
        // Running out of input is no error here: the elements read so far are returned and the end
        // offset stays kOpenEnd. An unclosed dictionary throws instead.
        case TokenEnd:
            return array;
        default:
            array->pushObj({}); // a stray ">>"
            break;
        }
    }
}

// Reads pairs of tokens, a key and then its value, starting just past the "<<". The closing token
// is looked for only in the place of a key.
PdfObjPtr<PdfObjDictionary> PdfInterpreter::interpretPdfDictionary(std::uint32_t base, const BinaryData& piece,
                                                                   std::uint32_t& pos, int depth)
{
    checkDepth(depth);
    auto dictionary = makePdfObj<PdfObjDictionary>(base, PdfObj::kOpenEnd);
    for (;;) {
        PdfObjPtr<PdfObj> key;
        const TokenType keyToken = getNextPdfDataToken(base, piece, pos, key);
        if (keyToken == TokenDictionaryEnd) {
            dictionary->setEndOffset(base + pos);
            return dictionary;
        }
        // The end of the input also lands here, as TokenEnd is not an object, so a dictionary
        // without its ">>" throws.
        if (keyToken != TokenObject || !key || key->type() != PdfObj::Name) {
            QNPDF_THROW("interpret dictionary object", "first token should be name object.");
        }
        PdfObjPtr<PdfObj> value;
        switch (getNextPdfDataToken(base, piece, pos, value)) {
        case TokenDictionaryStart:
            value = interpretPdfDictionary(base, piece, pos, depth + 1);
            break;
        case TokenArrayStart:
            value = interpretPdfArray(base, piece, pos, depth + 1);
            break;
        case TokenObject:
            break;
        default:
            value = {}; // the token (even a ">>") is consumed and the key has no value
            break;
        }
        dictionary->setObj(PdfObjPtr<PdfObjName>(key), value);
    }
}

// Returns the next token and leaves pos just past it. The object is set only together with
// TokenObject; for brackets and for TokenEnd it keeps what the caller put in. Inside the switch,
// "continue" goes on with the search at the new pos, while "break" leads to the number handling
// below.
PdfInterpreter::TokenType PdfInterpreter::getNextPdfDataToken(std::uint32_t base, const BinaryData& piece,
                                                              std::uint32_t& pos, PdfObjPtr<PdfObj>& object)
{
    const std::uint32_t size = piece.GetDataSize();
    while (pos < size) {
        const std::uint8_t c = piece[pos];
        switch (c) {
        case '<':
            if (pos + 1 < size && piece[pos + 1] == '<') {
                pos += 2;
                return TokenDictionaryStart;
            }
            object = getHexStringObject(base, piece, pos);
            return TokenObject;
        case '>':
            if (pos + 1 < size && piece[pos + 1] == '>') {
                pos += 2;
                return TokenDictionaryEnd;
            }
            // A single '>' closes nothing at this point, because getHexStringObject consumes its
            // own; it is passed over.
            ++pos;
            continue;
        case '[':
            ++pos;
            return TokenArrayStart;
        case ']':
            ++pos;
            return TokenArrayEnd;
        case '/':
            object = getNameObject(base, piece, pos);
            return TokenObject;
        case '(':
            object = getStringObject(base, piece, pos);
            return TokenObject;
        case 't':
        case 'T':
        case 'f':
        case 'F':
            if (bytesAt(piece, pos, "true") || bytesAt(piece, pos, "false")) {
                object = getBooleanObject(base, piece, pos);
                return TokenObject;
            }
            ++pos;
            continue;
        case 's':
            if (bytesAt(piece, pos, "strea") && pos + 5 < size) {
                object = getStreamObject(base, piece, pos);
                return TokenObject;
            }
            ++pos;
            continue;
        case '+':
        case '-':
            object = getNumericObject(base, piece, pos);
            return TokenObject;
        case '%':
            pos = skipComment(piece, pos); // a comment is white space
            continue;
        default:
            break;
        }
        if (!isDigit(c)) {
            ++pos; // keywords (null, obj, endobj, R) and anything unknown
            continue;
        }
        // "n g R" with exactly one space on each side of the generation is a reference.
        const std::uint32_t firstEnd = skipNumericCharacter(piece, pos);
        // This looks ahead without moving pos. In "12 0 R" firstEnd is 2, secondEnd is 4 and the
        // 'R' is at 5, so a reference is made. In "12 0 obj" the test fails and only 12 is
        // returned; the next call starts behind it and finds the 0.
        if (firstEnd + 1 < size && piece[firstEnd] == ' ' && isNumeric(piece[firstEnd + 1])) {
            const std::uint32_t secondEnd = skipNumericCharacter(piece, firstEnd + 1);
            if (secondEnd + 1 < size && piece[secondEnd] == ' ' && piece[secondEnd + 1] == 'R') {
                object = getIndirectRefObject(base, piece, pos);
                return TokenObject;
            }
        }
        object = getNumericObject(base, piece, pos);
        return TokenObject;
    }
    return TokenEnd;
}

// The whole run of numeric characters is consumed even when only its start has a value: "1.2.3"
// becomes the single number 1.2 and no second number follows from the rest.
PdfObjPtr<PdfObj> PdfInterpreter::getNumericObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    pos = skipNumericCharacter(piece, pos);
    return makePdfObj<PdfObjNumeric>(base + start, base + pos, decimalValue(textOf(piece, start, pos)));
}

// The caller has already matched one of the two words, so whatever is not "true" is "false" and
// five bytes long.
PdfObjPtr<PdfObj> PdfInterpreter::getBooleanObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    const bool value = bytesAt(piece, pos, "true");
    pos += value ? 4 : 5;
    return makePdfObj<PdfObjBoolean>(base + start, base + pos, value);
}

// Measures the parts again from pos, since the tokenizer's lookahead keeps none of its results.
// pos moves only once the 'R' has been found.
PdfObjPtr<PdfObj> PdfInterpreter::getIndirectRefObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    const std::uint32_t numberEnd = skipNumericCharacter(piece, pos);
    const std::uint32_t generationStart = skipWhiteSpaceCharacter(piece, numberEnd);
    const std::uint32_t generationEnd = skipNumericCharacter(piece, generationStart);
    const std::uint32_t r = skipWhiteSpaceCharacter(piece, generationEnd);
    if (r >= piece.GetDataSize() || piece[r] != 'R') {
        QNPDF_THROW("get indirectref object", "'R' not found.");
    }
    pos = r + 1;
    return makePdfObj<PdfObjIndirectRef>(base + start, base + pos, integerValue(textOf(piece, start, numberEnd)),
                                         integerValue(textOf(piece, generationStart, generationEnd)));
}

PdfObjPtr<PdfObj> PdfInterpreter::getNameObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    std::uint32_t end = pos + 1;
    while (end < piece.GetDataSize() && !isDelimiter(piece[end])) {
        ++end;
    }
    // A name that touches the end of the piece cannot be told from one that was cut off, so a
    // delimiter must follow it within the piece.
    if (end >= piece.GetDataSize()) {
        QNPDF_THROW("get name object", "end of name not found.");
    }
    pos = end;
    // The slash belongs to the offsets but not to the text of the name. A slash directly followed
    // by a delimiter gives an empty name.
    return makePdfObj<PdfObjName>(base + start, base + end, textOf(piece, start + 1, end));
}

// Collects the decoded bytes one by one, with p as a private cursor; pos is set only after the
// closing parenthesis, so it still marks the start of the string if an error is thrown.
PdfObjPtr<PdfObj> PdfInterpreter::getStringObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    const std::uint32_t size = piece.GetDataSize();
    std::string bytes;
    std::uint32_t p = pos + 1;
    for (;;) {
        if (p >= size) {
            QNPDF_THROW("get string object", "')' not found.");
        }
        const std::uint8_t c = piece[p];
        if (c == ')') {
            break; // parentheses do not nest
        }
        if (c != '\\') {
            bytes.push_back(static_cast<char>(c));
            ++p;
            continue;
        }
        // A backslash as the last byte has no partner to decode; without this test the next line
        // would read past the piece.
        if (p + 1 >= size) {
            QNPDF_THROW("get string object", "')' not found.");
        }
        const std::uint8_t e = piece[p + 1];
        switch (e) {
        case 'n':
            bytes.push_back('\n');
            p += 2;
            continue;
        case 'r':
            bytes.push_back('\r');
            p += 2;
            continue;
        case 't':
            bytes.push_back('\t');
            p += 2;
            continue;
        case 'b':
            bytes.push_back('\b');
            p += 2;
            continue;
        case 'f':
            bytes.push_back('\f');
            p += 2;
            continue;
        case '(':
        case ')':
        case '\\':
            bytes.push_back(static_cast<char>(e));
            p += 2;
            continue;
        case '\r':
        case '\n':
            p += 2;
            continue; // a line continuation: backslash and that one character go
        default:
            break;
        }
        // An octal escape takes the three characters after the backslash together: for "\101" the
        // text "101" goes to Base8Dec and p advances by 4. The size test keeps that slice inside
        // the piece.
        if (e >= '0' && e <= '7') {
            if (p + 4 > size) {
                QNPDF_THROW("get string object", "')' not found.");
            }
            bytes += Base8Dec(textOf(piece, p + 1, p + 4)).GetDataByString();
            p += 4;
            continue;
        }
        QNPDF_THROW("get string object", StringFormat("unknown character: 0x%02x%02x", 0x5c, e));
    }
    pos = p + 1;
    return makePdfObj<PdfObjString>(base + start, base + pos, BinaryData(bytes), false);
}

// For "<48>" at 0 the '>' is found at 3, the text "48" is decoded and pos becomes 4. The last
// constructor argument is true here and false for strings in parentheses.
PdfObjPtr<PdfObj> PdfInterpreter::getHexStringObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    const std::int64_t close = piece.Find(BinaryData(">"), pos + 1);
    if (close < 0) {
        QNPDF_THROW("get hex string object", "'>' not found.");
    }
    pos = static_cast<std::uint32_t>(close) + 1;
    return makePdfObj<PdfObjString>(base + start, base + pos,
                                    Base16Dec(textOf(piece, start + 1, static_cast<std::uint32_t>(close))), true);
}

PdfObjPtr<PdfObj> PdfInterpreter::getStreamObject(std::uint32_t base, const BinaryData& piece, std::uint32_t& pos)
{
    const std::uint32_t start = pos;
    // Six is the length of "stream". The minimum keeps the start inside the piece when the keyword
    // is the last thing in it.
    const std::uint32_t dataStart = skipSingleCrlf(piece, std::min(pos + 6, piece.GetDataSize()));
    const std::int64_t endstream = piece.Find(BinaryData("endstream"), dataStart);
    if (endstream < 0) {
        QNPDF_THROW("get stream object", "\"endstream\" not found.");
    }
    // The line break before "endstream" is not data. In an empty stream, "stream\nendstream", it
    // is the same one that ended the keyword's line: dataStart is 7 and stepping back gives 6, so
    // the maximum restores 7 and the length is 0, not negative.
    const std::uint32_t dataEnd = std::max(dataStart, skipSingleCrlfR(piece, static_cast<std::uint32_t>(endstream)));
    pos = static_cast<std::uint32_t>(endstream) + 9;
    // The first two offsets span the keywords, the last two only the data. The dictionary is still
    // missing at this point; interpretPdfData attaches it and may move the end of the data.
    return makePdfObj<PdfObjStream>(base + start, base + pos, base + dataStart, base + dataEnd);
}

} // namespace QNPdfLib
