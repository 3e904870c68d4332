#include "AppDelegate.h"

#include <QApplication>
#include <sys/stat.h>

#include "FrameworkException.h"
#include "LabelNames.h"
#include "MyWindowController.h"
#include "ProgressDialogController.h"
#include "QNUtilFile.h"
#include "VellumConfigFile.h"
#include "VellumDBStartup.h"
#include "VellumDB_Label.h"
#include "VellumUtilPath.h"

namespace {

mode_t folderMode()
{
    // The library is the user's own: folder permissions pass through the umask instead of
    // being opened to every user of the machine.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return kFolderPermissions & ~mask;
}

std::string debugMarkerPath()
{
    std::string path = VellumUtil::GetMyAppPath();
    if (const auto at = path.rfind(".app"); at != std::string::npos)
        path.replace(at, 4, ".debug");
    else
        path += ".debug";
    return path;
}

} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), m_progressDlgCtrl(std::make_shared<ProgressDialogController>())
{
    InitFolderAndDataBase();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::InitFolderAndDataBase()
{
    const QNFileAttributes folders{folderMode()};
    VellumUtil::GetDirPath(VellumUtil::RootDir, true, folders);
    VellumUtil::GetDirPath(VellumUtil::ContentsDir, true, folders);
    VellumDBStartup::InitDataBase();
    if (QNUtil::fileExists(debugMarkerPath()))
        VellumConfigFile().SetConfigInfo("debug_mode", "1");
    QNUtil::setAllFileAttributes(*VellumUtil::GetDirPath(VellumUtil::RootDir), folders, true);
    if (VellumConfigFile().IsDebugMode())
        QApplication::beep();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Network status monitors come with the synchronisation (not built yet).
    m_myWindowController = std::make_unique<MyWindowController>();
    m_myWindowController->showWindow();
}

QString AppDelegate::LabelNameToKeep(const QString& labelID)
{
    VellumDB_Label labels(VellumDBStartup::DefaultPaths().library);
    labels.OpenContents_DB();
    if (const auto row = labels.SelectDataByColumn("label_id", labelID.toStdString()))
        return QString::fromStdString(row->name.value_or(""));
    if (labelID == LabelNames::trashBoxID())
        return LabelNames::trashBox();
    return labelID;
}

void AppDelegate::applicationWillTerminate()
{
    if (!m_myWindowController)
        return;
    try {
        const QStringList ids = m_myWindowController->GetCurrentLabelID();
        VellumConfigFile().SetConfigInfo("last_label", LabelNameToKeep(ids.front()).toStdString());
    } catch (const FrameworkException& error) {
        // Quitting goes on: the label is only a convenience for the next start.
        error.alertPanel(std::nullopt, "VellumDesktop");
    }
}
