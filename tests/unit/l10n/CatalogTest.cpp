// Checks the compiled strings tables of the application folder ($VELLUM_BUNDLE): both languages
// carry the same keys with the same placeholders, and the keys the code looks up resolve.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/MessageCatalog.h"
#include "common/QNBundle.h"
#include "common/QNException.h"
#include "tests/support/ScopedEnv.h"
#include "common/StringResource.h"
#include "tests/support/FileContents.h"

namespace {

// Each code serves as a folder name in catalogPath, as the value of LANGUAGE, as the expected
// "Locale" text and as the suffix of the test names.
const std::vector<std::string> kLanguages = {"en", "ja"};
const std::vector<std::string> kTables = {"default", "InfoPlist", "Custom"};

// With VELLUM_BUNDLE set to /app, the arguments "en" and "default" give
// /app/Resources/locale/en/LC_MESSAGES/default.mo. An unset variable counts as empty text, because
// building a string from a null pointer is undefined.
std::string catalogPath(const std::string& language, const std::string& table)
{
    const char* bundle = std::getenv("VELLUM_BUNDLE");
    return std::string(bundle ? bundle : "") + "/Resources/locale/" + language + "/LC_MESSAGES/" + table + ".mo";
}

// The keys of a compiled catalog (its original-strings table), without the header's empty key.
std::set<std::string> catalogKeys(const std::string& path)
{
    const std::string bytes = readFile(path);
    // Reads four bytes in the machine's own byte order; memcpy allows any alignment. A position
    // too near the end gives 0 instead of reading past the buffer.
    auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    std::set<std::string> keys;
    // A GNU .mo header is seven 32-bit words, 28 bytes, and starts with this magic number. A file
    // that is shorter or written in the other byte order gives no keys.
    if (bytes.size() < 28 || word(0) != 0x950412de)
        return keys;
    // Byte 8 of the header holds the number of strings and byte 12 the position of the table of
    // keys. The values are widened to 64 bits so that the sums below cannot wrap around.
    const std::uint64_t count = word(8), table = word(12);
    for (std::uint64_t i = 0; i < count; ++i) {
        // An entry is eight bytes, the length and then the offset. In a table at byte 28, entry 2
        // is read from 28 + 2 * 8 = 44.
        const std::uint64_t length = word(table + i * 8), offset = word(table + i * 8 + 4);
        // An entry that reaches past the end of the file is left out whole, not cut short.
        if (offset + length <= bytes.size() && length > 0)
            keys.insert(bytes.substr(offset, length));
    }
    return keys;
}

// Matches do not overlap, since the search goes on behind each one: "%@" in "%@ / %@" gives 2. The
// text to look for must not be empty, or the position would never advance.
int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Keys the code looks up in the default table and shows or fills in.
const std::vector<std::string> kRequiredKeys = {"Locale",
                                                "VellumDesktop",
                                                "MenuAboutApp",
                                                "MenuQuitApp",
                                                "VLUpdateCheck1",
                                                "VLUpdateCheck2",
                                                "VLUpdateCheck3",
                                                "VLUpdateCheck4",
                                                "VLTitleUpdateCheck",
                                                "VLButtonOK",
                                                "VLButtonCancel",
                                                "VLMsgAllContents",
                                                "VLMsgUnlabeled",
                                                "VLMsgTrashBox",
                                                "VLMsgDownloading",
                                                "VLMsgComplete",
                                                "VLS3SyncComplete",
                                                "VLErrHaveSpaceInPath",
                                                "VLErrCheckContentsDB",
                                                "VLErrNetworkNotReachable",
                                                "VLErrS3InvalidParam",
                                                "VLErrS3ServiceStop",
                                                "VLErrS3Maintenance",
                                                "VLErrS3InternalErr",
                                                "QNURLConnectException0",
                                                "QNEXXmlException0",
                                                "QNEXHttpException404",
                                                "QNEXHttpException500",
                                                "QNEXHttpException50010",
                                                "QNEXHttpException50011",
                                                "QNEXHttpException50012",
                                                "QNEXHttpException50099",
                                                "VellumDataBaseException11",
                                                "QNOSErrorException2",
                                                "VLMsgPageOfPages",
                                                "VLTitleGoToPage",
                                                "VLMsgGoToPageTip",
                                                "VLErrNotAPageNumber",
                                                "VLTitleStoreSites"};

// The parameter is a language code, so each TEST_P below runs once for every entry of kLanguages.
class CatalogTest : public ::testing::TestWithParam<std::string> { };

} // namespace

