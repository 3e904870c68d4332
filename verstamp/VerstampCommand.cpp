/*
 * Turns one command line into one version-info entry. run reads the options and hands them to add,
 * which takes the version from the application's property list, builds the entry and stores it
 * under the library id. Failures travel as exceptions up to run, which turns them into a message
 * and status 1.
 */
#include "verstamp/VerstampCommand.h"

#include <cerrno>

#include "common/PropertyListFile.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/QNUtilOptions.h"
#include "common/VellumUtilDate.h"
#include "common/VellumUtilLayout.h"
#include "common/VellumVerInfoFile.h"

namespace {

std::string bundleVersion(const std::string& app)
{
    std::string infoPath = app + "/Resources/Info.plist";
    // A system install keeps its resources under the prefix and the library root elsewhere: the
    // root is recorded with the installed program's version.
    if (!QNUtil::fileExists(infoPath) && QNUtil::isDirectory(app) &&
        VellumUtil::GetInstallLayout() == VellumUtil::InstallLayout::System)
        infoPath = VellumUtil::GetResourcesPath() + "/Info.plist";
    // The directory test below is separate from this read, so a path that is not a directory is
    // refused whatever the read returns. A missing or empty version is refused too, and the
    // message names the list last tried.
    auto info = PropertyListFile::readStringDict(infoPath);
    auto found = info.find("CFBundleVersion");
    if (!QNUtil::isDirectory(app) || found == info.end() || found->second.empty())
        throw QNException(QNExceptionName::kInvalidParam, "application bundle version not found : " + infoPath);
    return found->second;
}

} // namespace

void VerstampCommand::printHelp(std::FILE* out)
{
    std::fprintf(out, "vellum version info file utility.(ver: %s)\n", kVersion);
    std::fputs("\n"
               "options: \n"
               "  * (): not required.\n"
               "  verstamp -cmd <command>\n"
               "  \n"
               "    -cmd add -app <app file path> -libid <library id> (-file <version file path>)\n"
               "       add specified version info.\n"
               "\n",
               out);
}

void VerstampCommand::add(const std::string& app, const std::string& libraryId, const std::string& file, std::FILE* out)
{
    if (app.empty())
        throw QNException(QNExceptionName::kInvalidParam, "parameter \"-app\" not specified.");
    if (libraryId.empty())
        throw QNException(QNExceptionName::kInvalidParam, "parameter \"-libid\" not specified.");

    // "DIR/" and "DIR" name the same application; one root path text keeps the registry unique.
    std::string appPath = app;
    // Stops at one character so that "/" does not become empty. For example, "/opt/App//" becomes
    // "/opt/App", giving the root path "/opt/App/Vellum".
    while (appPath.size() > 1 && appPath.back() == '/')
        appPath.pop_back();

    VellumVerInfoFile::Entry entry;
    // Raises before anything is printed or stored if the version cannot be found.
    entry["Version"] = bundleVersion(appPath);
    entry["RootPath"] = appPath + "/Vellum";
    entry["LibraryID"] = libraryId;
    entry["LastUpdate"] = VellumUtil::GetCurrentLocalTime();
    // Printed ahead of the write, so this output appears even when storing the entry fails.
    std::fprintf(out, "dict = %s\n", VellumVerInfoFile::Describe(entry).c_str());

    VellumVerInfoFile registry(std::nullopt);
    // Without -file the registry keeps the path it chose at construction.
    if (!file.empty())
        registry.SetFilePath(file);
    std::fprintf(out, "file = %s\n", registry.GetFilePath().c_str());
    if (!registry.SetVerInfo(libraryId, entry))
        throw QNException(QNExceptionName::kOSError, errno,
                          "version info file write failed. : " + registry.GetFilePath());
}

int VerstampCommand::run(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    const std::string command = QNUtil::GetOptStr(argc, argv, "-cmd", "");
    // A missing or unknown command also ends here with status 0, so that status alone does not
    // prove an entry was written.
    if (command != "add") {
        printHelp(out);
        return 0;
    }
    try {
        add(QNUtil::GetOptStr(argc, argv, "-app", ""), QNUtil::GetOptStr(argc, argv, "-libid", ""),
            QNUtil::GetOptStr(argc, argv, "-file", ""), out);
        return 0;
    } catch (const FrameworkException& error) {
        std::fprintf(err, "error: %s\n", error.localizedDesc().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(err, "error: %s\n", error.what());
        return 1;
    }
}
