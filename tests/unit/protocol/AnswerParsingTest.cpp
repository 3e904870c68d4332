/*
 * Feeds literal answer texts to the initWithResultString factories and checks what the resulting
 * objects expose. The first two tests cover the envelope shared by the messages, meaning the root
 * element's name, the status and its description, and the later ones cover the lists and fields of
 * single messages. No server or database takes part, so an expectation depends only on the text
 * given just before it. Many expectations separate an absent value, an empty optional, from one
 * that is present but empty or zero.
 */
#include <gtest/gtest.h>

#include "protocol/VLDTO.h"
#include "protocol/VLDTOGetContents.h"
#include "protocol/VLDTOGetContentsInfo.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLDTOGetSales.h"
#include "protocol/VLDTOSetContents.h"
#include "protocol/VLDTOSetLabel.h"

TEST(Envelope, LastOccurrenceWinsAndNonXmlIsNoStatus)
{
    // Status occurs twice, so the later 12000 replaces 1, while the description between them is
    // kept. The API name is taken from the root element.
    auto dto = VLDTO::initWithResultString(
        "<GetLabel><Status>1</Status><StatusDescription>a</StatusDescription><Status>12000</Status></GetLabel>");
    EXPECT_EQ(dto->getAPIName(), std::optional<std::string>("GetLabel"));
    EXPECT_EQ(dto->getStatus(), std::optional<std::string>("12000"));
    EXPECT_EQ(dto->getStatusDescription(), std::optional<std::string>("a"));
    EXPECT_FALSE(dto->isConnectionError());

    // The last text holds a complete Status element before its mismatched end tag, so a value met
    // before the parse error must not survive it.
    for (const char* text : {"", "<html><body>502 Bad Gateway", "plain text", "<a><Status>12000</Status></b>"}) {
        auto bad = VLDTO::initWithResultString(text);
        EXPECT_FALSE(bad->getStatus()) << text;
        EXPECT_FALSE(bad->hasStatus("12000")) << text;
        // The received text is kept unchanged even when it cannot be parsed.
        EXPECT_EQ(bad->getResponseXML(), text);
    }
}

