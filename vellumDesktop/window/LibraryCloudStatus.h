#pragma once
#include <QString>
#include <QWidget>

class QLabel;

// The status bar's part about the web library: how a synchronisation nobody asked for goes (its
// progress, or its failure with a Retry link: never an alert box) and how many purchases the web
// library knows that this computer lacks, with a link to the download dialog. Main thread only.
class LibraryCloudStatus final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryCloudStatus(QWidget* parent = nullptr);

    // A background run at that percentage.
    void showSyncProgress(int percent);
    // A background run failed for that reason; Retry asks for another.
    void showSyncFailure(const QString& reason);
    // No background run to tell of.
    void clearSync();
    // The purchases that are not on this computer (0 hides the hint).
    void setMissingCount(int count);
    int missingCount() const { return m_missing; }

    QLabel* syncLabel() const { return m_sync; }
    QLabel* missingLabel() const { return m_missingLabel; }

signals:
    void retryRequested();
    void downloadRequested();

private:
    QLabel* m_sync = nullptr;
    QLabel* m_missingLabel = nullptr;
    int m_missing = 0;
};
