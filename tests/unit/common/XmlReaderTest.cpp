/*
 * Checks how the reader turns a document into lists, dictionaries and XPath results, and which
 * documents it refuses. Refusals surface in the constructor, so the helper for bad documents does
 * nothing but construct a reader. Where a particular rule is under test, part of the reason text
 * is compared as well, because any syntax error would raise the same exception name. Several
 * documents are generated, so that their size or depth is what puts the reader to the test.
 */
#include <gtest/gtest.h>

#include "common/QNException.h"
#include "common/QNXmlReader.h"

TEST(XmlReader, ElementsAndFlatDictionary)
{
    const QNXmlReader reader("<GetVersion><Status>40000</Status><item>a</item><name>n</name><item>b</item>"
                             "<name>m</name></GetVersion>");
    EXPECT_EQ(reader.rootName(), "GetVersion");
    // The two items are gathered although a name element stands between them, and they keep
    // document order.
    EXPECT_EQ(reader.getElementArray("item"), (std::optional<std::vector<std::string>>({"a", "b"})));
    EXPECT_EQ(reader.getElementArray("none"), std::nullopt);
    EXPECT_EQ(reader.getElement("item", 1), std::optional<std::string>("b"));
    // Indexes start at 0, so 2 is one past the end; that yields nullopt rather than an exception.
    EXPECT_EQ(reader.getElement("item", 2), std::nullopt);

    const QNXmlDict dict = reader.getChildrenByDict();
    ASSERT_TRUE(dict.at("item").isArray());
    EXPECT_EQ(dict.at("item").array(), (QNXmlArray{"a", "b"}));
    ASSERT_TRUE(dict.at("name").isArray()) << "two names make a list too";
    // Status occurs once and is therefore a plain string, not a list of one.
    EXPECT_EQ(QNXmlString(dict, "Status"), "40000");
}

TEST(XmlReader, TreeDownToTheLevelLimit)
{
    const QNXmlReader reader("<r><item>1</item><item>2</item>"
                             "<a><b><c><d>deep</d></c><leaf>x</leaf></b><empty/><item>3</item></a>"
                             "<text>t</text></r>");
    // The null node means the root, 0 is the level to start from and 3 the limit. Counting down, a
    // is level 1, b is 2, leaf and c are 3, and d would be 4.
    const QNXmlDict tree = reader.getChildrenToSelectedLevel(nullptr, 0, 3);
    EXPECT_EQ(tree.at("item").array(), (QNXmlArray{"1", "2"}));
    EXPECT_EQ(QNXmlString(tree, "text"), "t");
    const QNXmlDict& a = tree.at("a").dict();
    EXPECT_EQ(a.count("empty"), 0u) << "elements without content are left out";
    // The item below a stands alone there, yet becomes a list because the root has two children of
    // that name. The leaf, whose name is not repeated, stays a string.
    EXPECT_EQ(a.at("item").array(), (QNXmlArray{"3"})) << "repeated names under the root make lists at any depth";
    const QNXmlDict& b = a.at("b").dict();
    EXPECT_EQ(QNXmlString(b, "leaf"), "x");
    // With d out of reach, c has no content left and is dropped like the empty element.
    EXPECT_EQ(b.count("c"), 0u) << "c's content lies deeper than three levels";

    // A start level equal to the limit reads nothing at all.
    EXPECT_TRUE(reader.getChildrenToSelectedLevel(nullptr, 3, 3).empty());
}

namespace {

// With the default empty reason the search below matches any text, so callers that pass none only
// require that some reason is given.
void expectXmlException(const std::string& document, const std::string& what, const std::string& reason = {})
{
    try {
        QNXmlReader reader(document);
        ADD_FAILURE() << "parsed: " << what;
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), "QNEXXmlException") << what;
        EXPECT_EQ(error.code(), 0) << what;
        EXPECT_FALSE(error.reason().empty()) << what;
        EXPECT_NE(error.reason().find(reason), std::string::npos) << what << ": " << error.reason();
    }
}

} // namespace

TEST(XmlReader, BadDocumentsRaise)
{
    // In turn: no content, no markup, a closing tag that does not match, and a reference to an
    // entity nobody declared. The document doubles as its own label in failure messages.
    for (const char* bad : {"", "not xml", "<a><b></a>", "<a>&undefined;</a>"})
        expectXmlException(bad, bad);
}

namespace {

// About 62 KB: one 50 KB entity referenced 2,000 times, 100 MB once expanded.
std::string entityAnswer()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE GetVersion [<!ENTITY big \"" + std::string(50 * 1024, 'x') +
                       "\">]><GetVersion><Status>";
    for (int i = 0; i < 2000; ++i)
        text += "&big;";
    return text + "</Status><Version>1</Version></GetVersion>";
}

// Entity a is 10 characters, and each of the nine entities b to j refers ten times to the one
// before it. Expanding &j; would thus give 10 to the power of 10 characters from a very short
// document.
std::string nestedEntities()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; ++c) {
        // For c equal to 'b' this collects "&a;" ten times, which makes b worth 100 characters.
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += std::string("&") + static_cast<char>(c - 1) + ";";
        text += std::string("<!ENTITY ") + c + " \"" + refs + "\">";
    }
    return text + "]><r><v>&j;</v></r>";
}

} // namespace

