#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/PropertyListBudget.h"
#include "common/PropertyListFile.h"
#include "common/QNException.h"
#include "common/VellumConfigFile.h"
#include "common/VellumVerInfoFile.h"
#include "tests/support/FileContents.h"
#include "tests/support/PropertyListSamples.h"
#include "tests/support/TestBundle.h"

using namespace PropertyListSamples;

namespace {
std::string repeated(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Binary objects: a dictionary holding one empty array under both "k" and "j", which the
// budget's walk must not take for a container holding itself.
std::string SharedBinary()
{
    std::string out = "bplist00";
    out += std::string("\x51k\x51j\xA0\xD2\x00\x01\x02\x02", 10);
    const auto table = static_cast<char>(out.size());
    out += std::string("\x08\x0A\x0C\x0D", 4);
    out += std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x04" + std::string(7, '\0') + "\x03" +
           std::string(7, '\0') + table;
    return out;
}
} // namespace

// libplist parses by recursion and grows a dictionary slowly: lists over budget are refused from
// a scan of their bytes, before libplist builds anything, whichever form they take.
TEST(PropertyListBudget, NestingEntriesAndSizeAreMeasuredBeforeParsing)
{
    const std::size_t deepest = PropertyListBudget::kMaxDepth;
    const struct {
        const char* what;
        std::string bytes;
        const char* refused; // nullptr: within budget
    } cases[] = {
        {"100,000 nested dictionaries, XML (2.5 MB)", NestedXml(100000), "larger than"},
        {"20,000 nested dictionaries, XML", NestedXml(20000), "nested more than"},
        {"100,000 nested dictionaries, binary", NestedBinary(100000), "larger than"},
        {"60,000 nested dictionaries, binary", NestedBinary(60000), "more than 50000 entries"},
        {"1,000 nested dictionaries, binary", NestedBinary(1000), "nested more than"},
        {"a million keys", ManyKeysXml(1000000), "larger than"},
        {"30,000 keys", ManyKeysXml(30000), "more than 50000 entries"},
        {"nested to the limit, XML", NestedXml(deepest), nullptr},
        {"nested to the limit, binary", NestedBinary(deepest), nullptr},
        {"one beyond the limit, XML", NestedXml(deepest + 1), "nested more than"},
        {"one beyond the limit, binary", NestedBinary(deepest + 1), "nested more than"},
        {"a container shared by two keys, binary", SharedBinary(), nullptr},
        {"other elements nested deeper still", "<plist>" + repeated("<key>", 2 * deepest + 2), "nested more than"},
        {"nesting hidden in a comment, CDATA and quotes",
         "<plist><!-- <dict><dict> --><![CDATA[<dict><dict>]]><dict a=\"/>\"><key>k</key><string/></dict></plist>",
         nullptr},
    };
    for (const auto& c : cases) {
        const auto over = PropertyListBudget::Exceeded(c.bytes);
        if (!c.refused) {
            EXPECT_FALSE(over) << c.what << ": " << over.value_or("");
            continue;
        }
        ASSERT_TRUE(over) << c.what;
        EXPECT_NE(over->find(c.refused), std::string::npos) << c.what << ": " << *over;
    }

    // Within budget, libplist reads what the scan passed.
    TestBundle bundle;
    for (const std::string& bytes : {NestedXml(deepest), NestedBinary(deepest), SharedBinary()}) {
        bundle.writeFile("ok.plist", bytes);
        EXPECT_NE(PropertyListFile::readDictionary(bundle.path() + "/ok.plist"), nullptr);
    }
}

// A file over budget is reported by name and never written over, whichever reader meets it.
TEST(PropertyListBudget, AFileOverBudgetIsReportedAndLeftAlone)
{
    TestBundle bundle;
    VellumConfigFile config;
    VellumVerInfoFile registry(std::nullopt);
    const std::string samples[] = {NestedXml(100000), NestedBinary(100000), NestedXml(20000), ManyKeysXml(30000)};
    using Calls = std::vector<std::function<void()>>;
    const struct {
        std::string path;
        Calls calls;
    } readers[] = {
        {config.path(),
         Calls{[&] { config.GetConfigInfo("last_label"); }, [&] { config.SetConfigInfo("last_label", "Novels"); }}},
        {registry.GetFilePath(), Calls{[&] { registry.GetVerInfo("L"); },
                                       [&] {
                                           registry.SetVerInfo("L", VellumVerInfoFile::Entry{{"RootPath", "/"}});
                                       },
                                       [&] { registry.CleanVerInfo(); }}},
    };
    for (const std::string& bytes : samples) {
        for (const auto& reader : readers) {
            writeFile(reader.path, bytes);
            for (const auto& call : reader.calls) {
                try {
                    call();
                    ADD_FAILURE() << "no error for " << reader.path;
                } catch (const QNException& error) {
                    EXPECT_NE(error.reason().find("'" + reader.path + "'"), std::string::npos) << error.reason();
                }
            }
            EXPECT_EQ(readFile(reader.path), bytes) << reader.path << " unchanged";
            writeFile(reader.path, "");
        }
    }
}

// libplist asserts, and so aborts the program, when some strings of a damaged binary list are read
// through its usual call (an input the fuzzer found); they read as far as libplist kept them.
TEST(PropertyListFile, ADamagedStringDoesNotAbort)
{
    const std::string bytes(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x0d\x51\x4c\x5a\x64\x65\x62\x75\x67\x5f\x6d\x6f"
        "\x64\x65\xd3\x04\x05\x06\x07\x08\x0c\x58\x52\x6f\x6f\x74\x50\x61\x74\x68\x51\x61\x51\x6e\x56\x2f"
        "\x74\x3c\x69\x6e\x74\x65\x67\x65\x72\x3e\x23\x3f\xf8\x00\x00\x00\x00\x00\x00\x42\x00\x01\x10\x03"
        "\x51\x31\x08\x0d\x0f\x1a\x21\x2a\x2c\x2e\x35\x39\x3a\x43\x46\x48\x00\x00\x00\x00\x00\x00\x01\x01"
        "\x00\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x4a",
        120);
    // A key holding a NUL character (libplist asserts while it walks the dictionary): refused.
    const std::string nulKey(
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x0d\x51\x4c\x5a\x64\x65\x62\x75\x67\x5f\x6d\x6f"
        "\x64\x65\xd3\x04\x05\x06\x07\x08\x0c\x58\x52\x6f\x6f\x74\x50\x61\x74\x68\x51\x61\x6e\x51\x56\x2f"
        "\x74\x6d\x70\x2f\x78\xa3\x09\x0a\x0b\x09\x23\x3f\xf8\x00\x00\x00\x00\x00\x00\x42\x00\x01\x10\x03"
        "\x51\x31\x08\x0d\x0f\x1a\x21\x2a\x2c\x2e\x35\x39\x3a\x43\x46\x39\x48\x00\x00\x00\x00\x00\x00\x01"
        "\x01\x00\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x4a",
        121);
    TestBundle bundle;
    for (const std::string& damaged : {bytes, nulKey}) {
        bundle.writeFile("damaged.plist", damaged);
        try {
            PropertyListFile::readStringDict(bundle.path() + "/damaged.plist");
            PropertyListFile::readDictOfDicts(bundle.path() + "/damaged.plist");
        } catch (const std::exception&) {
            // Refused before libplist reads it: as good as read.
        }
    }
}