TEST(Envelope, AnAnswerThatDeclaresEntitiesIsNoAnswer)
{
    // One 50 KB entity, referenced 2,000 times in a record, would read as 100 MB.
    std::string references;
    for (int i = 0; i < 2000; ++i)
        references += "&big;";
    // The document itself stays small: 2,000 references of 5 characters plus the 50 KB entity make
    // about 60 KB. The size would only arise on expansion.
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE GetContents [<!ENTITY big \"" +
                             std::string(50 * 1024, 'x') +
                             "\">]><GetContents><Status>40000</Status><ContentsNew>"
                             "<Title>" +
                             references + "</Title></ContentsNew></GetContents>";
    auto dto = VLDTOGetContents::initWithResultString(text);
    // Status is plain text without any reference, so its absence shows that the whole answer is
    // refused and not just the field using the entity.
    EXPECT_FALSE(dto->getStatus());
    EXPECT_FALSE(dto->getContentsNewList());
}

TEST(ContentsListAnswer, RecordsListsAndPaging)
{
    auto dto = VLDTOGetContents::initWithResultString(
        "<GetContents><Status>11001</Status>"
        "<ContentsNew><DownloadID>a+b%41</DownloadID><Title>a+b%E3%81%82</Title><SalesID>1</SalesID>"
        "<SalesID>2</SalesID><SalesID>3</SalesID><FileSize>12abc</FileSize><PageCount></PageCount>"
        "<Title>second</Title><DeleteFlag>true</DeleteFlag></ContentsNew>"
        "<ContentsNew><DownloadID>d2</DownloadID></ContentsNew>"
        "<ContentsUpdate><DownloadID>d3</DownloadID><DeleteFlag>TRUE</DeleteFlag><FileSize>9</FileSize></"
        "ContentsUpdate>"
        "<Sales><SalesID>10001</SalesID><Title>Store+One</Title><DeleteFlag>true</DeleteFlag></Sales>"
        "<Offset>50</Offset><LastSyncDate>2010-01-01 00:00:00</LastSyncDate><Offset>100x</Offset></GetContents>");
    EXPECT_TRUE(dto->hasStatus("11001"));
    // Offset occurs as 50 and then as 100x. The later one counts, and its leading digits give 100.
    EXPECT_EQ(dto->getOffset(), 100);
    EXPECT_EQ(dto->getLastSyncDate(), std::optional<std::string>("2010-01-01 00:00:00"));

    // The list is an optional, so it has to be present before the lines below look inside it.
    ASSERT_TRUE(dto->getContentsNewList());
    ASSERT_EQ(dto->getContentsNewList()->size(), 2u);
    const auto& first = dto->getContentsNewList()->at(0);
    // Decoded like a title, this value would read "a bA".
    EXPECT_EQ(first.DownloadID, std::optional<std::string>("a+b%41")) << "identifiers stay raw";
    EXPECT_EQ(first.Title, std::optional<std::string>("second")) << "last occurrence wins";
    // SalesID is the exception to the rule that the last occurrence wins: within a record the
    // values add up, in document order.
    EXPECT_EQ(first.SalesIDs, (std::optional<std::vector<std::string>>({"1", "2", "3"})));
    EXPECT_EQ(first.FileSize, std::optional<std::int64_t>(12));
    // An empty element reads as 0, whereas a missing one leaves the optional empty.
    EXPECT_EQ(first.PageCount, std::optional<std::int64_t>(0));
    EXPECT_FALSE(first.Delete) << "a new record never carries the deletion flag";
    // A record without any SalesID still has a list, an empty one.
    EXPECT_EQ(dto->getContentsNewList()->at(1).SalesIDs,
              (std::optional<std::vector<std::string>>(std::vector<std::string>{})));

    const auto& update = dto->getContentsUpdateList()->at(0);
    // The flag is kept as text with its original case, so a comparison with "true" in lower case
    // would not match here.
    EXPECT_EQ(update.Delete, std::optional<std::string>("TRUE"));
    EXPECT_FALSE(update.FileSize) << "an update never carries a size";
    ASSERT_EQ(dto->getSalesList()->size(), 1u);
    EXPECT_EQ(dto->getSalesList()->at(0).Title, std::optional<std::string>("Store One"));
    EXPECT_FALSE(dto->getSalesList()->at(0).DeleteFlag) << "not read from the contents list";

    // This needs an answer of its own, because the second Title in the record above replaces the
    // encoded one. The plus becomes a blank and the three escapes become the UTF-8 bytes of one
    // character.
    auto decodedTitle = VLDTOGetContents::initWithResultString(
        "<GetContents><ContentsNew><Title>a+b%E3%81%82</Title></ContentsNew></GetContents>");
    EXPECT_EQ(decodedTitle->getContentsNewList()->at(0).Title, std::optional<std::string>("a b\xe3\x81\x82"));

    auto empty = VLDTOGetContents::initWithResultString("<GetContents><Status>11000</Status></GetContents>");
    EXPECT_FALSE(empty->getContentsNewList()) << "absent, not empty";
    EXPECT_EQ(empty->getOffset(), 0);
}

TEST(LabelAndSalesAnswers, ListsAlwaysPresent)
{
    // This getter returns the list itself and not an optional, so it can be used without a
    // presence check.
    auto none = VLDTOGetLabel::initWithResultString("<GetLabel><Status>12000</Status></GetLabel>");
    EXPECT_TRUE(none->getLabelList().empty());
    auto labels = VLDTOGetLabel::initWithResultString(
        "<GetLabel><Label><LabelID>aa</LabelID><Name>A%2FB</Name><DeleteFlag>true</DeleteFlag></Label></GetLabel>");
    ASSERT_EQ(labels->getLabelList().size(), 1u);
    EXPECT_EQ(labels->getLabelList()[0].Name, "A/B");
    EXPECT_EQ(labels->getLabelList()[0].DeleteFlag, "true");

    auto sales = VLDTOGetSales::initWithResultString(
        "<GetSales><Sales><SalesID>10001</SalesID><IconURL>http%3A%2F%2Fh%2Fi.png</IconURL>"
        "<DeleteFlag>true</DeleteFlag></Sales></GetSales>");
    EXPECT_EQ(sales->getSalesList()[0].IconURL, std::optional<std::string>("http://h/i.png"));
    // The same element inside Sales is ignored in a contents list answer but read here.
    EXPECT_EQ(sales->getSalesList()[0].DeleteFlag, std::optional<std::string>("true"));

    // Two Status elements sit at different depths: 14001 belongs to the message and 14101 to the
    // refused label. The entry must carry the inner one.
    auto refused = VLDTOSetLabel::initWithResultString(
        "<SetLabel><Status>14001</Status><Error><LabelID>aa</LabelID><Status>14101</Status></Error></SetLabel>");
    ASSERT_EQ(refused->getErrorInfo().size(), 1u);
    EXPECT_EQ(refused->getErrorInfo()[0].LabelID, "aa");
    EXPECT_EQ(refused->getErrorInfo()[0].Status, "14101");
    auto contents = VLDTOSetContents::initWithResultString(
        "<SetContents><Status>10001</Status><Error><DownloadID>d1</DownloadID></Error></SetContents>");
    EXPECT_EQ(contents->getErrorInfo().at(0).DownloadID, "d1");
}

TEST(ContentsInfoAnswer, FieldsBelowTheRoot)
{
    // The fields are direct children of the root here, with no record element around them. Only
    // Sales is nested.
    auto dto = VLDTOGetContentsInfo::initWithResultString(
        "<GetContentsInfo><Status>11100</Status><FileType>2</FileType><Title>T+1</Title>"
        "<DistributorURL>http%3A%2F%2Fstore</DistributorURL><PageCount>7</PageCount><CRC32>abcd</CRC32>"
        "<Sales><SalesID>10002</SalesID></Sales></GetContentsInfo>");
    const auto& info = dto->getResContentsInfo();
    EXPECT_EQ(info.FileType, std::optional<std::string>("2"));
    EXPECT_EQ(info.Title, std::optional<std::string>("T 1"));
    EXPECT_EQ(info.DistributorUrl, std::optional<std::string>("http://store"));
    EXPECT_EQ(info.PageCount, std::optional<std::int64_t>(7));
    // No FileSize element was sent, so the value is absent and not 0.
    EXPECT_FALSE(info.FileSize);
    EXPECT_EQ(info.CRC32, std::optional<std::string>("abcd"));
    EXPECT_EQ(dto->getSalesList().size(), 1u);
}