TEST(XmlReader, DocumentsThatDeclareADocumentTypeAreRefused)
{
    // The cases run from entities that expand to declarations that define nothing, since the
    // declaration itself is what is refused. Even the ordinary property-list header falls under
    // the rule.
    const struct {
        const char* what;
        std::string document;
    } cases[] = {
        {"one large entity referenced many times", entityAnswer()},
        {"nested entities", nestedEntities()},
        {"an external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                               "<r><v>&x;</v></r>"},
        {"a parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY x 'y'>\"> %p;]><r><v>&x;</v></r>"},
        {"entities declared but not used", "<!DOCTYPE r [<!ENTITY x \"y\">]><r><v>v</v></r>"},
        {"a document type without declarations", "<!DOCTYPE r><r><v>v</v></r>"},
        {"an external document type", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r><v>v</v></r>"},
        {"the property-list document type",
         "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><r><v>v</v></r>"},
    };
    // Requiring the reason text keeps a case from passing on some other parse error, such as an
    // undefined entity.
    for (const auto& c : cases)
        expectXmlException(c.document, c.what, "document type declarations are not accepted");
}

TEST(XmlReader, BuiltInReferencesAndCDataAreRead)
{
    // One value made of several pieces: &#65; is A, while inside CDATA the characters &amp; stay
    // as written. The comment adds nothing to the text.
    const QNXmlReader reader("<r><v>a&amp;b&lt;&#65;&#x3042;<![CDATA[<c>&amp;]]><!-- note --></v></r>");
    EXPECT_EQ(reader.getElement("v", 0), std::optional<std::string>("a&b<A\u3042<c>&amp;"));
    EXPECT_EQ(reader.getChildrenByDict().at("v").string(), "a&b<A\u3042<c>&amp;");
}

TEST(XmlReader, TextNestedDeepInsideManyElementsIsRefused)
{
    // Every element's value holds all the text below it: read once per element, 200 levels
    // around 50 KB would hand out 10 MB from a 52 KB document.
    std::string deep;
    // Each turn opens two elements, so 100 turns give 200 levels.
    for (int i = 0; i < 100; ++i)
        deep += "<GetVersion><Status>";
    deep += std::string(50 * 1024, 'x');
    for (int i = 0; i < 100; ++i)
        deep += "</Status></GetVersion>";
    // The document is well formed, so the reason has to name the nesting and not the syntax.
    expectXmlException(deep, "deeply nested text", "nests its text too deeply");

    // The shape of a data file (text four levels down) reads as usual.
    const QNXmlReader shallow("<VellumData><Meta><A><B>" + std::string(50 * 1024, 'y') +
                              "</B></A></Meta></VellumData>");
    EXPECT_EQ(shallow.xpathValues("//B").at(0).size(), 50u * 1024u);
}

TEST(XmlReader, WideDocumentsReadInLinearTime)
{
    // 50,000 children: a reader that looked through the root's children once per child would
    // take minutes here.
    constexpr int kChildren = 50000;
    std::string text = "<VellumData>";
    // Every child gets a name of its own, so none of these collapse into a list.
    for (int i = 0; i < kChildren; ++i)
        text += "<F" + std::to_string(i) + ">v" + std::to_string(i) + "</F" + std::to_string(i) + ">";
    text += "<Item>1</Item><Item>2</Item></VellumData>";
    const QNXmlReader reader(text);

    const QNXmlDict flat = reader.getChildrenByDict();
    // The 50,000 distinct names plus one key for both Item elements make 50,001. Nothing here
    // measures time; a slow reader shows only in how long the test runs.
    EXPECT_EQ(flat.size(), kChildren + 1u);
    EXPECT_EQ(QNXmlString(flat, "F49999"), "v49999");
    EXPECT_EQ(flat.at("Item").array(), (QNXmlArray{"1", "2"}));

    // The level-limited reading has its own check for repeated names, so it is tried on the same
    // wide document.
    const QNXmlDict tree = reader.getChildrenToSelectedLevel(nullptr, 0, 3);
    EXPECT_EQ(tree.size(), kChildren + 1u);
    EXPECT_EQ(QNXmlString(tree, "F0"), "v0");
    EXPECT_EQ(tree.at("Item").array(), (QNXmlArray{"1", "2"}));
}

TEST(XmlReader, XPathValuesInDocumentOrder)
{
    const QNXmlReader reader("<GetLabel><Status>1</Status><Label><LabelID>a</LabelID><LabelID>b</LabelID></Label>"
                             "<Status>2</Status></GetLabel>");
    // The two Status elements stand on either side of Label, and their values still come in
    // document order.
    EXPECT_EQ(reader.xpathValues("//GetLabel/Status"), (std::vector<std::string>{"1", "2"}));
    const auto labels = reader.xpathNodes("//GetLabel/Label");
    ASSERT_EQ(labels.size(), 1u);
    // The leading dot makes the expression relative to the given node, so only the IDs below that
    // Label are selected.
    EXPECT_EQ(reader.xpathValues(labels[0], "./LabelID"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(reader.xpathValues("//[bad").empty()) << "a bad expression selects nothing";
}
