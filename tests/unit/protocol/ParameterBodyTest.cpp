/*
 * Compares the exact text of request bodies and checks the encoding helpers beneath them, without
 * a network. Records in a body are numbered from 1 in list order, and fields without a value are
 * left out. The expected strings also fix the order of the fields, so moving a field breaks a test
 * even if its value is right.
 */
#include <gtest/gtest.h>

#include "protocol/VLFormEncoding.h"
#include "protocol/VLOperationGetContents.h"
#include "protocol/VLPRMLabels.h"
#include "protocol/VLPRMSetContents.h"

TEST(MessageBodies, ContentsListPages)
{
    // Each case lists the inputs and the whole expected body. An absent date, an offset of 0 and a
    // page size of 0 each drop their field.
    struct Case {
        const char* name;
        std::optional<std::string> date;
        int offset;
        int dataMax;
        std::string body;
    };
    const Case cases[] = {
        {"first page, no stored date", std::nullopt, 0, 50, "UserID=u1&AccessCode=ac1&LibraryID=lib&DataMax=50"},
        {"later page with a date", "2010-01-02 03:04:05", 100, 50,
         "UserID=u1&AccessCode=ac1&LibraryID=lib&LastSyncDate=2010-01-02 03:04:05&Offset=100&DataMax=50"},
        {"no page size", std::nullopt, 0, 0, "UserID=u1&AccessCode=ac1&LibraryID=lib"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VLOperationGetContents::body("u1", "ac1", "lib", c.date, c.offset, c.dataMax), c.body) << c.name;
}

TEST(MessageBodies, LabelSetsNumberTheirFields)
{
    // The members of a label are given in the order identifier, name, date and deletion flag. An
    // empty date or flag is skipped without shifting the numbers, so the second label has Delete2
    // but no LastModify2.
    VLPRMSetLabel set{"lib",
                      "ac1",
                      "u1",
                      {{"aaaa", "Novels/Cats & Dogs=1", "2010-01-02 03:04:05", ""}, {"bbbb", "漫画", "", "true"}}};
    EXPECT_EQ(set.getParamString(), "DataCount=2&UserID=u1&LibraryID=lib&AccessCode=ac1"
                                    "&ID1=aaaa&Name1=Novels%2FCats%20%26%20Dogs%3D1&LastModify1=2010-01-02 03:04:05"
                                    "&ID2=bbbb&Name2=%E6%BC%AB%E7%94%BB&Delete2=true");

    VLPRMUpdateLabel update{"lib", "ac1", "u1", {{"aaaa", "A", "", ""}}};
    EXPECT_EQ(update.getParamString(), "DataCount=1&UserID=u1&LibraryID=lib&AccessCode=ac1&LabelID1=aaaa&Name1=A");

    // Without labels the DataCount field is missing but the separator after it stays, so the body
    // begins with an ampersand.
    VLPRMUpdateLabel empty{"lib", "ac1", "u1", {}};
    EXPECT_EQ(empty.getParamString(), "&UserID=u1&LibraryID=lib&AccessCode=ac1");

    // The label ID 0 is sent like any other value and is not treated as missing.
    VLPRMUpdateContentsLabel assignments{"lib", "ac1", {{"0", "d1"}, {"aaaa", "d2"}}};
    EXPECT_EQ(assignments.getParamString(),
              "DataCount=2&LibraryID=lib&AccessCode=ac1&LabelID1=0&DownloadID1=d1&LabelID2=aaaa&DownloadID2=d2");

    VLPRMGetContentsInfo info{"lib", "ac1", "C-1"};
    EXPECT_EQ(info.getParamString(), "LibraryID=lib&AccessCode=ac1&ContentsID=C-1");
}

TEST(MessageBodies, ContentsRecordsEscapeOnlyFreeTexts)
{
    VLEntityContentsInfo bare;
    bare.DownloadID = "d1";
    bare.ContentsID = "c1";
    bare.FileType = "2";
    bare.Title = "";
    // The second record starts as a copy, so both share the contents ID and the file type. The
    // empty title of the first one must not produce a Title1 field.
    VLEntityContentsInfo full = bare;
    full.DownloadID = "d2";
    full.Title = "Q&A = answers";
    full.DownloadDate = "2010-01-02 03:04:05";
    full.LabelID = "aaaa";
    full.LabelName = "a/b";
    full.Delete = "false";
    VLPRMSetContents set{"u1", "lib", "ac1", {bare, full}};
    // The fields follow a fixed order and not the order of assignment above: the title comes last
    // although it was set early. Blanks in free texts become %20, while the date keeps its blank.
    EXPECT_EQ(set.getParamString(),
              "DataCount=2&UserID=u1&LibraryID=lib&AccessCode=ac1"
              "&DownloadID1=d1&ContentsID1=c1&FileType1=2"
              "&DownloadID2=d2&ContentsID2=c1&FileType2=2&DownloadDate2=2010-01-02 03:04:05&Delete2=false"
              "&LabelID2=aaaa&LabelName2=a%2Fb&Title2=Q%26A%20%3D%20answers");

    VLEntityContentsInfo change;
    change.DownloadID = "d1";
    change.LastAccessDate = "2010-01-02 03:04:05";
    change.Delete = "true";
    // The title is filled in only to show that the update form of the body ignores it.
    change.Title = "not sent in an update";
    VLPRMSetContents update{"", "lib", "ac1", {change}};
    EXPECT_EQ(
        update.getParamStringforUpdate(),
        "DataCount=1&LibraryID=lib&AccessCode=ac1&DownloadID1=d1&LastAccessDate1=2010-01-02 03:04:05&Delete1=true");
}

TEST(MessageBodies, OutsideValuesCannotAddFields)
{
    // A download ID from a server answer that tries to smuggle in a field stays one value.
    VLEntityContentsInfo record;
    record.DownloadID = "d1&Delete1=true";
    VLPRMSetContents update{"", "lib", "ac1", {record}};
    EXPECT_EQ(update.getParamStringforUpdate(),
              "DataCount=1&LibraryID=lib&AccessCode=ac1&DownloadID1=d1%26Delete1%3Dtrue");
    // The percent sign is escaped as well, to %25, so that decoding gives back the original access
    // code.
    EXPECT_EQ(VLOperationGetContents::body("u1", "a&b=c%", "lib", std::nullopt, 0, 0),
              "UserID=u1&AccessCode=a%26b%3Dc%25&LibraryID=lib");
    EXPECT_EQ(VLFormEncoding::raw("2010-01-02 03:04:05"), "2010-01-02 03:04:05") << "dates keep their blank";
}

TEST(FormEncoding, DecodeAndNumbers)
{
    // A plus sign becomes a blank, but the plus that comes out of %2B must stay. Decoding the
    // escapes first and replacing plus signs afterwards would lose it.
    EXPECT_EQ(VLFormEncoding::decodeUrlString("a+b%E3%81%82%2B"), "a b\xe3\x81\x82+");
    // A percent sign without two hex digits after it is kept as it is.
    EXPECT_EQ(VLFormEncoding::decodeUrlString("100%"), "100%");
    EXPECT_EQ(VLFormEncoding::urlEnc("!*'();=&:@+$,/?%#[] ~"),
              "%21%2A%27%28%29%3B%3D%26%3A%40%2B%24%2C%2F%3F%25%23%5B%5D%20~");
    // Leading blanks are skipped, a minus sign is accepted and reading stops at the first other
    // character. Text without a number gives 0, so the result does not tell "0" from "abc".
    const std::pair<const char*, std::int64_t> numbers[] = {{"12abc", 12}, {"", 0}, {"abc", 0}, {"-5", -5}, {" 7", 7}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(VLFormEncoding::leadingInteger(text), value) << text;
}
