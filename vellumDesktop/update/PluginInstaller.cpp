#include "update/PluginInstaller.h"

#include <filesystem>
#include <unistd.h>

#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/VellumUtilPath.h"

namespace fs = std::filesystem;

void PluginInstaller::RegisterPlugin()
{
    CopyPlugin(kBrowserPlugin);
    CopyPlugin(kWebKitPlugin);
}

bool PluginInstaller::CopyPlugin(const std::string& name)
{
    try {
        const auto source = VellumUtil::GetDirPath(VellumUtil::ResourceDir);
        // The folder is made only for a plug-in that is there to install: no empty folder in the
        // user's home on every start.
        const auto destination = QNUtil::getDirPath(QNUtil::Path::UserInternetPlugins, false, {});
        if (!source || !destination)
            return false;
        return CopyPlugin(*source, *destination, name);
    } catch (const QNException&) {
        return false; // no home folder: nothing to install into
    }
}

bool PluginInstaller::CopyPlugin(const std::string& sourceFolder, const std::string& destinationFolder,
                                 const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    const fs::path source = fs::path(sourceFolder) / name;
    const fs::path destination = fs::path(destinationFolder) / name;
    const fs::path incoming = fs::path(destinationFolder) / ("." + name + ".new");
    std::error_code error;
    if (!fs::exists(source, error) || ::access(source.c_str(), R_OK) != 0)
        return false;
    fs::create_directories(destinationFolder, error);
    fs::remove_all(incoming, error);
    fs::copy(source, incoming, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        fs::remove_all(incoming, error);
        return false;
    }
    // remove_all removes a link itself, never what it points to.
    fs::remove_all(destination, error);
    fs::rename(incoming, destination, error);
    if (error) {
        fs::remove_all(incoming, error);
        return false;
    }
    return true;
}
