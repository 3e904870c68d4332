/*
 * Checks the settings file, the property list reader below it, the deployment's custom file, and
 * the help addresses built from them. A setting is looked up in the stored file first and then
 * among the defaults, which depend on debug_mode and on the custom file. Tests that need a state
 * the setters cannot produce write the file directly, either as raw bytes or through
 * PropertyListFile. Each test works in a TestBundle of its own, so stored values do not carry
 * over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/CustomFile.h"
#include "common/PropertyListFile.h"
#include "tests/support/TestBundle.h"
#include "common/VellumConfigFile.h"
#include "common/VellumUtilHelp.h"

TEST(SettingsFile, DefaultsAndStoredValues)
{
    TestBundle bundle;
    VellumConfigFile config;
    EXPECT_EQ(config.path(), bundle.path() + "/Vellum/config/config.plist");

    struct Case {
        const char* key;
        std::optional<std::string> expected;
    };
    // An empty optional is expected both for a known key that has no default and for an unknown
    // key, so a caller cannot tell the two apart.
    const Case defaults[] = {
        {"debug_mode", std::nullopt}, {"license_host", "weblib.vellum.example"},
        {"license_port", "443"},      {"update_interval", "86400"},
        {"msgflag_emptybin", "1"},    {"last_label", std::nullopt},
        {"unknown", std::nullopt},
    };
    for (const auto& c : defaults)
        EXPECT_EQ(config.GetConfigInfo(c.key), c.expected) << c.key;

    config.SetConfigInfo("last_label", "Novels");
    config.SetConfigInfo("last_label", "");
    EXPECT_EQ(config.GetConfigInfo("last_label"), std::optional<std::string>("Novels"))
        << "empty value changes nothing";

    // Neither host nor port is stored, so debug mode alone changes the defaults, from 443 to 80
    // and to the staging host.
    config.SetConfigInfo("debug_mode", "1");
    EXPECT_TRUE(config.IsDebugMode());
    EXPECT_EQ(config.GetConfigInfo("license_port"), std::optional<std::string>("80"));
    EXPECT_EQ(config.GetConfigInfo("license_host"), std::optional<std::string>("staging.weblib.vellum.example"));
    // In debug mode staging_host takes the place of the default host, and it is read back through
    // the license_host key.
    config.SetConfigInfo("staging_host", "127.0.0.1:8443");
    EXPECT_EQ(config.GetConfigInfo("license_host"), std::optional<std::string>("127.0.0.1:8443"));
    config.SetConfigInfo("debug_mode", "yes");
    EXPECT_FALSE(config.IsDebugMode()) << "only exactly \"1\"";
}

TEST(SettingsFile, EmptyStoredValueCountsAsAbsent)
{
    TestBundle bundle;
    VellumConfigFile config;
    // Written straight to the file because SetConfigInfo ignores empty values and so cannot create
    // this state. One key falls back to its default; the other has none.
    PropertyListFile::writeStringDict(config.path(), {{"update_interval", ""}, {"dl_autosave", ""}});
    EXPECT_EQ(config.GetConfigInfo("update_interval"), std::optional<std::string>("86400"));
    EXPECT_EQ(config.GetConfigInfo("dl_autosave"), std::nullopt);
}

TEST(SettingsFile, DamagedOrForeignFileReadsEmptyAndIsRepairedByTheNextWrite)
{
    // The samples fail in different ways: not a property list at all, a valid list whose root is
    // an array, a list cut off in the middle, and a dictionary whose values are not strings. In
    // the last one <true/> counts as absent, so update_interval gives its default of 86400.
    const std::pair<const char*, std::string> damaged[] = {
        {"garbage", "\x01\x02 not a plist <<<"},
        {"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>last_label</key><str"},
        {"wrong types", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>last_label</key><array/>"
                        "<key>update_interval</key><true/></dict></plist>"},
    };
    for (const auto& [name, bytes] : damaged) {
        // A new bundle for each sample keeps the repair of one from hiding the damage of the next.
        TestBundle bundle;
        bundle.writeFile("Vellum/config/config.plist", bytes);
        VellumConfigFile config;
        EXPECT_EQ(config.GetConfigInfo("last_label"), std::nullopt) << name;
        EXPECT_EQ(config.GetConfigInfo("update_interval"), std::optional<std::string>("86400")) << name;
        config.SetConfigInfo("last_label", "Comics");
        EXPECT_EQ(config.GetConfigInfo("last_label"), std::optional<std::string>("Comics")) << name;
        for (const auto& entry : std::filesystem::directory_iterator(bundle.path() + "/Vellum/config"))
            EXPECT_EQ(entry.path().filename(), "config.plist") << name << ": no temporary file left behind";
    }
}

// Settings are remembered between reads; what another program writes is seen at the next one.
TEST(SettingsFile, AChangeByAnotherProgramIsSeen)
{
    TestBundle bundle;
    VellumConfigFile config;
    // The write and the read after it give this object values to remember; the file is then
    // replaced without its knowledge, and the same object must return the new label.
    config.SetConfigInfo("last_label", "Comics");
    EXPECT_EQ(config.GetConfigInfo("last_label"), std::optional<std::string>("Comics"));
    bundle.writeFile("Vellum/config/config.plist",
                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>last_label</key>"
                     "<string>Novels/SF</string></dict></plist>");
    EXPECT_EQ(config.GetConfigInfo("last_label"), std::optional<std::string>("Novels/SF"));
    EXPECT_EQ(VellumConfigFile().GetConfigInfo("last_label"), std::optional<std::string>("Novels/SF"));
}

TEST(PropertyListFile, TheStandardHeaderReadsAndDeclaredEntitiesAreNeverExpanded)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                               "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    auto plist = [](const std::string& prolog, const std::string& value) {
        return prolog + "<plist version=\"1.0\"><dict><key>k</key><string>" + value + "</string></dict></plist>";
    };
    std::string manyReferences;
    for (int i = 0; i < 2000; ++i)
        manyReferences += "&big;";
    // Expanded, 2000 references to this 50 KB entity would fill about 100 MB, although the file
    // itself stays near 61 KB.
    const std::string bigEntity = "<!DOCTYPE plist [<!ENTITY big \"" + std::string(50 * 1024, 'x') + "\">]>";
    // An empty value means that the key must be missing from the result. The references built into
    // XML still work, so "a&amp;b&#65;" reads as "a&bA", and a declaration that is not used does
    // not spoil the rest of the file.
    const struct {
        const char* what;
        std::string bytes;
        std::optional<std::string> value;
    } cases[] = {
        {"the standard header", plist(header, "a&amp;b&#65;"), "a&bA"},
        {"one large entity referenced many times", plist(bigEntity, manyReferences), std::nullopt},
        {"an external entity", plist("<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>", "&x;"),
         std::nullopt},
        {"an entity declared but not used", plist(bigEntity, "v"), "v"},
    };
    for (const auto& c : cases) {
        TestBundle bundle;
        bundle.writeFile("settings.plist", c.bytes);
        const QNStringDict read = PropertyListFile::readStringDict(bundle.path() + "/settings.plist");
        const auto found = read.find("k");
        // A missing key is kept apart from an empty string, so an entity silently replaced by
        // nothing would fail the test.
        EXPECT_EQ(found == read.end() ? std::nullopt : std::optional<std::string>(found->second), c.value) << c.what;
    }
}

TEST(CustomFileValues, AbsentFileGivesNullsAndDeploymentDefaults)
{
    TestBundle bundle;
    // No custom file exists yet: optional values are empty, the owner is 0, and the identifier and
    // key still have built-in values. Of the key only its length is checked.
    EXPECT_EQ(CustomFile::GetOwnerID(), 0);
    EXPECT_EQ(CustomFile::GetHelpUrl(), std::nullopt);
    EXPECT_EQ(CustomFile::GetCustomName(), std::nullopt);
    EXPECT_EQ(CustomFile::GetProductIdentifier(), "com.vellum.VellumDesktop");
    EXPECT_EQ(CustomFile::GetAtRestKey().size(), 64u);

    // The file appears after the values were already read once in this process, so the getters
    // must not hold on to their earlier answers.
    bundle.writeCustom({{"OwnerID", "42"},
                        {"HelpURL", "https://help.example/h"},
                        {"CustomName", "Acme"},
                        {"ProductIdentifier", "org.example.reader"},
                        {"ProductionHost", "127.0.0.1:9443"}});
    EXPECT_EQ(CustomFile::GetOwnerID(), 42);
    EXPECT_EQ(CustomFile::GetHelpUrl(), std::optional<std::string>("https://help.example/h"));
    EXPECT_EQ(CustomFile::GetCustomName(), std::optional<std::string>("Acme"));
    EXPECT_EQ(CustomFile::GetProductIdentifier(), "org.example.reader");
    // The custom file's ProductionHost replaces the built-in default, because no license_host is
    // stored and debug mode is off.
    EXPECT_EQ(VellumConfigFile().GetConfigInfo("license_host"), std::optional<std::string>("127.0.0.1:9443"));
    EXPECT_EQ(VellumUtil::GetHelpPageURL(), "https://help.example/h?ver=0.90.0");
}

TEST(HelpAddress, QueryCarriesTopicLocaleAndVersion)
{
    TestBundle bundle;
    // The locale in the address comes from the program's string table, not from the system's
    // language setting.
    bundle.addStrings({{"Locale", "ja"}});
    EXPECT_EQ(VellumUtil::GetHelpURL(7, "0.90.0"),
              "https://support.vellum.example/support/link.php?help_id=7&local=ja&ver=0.90.0");
    // An empty version leaves out the whole "ver" parameter instead of sending it without a value.
    EXPECT_EQ(VellumUtil::GetHelpURL(7, ""), "https://support.vellum.example/support/link.php?help_id=7&local=ja");
    // The general help page carries only the version, even though a locale is available.
    EXPECT_EQ(VellumUtil::GetHelpPageURL(), "https://support.vellum.example/support/link.php?ver=0.90.0");
}
