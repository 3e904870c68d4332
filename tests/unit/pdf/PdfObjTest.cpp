/*
 * Checks the object classes on their own: typed lookup in dictionaries and arrays, printed forms,
 * and shared ownership through PdfObjPtr. Objects are either parsed from short text or built with
 * makePdfObj. A typed accessor returns an empty pointer when there is nothing to return and raises
 * when the value has another kind, so callers must handle both outcomes. Reference counts decide
 * how long an object lives, and a dictionary or array holds a count on what is put into it.
 */
#include <gtest/gtest.h>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfInterpreter.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjDictionary.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"

using namespace QNPdfLib;

namespace {
// Returns the whole error text, details included, so the tests compare its beginning or search in
// it instead of asking for equality.
std::string message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(nothing raised)";
}

PdfObjPtr<PdfObjDictionary> parseDictionary(const char* text)
{
    const PdfObjPtr<PdfObj> object = PdfInterpreter::interpretPdfData(BinaryData(text), 0);
    // A non-fatal check, since gtest's fatal ones work only in functions that return void.
    EXPECT_TRUE(object && object->type() == PdfObj::Dictionary) << text;
    return PdfObjPtr<PdfObjDictionary>(object);
}

TEST(PdfObj, DictionaryLookupAndPrintedForm)
{
    const auto dict = parseDictionary("<</A 1/B (x)>>");
    const std::string text = dict->toString();
    // The order in which entries print is not fixed, so both orders are accepted.
    EXPECT_TRUE(text == "<</A 1 /B (x)>>" || text == "<</B (x) /A 1>>") << text;
    PdfObjPtr<PdfObjName> name;
    // The optional second argument receives the key object stored with the value.
    const PdfObjPtr<PdfObj> b = dict->getObj("B", &name);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->type(), PdfObj::String);
    EXPECT_EQ(name->name(), "B");
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // message begins with this text. Kind 3 is a string.
    EXPECT_EQ(
        message([&] { dict->getObjNumeric("B"); }).rfind("get numeric object from dictionary : invalid type: 3\n", 0),
        0u);
    // A missing key gives an empty pointer and raises nothing, unlike a value of the wrong kind.
    EXPECT_FALSE(dict->getObjDictionary("Missing"));
    EXPECT_FALSE(dict->existObj("Missing"));
    EXPECT_TRUE(dict->existObj("A"));
}

TEST(PdfObj, TypedDictionaryAccessorsCheckTheKind)
{
    const auto dict = parseDictionary("<</D<</X 1>>/A[1]/N/Name/S<00>/I 2/B true>>");
    EXPECT_TRUE(dict->getObjDictionary("D"));
    EXPECT_TRUE(dict->getObjArray("A"));
    EXPECT_EQ(dict->getObjName("N")->name(), "Name");
    EXPECT_TRUE(dict->getObjString("S")->isHex());
    EXPECT_EQ(dict->getObjNumeric("I")->value(), 2);
    EXPECT_TRUE(dict->getObjBoolean("B")->value());
    // The number at the end is the kind found, not the one wanted: 6 for the dictionary under /D,
    // 2 for the number under /I.
    EXPECT_NE(message([&] { dict->getObjArray("D"); }).find("get array object from dictionary : invalid type: 6"),
              std::string::npos);
    EXPECT_NE(message([&] { dict->getObjBoolean("I"); }).find("get boolean object from dictionary : invalid type: 2"),
              std::string::npos);
}

TEST(PdfObj, ArrayIndexAndKindChecks)
{
    auto array = makePdfObj<PdfObjArray>(0, 0);
    array->pushObj(makePdfObj<PdfObjNumeric>(0, 0, 1.0));
    // An empty pointer is a legal element and counts towards the size, so index 2 is the first
    // invalid one.
    array->pushObj(PdfObjPtr<PdfObj>());
    EXPECT_EQ(message([&] { array->getObj(2); }).rfind("PdfObjArray::getObj : invalid index 2 (array size=2)\n", 0),
              0u);
    EXPECT_FALSE(array->getObjString(1)); // an empty element stays empty
    EXPECT_NE(message([&] { array->getObjString(0); }).find("get string object from array : invalid type: 2"),
              std::string::npos);
    EXPECT_NE(message([&] { array->getObjIndirectRef(0); }).find("get indirect ref object from array"),
              std::string::npos);
    // The empty element prints as nothing, but its separating space remains.
    EXPECT_EQ(array->toString(), "[1 ]");
}

TEST(PdfObj, NumbersPrintAsWholeNumbers)
{
    // 2.5 prints as 2, not 3; value() still gives the unrounded number.
    EXPECT_EQ(makePdfObj<PdfObjNumeric>(0, 0, 2.5)->toString(), "2");
    EXPECT_EQ(makePdfObj<PdfObjNumeric>(0, 0, -7.0)->toString(), "-7");
}

TEST(PdfObj, SharedObjectLivesUntilLastHolderReleasesIt)
{
    auto shared = makePdfObj<PdfObjString>(0, 0, BinaryData("v"), false);
    auto first = makePdfObj<PdfObjDictionary>(0, 0);
    auto second = makePdfObj<PdfObjDictionary>(0, 0);
    first->setObj(makePdfObj<PdfObjName>(0, 0, "K"), shared);
    second->setObj(makePdfObj<PdfObjName>(0, 0, "K"), shared);
    // Holds no count of its own. It may be used only while a dictionary keeps the string alive,
    // which the second one does to the end of the test.
    PdfObjString* raw = shared.get();
    shared = {};
    // Three holders became two when the local pointer let go. Dropping the first dictionary then
    // releases its values too and leaves one.
    EXPECT_EQ(raw->refCount(), 2);
    first = {};
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(second->getObjString("K")->value(), BinaryData("v"));
    EXPECT_FALSE(PdfObj::release(nullptr));
}

TEST(PdfObj, SameNameObjectReplacesItsValueButEqualTextsCoexist)
{
    auto dict = makePdfObj<PdfObjDictionary>(0, 0);
    auto key = makePdfObj<PdfObjName>(0, 0, "K");
    dict->setObj(key, makePdfObj<PdfObjNumeric>(0, 0, 1.0));
    // The same name object is passed again, so the value is replaced: keys are told apart by
    // object, not by text.
    dict->setObj(key, makePdfObj<PdfObjNumeric>(0, 0, 2.0));
    EXPECT_EQ(dict->entries().size(), 1u);
    EXPECT_EQ(dict->getObjNumeric("K")->value(), 2.0);
    // A new name object with the same text is another key, so the dictionary now has two entries
    // called K.
    dict->setObj(makePdfObj<PdfObjName>(0, 0, "K"), makePdfObj<PdfObjNumeric>(0, 0, 3.0));
    EXPECT_EQ(dict->entries().size(), 2u);
}
} // namespace
