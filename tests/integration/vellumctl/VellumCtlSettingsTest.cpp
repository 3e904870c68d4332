#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/integration/vellumctl/CtlLibrary.h"
#include "tests/support/FileContents.h"
#include "tests/support/PropertyListSamples.h"

using ctltest::CtlBundle;

// A settings file, registry or preferences file nested 100,000 deep (or of a million keys) used to
// overflow the stack inside libplist in every command. Now each command stops with an error that
// names the file, and the file is left as it was.
TEST(VellumCtlSettings, AFileOverBudgetIsReportedByEveryCommandAndLeftAlone)
{
    CtlBundle bundle;
    ASSERT_EQ(bundle.run({"init"}).exitCode, 0);
    const std::string config = bundle.app() + "/Vellum/config/config.plist";
    const std::string xdg = std::filesystem::path(bundle.app()).parent_path().string() + "/xdg";
    const std::string registry = xdg + "/com.vellum.VellumDesktop.settings.plist";
    const std::string preferences = xdg + "/vellum/preferences.plist";
    ASSERT_TRUE(std::filesystem::exists(registry)) << registry;

    // The file for the settings, the depth scan of the binary form for the registry.
    const std::pair<std::string, std::string> cases[] = {{config, PropertyListSamples::NestedXml(100000)},
                                                         {registry, PropertyListSamples::NestedBinary(1000)}};
    for (const auto& [path, bytes] : cases) {
        const std::string before = readFile(path);
        writeFile(path, bytes);
        for (const char* command : {"info", "init", "sync", "add"}) {
            std::vector<std::string> args{command};
            if (std::string(command) == "add")
                args.push_back(bundle.app() + "/missing.vld");
            const auto result = bundle.run(args);
            EXPECT_EQ(result.signal, 0) << command << " on " << path << ":\n" << result.err;
            EXPECT_EQ(result.exitCode, 1) << command << " on " << path << ":\n" << result.err;
            if (std::string(command) != "add") {
                EXPECT_NE(result.err.find(path), std::string::npos) << command << ":\n" << result.err;
            }
        }
        EXPECT_EQ(readFile(path), bytes) << path << " unchanged";
        writeFile(path, before);
    }

    // The log switch is only read, never written: a preferences file over budget leaves logging off.
    std::filesystem::create_directories(xdg + "/vellum");
    writeFile(preferences, PropertyListSamples::NestedXml(100000));
    const auto info = bundle.run({"info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
}
