// GetVersion answers from the update manifest per program and system.
#include "tests/integration/weblibd/WebLibFixture.h"

namespace {
// Adds nothing to the base, but gives the suite its own name for TEST_P and for the instantiation
// below.
class VersionTest : public WebLibFixture { };

TEST_P(VersionTest, AnswersTheManifestEntryForProgramAndSystem)
{
    // Two entries for one program: "*" serves systems without an entry of their own. LINUX must
    // get 0.92.1 from its own entry, while MAC has none and falls back to 0.91.0.
    admin().setUpdate("VellumLibraryMac", "*", "0.91.0", "https://dl.example/any.zip", "https://dl.example/notes",
                      false);
    admin().setUpdate("VellumLibraryMac", "LINUX", "0.92.1", "https://dl.example/linux.zip?a=1&b=2",
                      "https://dl.example/linux", true);
    struct Case {
        const char* name;
        std::string body;
        const char* status;
        const char* version;
        const char* download;
        const char* force;
    };
    // "VellumLibraryMacShop" starts with a known program name and must still be unknown, so names
    // are compared whole. The ampersand in the LINUX address checks that it survives the XML
    // answer.
    const Case cases[] = {
        {"own system", "Program=VellumLibraryMac&OS=LINUX&OSVersion=6.1.0&Version=0.90.0", "40000", "0.92.1",
         "https://dl.example/linux.zip?a=1&b=2", "true"},
        {"any system", "Program=VellumLibraryMac&OS=MAC&OSVersion=10.6.8-intel&Version=0.90.0&LibraryID=lib1", "40000",
         "0.91.0", "https://dl.example/any.zip", "false"},
        {"unknown program", "Program=VellumLibraryMacShop&OS=MAC", "20030", "", "", ""},
        {"no program", "OS=MAC", "20010", "", "", ""},
    };
    for (const Case& c : cases) {
        XmlDoc doc = post("GetVersion", c.body);
        EXPECT_EQ(doc.one("/GetVersion/Status"), c.status) << c.name;
        // In the error cases the expected "" also stands for an absent element, because one()
        // returns "" when nothing matches.
        EXPECT_EQ(doc.one("/GetVersion/Version"), c.version) << c.name;
        EXPECT_EQ(doc.one("/GetVersion/DownloadURL"), c.download) << c.name;
        EXPECT_EQ(doc.one("/GetVersion/ForceUpdate"), c.force) << c.name;
    }
}
WEBLIBD_OVER_HTTP_AND_HTTPS(VersionTest);
} // namespace
