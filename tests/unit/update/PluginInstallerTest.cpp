/*
 * Tests how PluginInstaller puts plug-ins from the application's resources into the user's
 * .mozilla/plugins folder. RegisterPlugin is run against a test bundle whose home folder lies
 * inside it, while CopyPlugin is called directly with a source folder, a destination folder and a
 * plug-in name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "update/PluginInstaller.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"

namespace fs = std::filesystem;

TEST(PluginInstaller, ReplacesInstalledPluginsFromTheResources)
{
    TestBundle bundle;
    bundle.writeFile("VellumResource/VellumPlugin.plugin/Contents/plugin.so", "new plug-in");
    const std::string plugins = bundle.path() + "/home/.mozilla/plugins";
    // An older version with a file the new one no longer has.
    fs::create_directories(plugins + "/VellumPlugin.plugin/Contents");
    // This file exists only in the installed copy, so it disappears only if the folder is
    // replaced; copying over it would leave it behind.
    bundle.writeFile("home/.mozilla/plugins/VellumPlugin.plugin/Contents/obsolete.so", "old");

    PluginInstaller::RegisterPlugin();
    EXPECT_EQ(readFile(plugins + "/VellumPlugin.plugin/Contents/plugin.so"), "new plug-in");
    EXPECT_FALSE(fs::exists(plugins + "/VellumPlugin.plugin/Contents/obsolete.so"));
    EXPECT_FALSE(fs::exists(plugins + "/VellumPlugin.webplugin")) << "a missing plug-in is skipped";
    // No temporary copy with this name may stay beside the installed plug-in.
    EXPECT_FALSE(fs::exists(plugins + "/.VellumPlugin.plugin.new"));
}

TEST(PluginInstaller, WithoutAPlugInNoFolderIsMadeInTheHome)
{
    TestBundle bundle;
    PluginInstaller::RegisterPlugin();
    EXPECT_FALSE(fs::exists(bundle.path() + "/home/.mozilla"));
}

TEST(PluginInstaller, InstalledLinkIsReplacedNotFollowed)
{
    ScopedTempDir source;
    ScopedTempDir destination;
    ScopedTempDir elsewhere;
    fs::create_directories(source.file("VellumPlugin.plugin"));
    fs::create_directories(elsewhere.file("keep"));
    // The installed plug-in is a link to a folder outside. Removing or writing through it would
    // touch "keep"; only the link itself may go.
    fs::create_directory_symlink(elsewhere.path(), destination.file("VellumPlugin.plugin"));

    EXPECT_TRUE(PluginInstaller::CopyPlugin(source.path(), destination.path(), "VellumPlugin.plugin"));
    EXPECT_FALSE(fs::is_symlink(destination.file("VellumPlugin.plugin")));
    EXPECT_TRUE(fs::exists(elsewhere.file("keep")));
    // A name that climbs out of the folder and a plug-in that does not exist both give false, not
    // an exception.
    EXPECT_FALSE(PluginInstaller::CopyPlugin(source.path(), destination.path(), "../escape"));
    EXPECT_FALSE(PluginInstaller::CopyPlugin(source.path(), destination.path(), "Missing.plugin"));
}
