#include <gtest/gtest.h>

#include "QNException.h"
#include "QNXmlReader.h"

TEST(XmlReader, ElementsAndFlatDictionary)
{
    const QNXmlReader reader("<GetVersion><Status>40000</Status><item>a</item><name>n</name><item>b</item>"
                             "<name>m</name></GetVersion>");
    EXPECT_EQ(reader.rootName(), "GetVersion");
    EXPECT_EQ(reader.getElementArray("item"), (std::optional<std::vector<std::string>>({"a", "b"})));
    EXPECT_EQ(reader.getElementArray("none"), std::nullopt);
    EXPECT_EQ(reader.getElement("item", 1), std::optional<std::string>("b"));
    EXPECT_EQ(reader.getElement("item", 2), std::nullopt);

    const QNXmlDict dict = reader.getChildrenByDict();
    ASSERT_TRUE(dict.at("item").isArray());
    EXPECT_EQ(dict.at("item").array(), (QNXmlArray{"a", "b"}));
    ASSERT_TRUE(dict.at("name").isArray()) << "two names make a list too";
    EXPECT_EQ(QNXmlString(dict, "Status"), "40000");
}

TEST(XmlReader, TreeDownToTheLevelLimit)
{
    const QNXmlReader reader("<r><item>1</item><item>2</item>"
                             "<a><b><c><d>deep</d></c><leaf>x</leaf></b><empty/><item>3</item></a>"
                             "<text>t</text></r>");
    const QNXmlDict tree = reader.getChildrenToSelectedLevel(nullptr, 0, 3);
    EXPECT_EQ(tree.at("item").array(), (QNXmlArray{"1", "2"}));
    EXPECT_EQ(QNXmlString(tree, "text"), "t");
    const QNXmlDict& a = tree.at("a").dict();
    EXPECT_EQ(a.count("empty"), 0u) << "elements without content are left out";
    EXPECT_EQ(a.at("item").array(), (QNXmlArray{"3"})) << "repeated names under the root make lists at any depth";
    const QNXmlDict& b = a.at("b").dict();
    EXPECT_EQ(QNXmlString(b, "leaf"), "x");
    EXPECT_EQ(b.count("c"), 0u) << "c's content lies deeper than three levels";

    EXPECT_TRUE(reader.getChildrenToSelectedLevel(nullptr, 3, 3).empty());
}

TEST(XmlReader, BadDocumentsRaiseAndNothingIsFetchedOrExpanded)
{
    for (const char* bad : {"", "not xml", "<a><b></a>", "<a>&undefined;</a>"}) {
        try {
            QNXmlReader reader(bad);
            ADD_FAILURE() << "parsed: " << bad;
        } catch (const QNException& error) {
            EXPECT_EQ(error.name(), "QNEXXmlException") << bad;
            EXPECT_EQ(error.code(), 0);
            EXPECT_FALSE(error.reason().empty());
        }
    }
    // An external entity is neither fetched nor read from disk.
    const QNXmlReader external("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                               "<r><v>&x;</v></r>");
    EXPECT_EQ(external.getElement("v", 0), std::optional<std::string>(""));
    // Nested entities are not multiplied out.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c)
    {
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += std::string("&") + static_cast<char>(c - 1) + ";";
        bomb += std::string("<!ENTITY ") + c + " \"" + refs + "\">";
    }
    bomb += "]><r><v>&j;</v></r>";
    try {
        const QNXmlReader reader(bomb);
        EXPECT_LT(reader.getElement("v", 0).value_or("").size(), 1000u);
    } catch (const QNException&) {
        SUCCEED() << "refused outright is fine too";
    }
}

TEST(XmlReader, XPathValuesInDocumentOrder)
{
    const QNXmlReader reader("<GetLabel><Status>1</Status><Label><LabelID>a</LabelID><LabelID>b</LabelID></Label>"
                             "<Status>2</Status></GetLabel>");
    EXPECT_EQ(reader.xpathValues("//GetLabel/Status"), (std::vector<std::string>{"1", "2"}));
    const auto labels = reader.xpathNodes("//GetLabel/Label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(reader.xpathValues(labels[0], "./LabelID"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(reader.xpathValues("//[bad").empty()) << "a bad expression selects nothing";
}