TEST(CatalogKeys, BothLanguagesHaveTheSameKeysInEveryTable)
{
    for (const auto& table : kTables) {
        SCOPED_TRACE(table);
        const auto english = catalogKeys(catalogPath("en", table));
        const auto japanese = catalogKeys(catalogPath("ja", table));
        // Two empty sets would compare equal, so without this check a missing or unreadable pair
        // of catalogs would pass. The path in the message shows where the table was expected.
        EXPECT_FALSE(english.empty()) << catalogPath("en", table);
        EXPECT_EQ(english, japanese);
    }
}

TEST(CatalogKeys, PlaceholdersAgreeAcrossLanguages)
{
    const auto english = MessageCatalog::load(catalogPath("en", "default"));
    const auto japanese = MessageCatalog::load(catalogPath("ja", "default"));
    // Walking the English keys is enough here, because the test above holds both languages to the
    // same set.
    for (const auto& key : catalogKeys(catalogPath("en", "default"))) {
        SCOPED_TRACE(key);
        // A key without text counts as empty and so as having no placeholders; it shows up as a
        // difference when the other language has one.
        const std::string en = english.lookup(key).value_or("");
        const std::string ja = japanese.lookup(key).value_or("");
        for (const char* placeholder : {"%@", "%s", "%d"})
            EXPECT_EQ(countOf(en, placeholder), countOf(ja, placeholder)) << placeholder;
    }
    // Formats the code fills: the application name or page numbers ("%@"), a path as a C string ("%s").
    struct Format {
        // objects is the number of "%@" expected in the text and strings the number of "%s".
        const char* key;
        int objects;
        int strings;
    };
    for (const auto& language : kLanguages) {
        const auto catalog = MessageCatalog::load(catalogPath(language, "default"));
        for (const Format& format : {Format{"VLUpdateCheck1", 1, 0}, Format{"MenuQuitApp", 1, 0},
                                     Format{"MenuAboutApp", 1, 0}, Format{"VLErrHaveSpaceInPath", 0, 1},
                                     Format{"VLMsgPageOfPages", 2, 0}, Format{"VLErrNotAPageNumber", 1, 0}}) {
            SCOPED_TRACE(language + " " + format.key);
            const std::string text = catalog.lookup(format.key).value_or("");
            EXPECT_EQ(countOf(text, "%@"), format.objects);
            EXPECT_EQ(countOf(text, "%s"), format.strings);
            // Counting the bare percent sign catches whatever the two counts above miss.
            // VLMsgPageOfPages must have exactly two, both in "%@"; an added "%d" or "%%" would
            // raise the total.
            EXPECT_EQ(countOf(text, "%"), format.objects + format.strings) << "a stray % in " << text;
        }
    }
}

