/*
 * Feeds short pieces of PDF text to PdfInterpreter and checks the first object it returns: its
 * printed form, its offsets, its string bytes or the error raised. An empty result means that the
 * piece held no object, which is not an error. Offsets are counted from a base the caller passes,
 * so a piece cut from a file reports positions in that file. The tables of cases also pin down
 * where the parser is deliberately narrower than PDF syntax, so a change there alters expected
 * text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfInterpreter.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjStream.h"
#include "QNPdfLib/PdfObjString.h"

using namespace QNPdfLib;

namespace {
// The base is added to every offset the objects report; tests that look only at values leave it at
// 0.
PdfObjPtr<PdfObj> parse(const std::string& text, std::uint32_t base = 0)
{
    return PdfInterpreter::interpretPdfData(BinaryData(text), base);
}

// Takes the text to parse and keeps only the first line of the error, because details follow after
// the line break.
std::string raised(const std::string& text)
{
    try {
        parse(text);
    } catch (const Exception& e) {
        const std::string what = e.what();
        return what.substr(0, what.find('\n'));
    }
    return "(nothing raised)";
}

TEST(PdfInterpreter, FirstObjectOfThePieceInItsPrintedForm)
{
    // Printed numbers are rounded: 1.2 from "1.2.3" prints as 1 and -3.6 as -4. A reference needs
    // single spaces, so "12  0 R" yields just the number 12. A literal string ends at its first
    // unescaped parenthesis, so "(a(b)c)" holds "a(b". A stray >> in an array leaves an empty
    // element, which prints as nothing between two spaces.
    struct Case {
        const char* name;
        std::string text;
        std::string printed;
    } cases[] = {
        {"reference", "12 0 R", "12 0 R"},
        {"two spaces make two numbers", "12  0 R", "12"},
        {"leading point is skipped", ".5", "5"},
        {"run stops where a number stops", "1.2.3", "1"},
        {"lone minus", "-", "0"},
        {"negative", "-3.6", "-4"},
        {"keywords are skipped", "null obj true", "true"},
        {"capital T is no boolean", "True", "(nothing)"},
        {"literal with escaped parentheses", "(a\\(b\\)c)", "(a(b)c)"},
        {"literal does not nest", "(a(b)c)", "(a(b)"},
        {"octal escape", "(\\101)", "(A)"},
        {"line continuation", "(a\\\nb)", "(ab)"},
        {"hex string", "<48 65 6c6C6f>", "<48656c6c6f>"},
        {"unpaired hex digit", "<414>", "<41>"},
        {"name is not decoded", "/A#20B ", "/A#20B"},
        {"array without end", "[1 (x) /N ", "[1 (x) /N]"},
        {"stray >> in array", "[1>>2]", "[1  2]"},
        {"nested", "[<</A[1 2]>>]", "[<</A [1 2]>>]"},
        {"empty piece", "  % only a comment\n", "(nothing)"},
        // A comment is white space wherever it stands, whatever it holds.
        {"comment in a dictionary", "<< % 12 0 obj (unclosed\n/Size 5 >>", "<</Size 5>>"},
        {"comment between key and value", "<</Size %1\r5>>", "<</Size 5>>"},
        {"comment in an array", "[1 %2 3 /N\n4]", "[1 4]"},
        {"comment ends a name", "/Name%x\n", "/Name"},
        {"comment before the object", "%x 12\n7", "7"},
    };
    for (const Case& c : cases) {
        const PdfObjPtr<PdfObj> object = parse(c.text);
        EXPECT_EQ(object ? object->toString() : "(nothing)", c.printed) << c.name;
    }
}

TEST(PdfInterpreter, StringBytesAfterEscapes)
{
    // After the C++ escapes the parser sees \n \r \t \b \f, then an escaped backslash, then a
    // backslash before a carriage return. That last pair continues the line and adds no byte.
    const PdfObjPtr<PdfObjString> s(parse("(\\n\\r\\t\\b\\f\\\\\\\r)"));
    EXPECT_EQ(s->value().GetDataByString(), "\n\r\t\b\f\\");
    EXPECT_FALSE(s->isHex());
    EXPECT_EQ(PdfObjPtr<PdfObjString>(parse("<48 65 6c6C6f>"))->value().GetDataByString(), "Hello");
}

TEST(PdfInterpreter, ReferenceNumbersAndOffsets)
{
    // Two leading spaces are skipped, so the reference starts at 100 + 2 = 102, and the six
    // characters of "12 3 R" end it at 108.
    const PdfObjPtr<PdfObjIndirectRef> ref(parse("  12 3 R", 100));
    ASSERT_EQ(ref->type(), PdfObj::IndirectRef);
    EXPECT_EQ(ref->refNumber(), 12u);
    EXPECT_EQ(ref->refGeneration(), 3u);
    EXPECT_EQ(ref->startOffset(), 102u);
    EXPECT_EQ(ref->endOffset(), 108u);
}

TEST(PdfInterpreter, StreamDataEndsByLengthOrBeforeEndstream)
{
    // Starts and ends are relative to the text. In the first case the dictionary takes 13 bytes,
    // the keyword 6 and the line break 2, so data start at 21 and /Length 5 ends them at 26.
    // Without a numeric /Length the data run up to endstream less one line break, which leaves the
    // last case empty at 11.
    struct Case {
        std::string text;
        std::uint32_t dataStart, dataEnd;
    } cases[] = {
        {"<</Length 5>>stream\r\n12345\nendstream", 21, 26},
        {"<</Length 3>>stream\r\n12345\nendstream", 21, 24},
        {"<</Length 9 0 R>>stream\n12345\r\nendstream", 24, 29}, // not a number: search
        {"<<>>stream\n\nendstream", 11, 11},
    };
    for (const Case& c : cases) {
        const PdfObjPtr<PdfObj> object = parse(c.text, 1000);
        ASSERT_TRUE(object && object->type() == PdfObj::Stream) << c.text;
        const PdfObjPtr<PdfObjStream> stream(object);
        EXPECT_EQ(stream->dataStart(), 1000 + c.dataStart) << c.text;
        EXPECT_EQ(stream->dataEnd(), 1000 + c.dataEnd) << c.text;
        EXPECT_EQ(stream->startOffset(), 1000 + c.text.find("stream")) << c.text;
        // The object ends behind endstream even when /Length stops earlier: with /Length 3 the
        // bytes "45" are passed over.
        EXPECT_EQ(stream->endOffset(), 1000 + c.text.size()) << c.text;
        EXPECT_TRUE(stream->dict());
    }
}

TEST(PdfInterpreter, MalformedInputRaisesWithTheFailingStep)
{
    // 0x5c71 is the backslash and the q. A name needs a character behind it to end it, so "/Name"
    // alone fails. In "<</A null /B 1>>" the null is skipped, /B becomes the value of /A, and 1
    // stands where a key is due. The 10000 open brackets check that nesting is limited instead of
    // using up the call stack.
    struct Case {
        std::string text;
        std::string first;
    } cases[] = {
        {"(abc", "get string object : ')' not found."},
        {"(a\\q)", "get string object : unknown character: 0x5c71"},
        {"(a\\", "get string object : ')' not found."},
        {"<41", "get hex string object : '>' not found."},
        {"/Name", "get name object : end of name not found."},
        {"<</A null /B 1>>", "interpret dictionary object : first token should be name object."},
        {"<</A>>", "interpret dictionary object : first token should be name object."},
        {"<</A 1", "interpret dictionary object : first token should be name object."},
        {"<<>>stream\nabc", "get stream object : \"endstream\" not found."},
        {"<</Length -1>>stream\nabc\nendstream", "get stream object : invalid /Length value."},
        {"<</Length 99999999999>>stream\nabc\nendstream", "get stream object : invalid /Length value."},
        {std::string(10000, '['), "interpret pdf data : nesting too deep."},
    };
    for (const Case& c : cases) {
        // The label is cut to 40 characters so that the bracket case does not flood the output.
        EXPECT_EQ(raised(c.text), c.first) << c.text.substr(0, 40);
    }
}

TEST(PdfInterpreter, NullValuesPairUpWhenTheKeysAllowIt)
{
    // /A takes /B as its value, then /C and 1 pair up.
    const PdfObjPtr<PdfObjDictionary> dict(parse("<</A null /B /C 1>>"));
    // With null skipped four tokens remain, an even number with names in both key places, so no
    // error is raised.
    EXPECT_EQ(dict->getObjName("A")->name(), "B");
    EXPECT_EQ(dict->getObjNumeric("C")->value(), 1);
}

TEST(PdfInterpreter, ContainerOffsets)
{
    const PdfObjPtr<PdfObj> dict = parse(" <</A[1]>> ", 50);
    // The leading blank at 50 counts as part of the container, unlike the reference above, which
    // starts at its first digit. The end, 60, lies right behind the closing >>.
    EXPECT_EQ(dict->startOffset(), 50u); // containers start where the piece starts
    EXPECT_EQ(dict->endOffset(), 60u);
    const PdfObjPtr<PdfObj> open = parse("[1", 0);
    // The array was closed by the end of the text, so it has no end position and carries the
    // marker instead.
    EXPECT_EQ(open->endOffset(), PdfObj::kOpenEnd);
}

TEST(PdfInterpreter, CrlfHelpers)
{
    // Positions: a 0, CR 1, LF 2, b 3, CR 4, c 5, LF 6, d 7. The forward helper steps over one
    // line break at the position, the R helper over one that ends just before it; CR LF counts as
    // one. Both return the position unchanged when no line break is there.
    const BinaryData text("a\r\nb\rc\nd");
    EXPECT_EQ(PdfInterpreter::skipSingleCrlf(text, 1), 3u);
    EXPECT_EQ(PdfInterpreter::skipSingleCrlf(text, 4), 5u);
    EXPECT_EQ(PdfInterpreter::skipSingleCrlf(text, 0), 0u);
    EXPECT_EQ(PdfInterpreter::skipSingleCrlfR(text, 3), 1u);
    EXPECT_EQ(PdfInterpreter::skipSingleCrlfR(text, 5), 4u);
    EXPECT_EQ(PdfInterpreter::skipSingleCrlfR(text, 1), 1u);
    // The explicit length 7 keeps the leading zero byte, which would otherwise end the literal at
    // once.
    EXPECT_EQ(PdfInterpreter::skipWhiteSpaceCharacter(BinaryData(std::string("\0\t\n\f\r x", 7)), 0), 6u);
    EXPECT_EQ(PdfInterpreter::skipWhiteSpaceCharacter(BinaryData("\vx"), 0), 0u); // VT is no white space
}
} // namespace
