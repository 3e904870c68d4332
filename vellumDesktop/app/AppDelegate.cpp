#include "AppDelegate.h"

#include <QApplication>

#include "FrameworkException.h"
#include "LabelNames.h"
#include "LibraryStartup.h"
#include "MyWindowController.h"
#include "ProgressDialogController.h"
#include "VellumConfigFile.h"
#include "VellumDBStartup.h"
#include "VellumDB_Label.h"

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), m_progressDlgCtrl(std::make_shared<ProgressDialogController>())
{
    InitFolderAndDataBase();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::InitFolderAndDataBase()
{
    LibraryStartup::InitFolderAndDataBase();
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
