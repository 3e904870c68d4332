#pragma once
#include <string>

// Installs the application's browser plug-ins from its resource folder (VellumResource/) into
// the user's internet plug-ins folder, replacing whatever version is there. Run at every start;
// a plug-in that cannot be copied is skipped. Safe from any thread.
class PluginInstaller final {
public:
    // CopyPlugin of both plug-ins.
    static void RegisterPlugin();
    // Copies the plug-in folder of that name from the resource folder into the user's internet
    // plug-ins folder (created when missing). False when it was not installed.
    static bool CopyPlugin(const std::string& name);
    // The same between explicit folders. The plug-in is copied beside its destination first, so
    // a failed copy leaves the installed plug-in as it was.
    static bool CopyPlugin(const std::string& sourceFolder, const std::string& destinationFolder,
                           const std::string& name);

    static constexpr const char* kBrowserPlugin = "VellumPlugin.plugin";
    static constexpr const char* kWebKitPlugin = "VellumPlugin.webplugin";
};
