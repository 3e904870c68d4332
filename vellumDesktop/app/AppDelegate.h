#pragma once
#include <QObject>
#include <QString>
#include <memory>

class MyWindowController;
class ProgressDialogController;

// The application's delegate: builds the library at start-up, opens the library window when
// launching has finished and remembers the selected label at quit. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // Start-up: the progress dialog, the library's folders and databases. Raises what they
    // raise; nothing is shown yet.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Creates the folder tree and brings the databases to the current schema.
    static void InitFolderAndDataBase();

    // Opens the library window.
    void applicationDidFinishLaunching();
    // Stores the selected label in "last_label".
    void applicationWillTerminate();
    // What "last_label" keeps for a label ID: the label's name; the trash box's localized name;
    // else the ID itself (the All-contents and Unlabeled names).
    static QString LabelNameToKeep(const QString& labelID);

    std::shared_ptr<ProgressDialogController> GetProgressDlgCtrl() const { return m_progressDlgCtrl; }
    MyWindowController* windowController() const { return m_myWindowController.get(); }

private:
    std::unique_ptr<MyWindowController> m_myWindowController;
    std::shared_ptr<ProgressDialogController> m_progressDlgCtrl;
};