TEST_P(CatalogTest, KeysTheCodeUsesResolve)
{
    // The language is chosen through the environment, so it is set before the bundle is asked for
    // any text. The "Locale" entry holds the language code, which proves that the intended catalog
    // answered.
    ScopedEnv language("LANGUAGE", GetParam());
    const auto bundle = QNBundle::mainBundle();
    EXPECT_EQ(bundle->localizedEntry("Locale"), GetParam());
    for (const auto& key : kRequiredKeys) {
        const auto text = bundle->localizedEntry(key);
        // ASSERT ends the test at the first missing key, because the next line dereferences the
        // text.
        ASSERT_TRUE(text.has_value()) << key;
        EXPECT_FALSE(text->empty()) << key;
    }
    // These keys live in the InfoPlist table, so the table is named; without a second argument the
    // lookups above use the default one.
    for (const char* key : {"thumbnail mode", "list mode", "back tip", "synchronize tip", "fullscreen tip",
                            "download tip", "kaenai_path"})
        EXPECT_TRUE(bundle->localizedEntry(key, "InfoPlist").has_value()) << key;
    const auto appName = bundle->localizedEntry("AppName", "Custom");
    ASSERT_TRUE(appName.has_value());
    EXPECT_EQ(StringResource::getAppName(), *appName);
    // The quit text is a format with one "%@". Finding the application name in the result shows
    // that the placeholder was filled.
    EXPECT_NE(StringResource::getMenuQuitApp().find(*appName), std::string::npos);
}

// The window tells its modes apart by tooltip and files contents by label name, so these texts
// must differ, and a label name must not contain the path separator.
TEST_P(CatalogTest, TextsTheWindowComparesAreDistinct)
{
    ScopedEnv language("LANGUAGE", GetParam());
    const auto bundle = QNBundle::mainBundle();
    // A set keeps equal texts once, so two tooltips with the same wording would leave fewer than
    // three.
    const std::set<std::string> modes = {*bundle->localizedEntry("back tip", "InfoPlist"),
                                         *bundle->localizedEntry("thumbnail mode", "InfoPlist"),
                                         *bundle->localizedEntry("list mode", "InfoPlist")};
    EXPECT_EQ(modes.size(), 3u);
    EXPECT_NE(bundle->localizedEntry("fullscreen tip", "InfoPlist"),
              bundle->localizedEntry("synchronize tip", "InfoPlist"));
    std::set<std::string> labels;
    for (const char* key : {"VLMsgAllContents", "VLMsgUnlabeled", "VLMsgTrashBox"}) {
        // A missing label falls back to "/", which the next check refuses, so the failure names
        // the key.
        const std::string name = bundle->localizedEntry(key).value_or("/");
        // A percent sign or a single quote in a label name fails as well as the path separator.
        EXPECT_EQ(name.find_first_of("/%'"), std::string::npos) << key;
        labels.insert(name);
    }
    EXPECT_EQ(labels.size(), 3u);
}

// Errors whose reason is already the user's message keep it; the others show the table's text.
TEST_P(CatalogTest, ExceptionTexts)
{
    ScopedEnv language("LANGUAGE", GetParam());
    const auto bundle = QNBundle::mainBundle();
    // Neither name has an entry in the table, so the description of such an error has to come from
    // its own reason.
    EXPECT_FALSE(bundle->localizedEntry("VellumDesktopException0").has_value());
    EXPECT_FALSE(bundle->localizedEntry("QNInvalidParam0").has_value());

    const QNException desktop(QNExceptionName::kDesktop, 0, "specific message");
    // rfind from position 0 can match only at the very start, so a result of 0 means that the
    // description begins with the reason on a line of its own.
    EXPECT_EQ(desktop.localizedDesc().rfind("specific message\n", 0), 0u);
    const QNException invalid(QNExceptionName::kInvalidParam, 0, "parameter \"-app\" not specified.");
    EXPECT_NE(invalid.localizedDesc().find("-app"), std::string::npos);

    const QNException connect(QNExceptionName::kURLConnect, 0, "timed out : https://example.invalid/");
    // Here the table has a text, so the reason with its address must not appear. The description
    // is that text, a line of dashes, and the exception's name followed by its code 0.
    EXPECT_EQ(connect.localizedDesc(),
              *bundle->localizedEntry("QNURLConnectException0") + "\n----------\nException: QNURLConnectException0\n");
}

// The language code itself becomes the test name. GoogleTest accepts only letters, digits and
// underscores there, so a code such as "pt-BR" would need converting.
INSTANTIATE_TEST_SUITE_P(Languages, CatalogTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return info.param; });
