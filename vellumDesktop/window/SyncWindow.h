#pragma once
#include <QString>
#include <memory>
#include <optional>

class ProgressDialogController;

// The library window as a synchronisation run sees it: the progress dialog the run reports to,
// and what follows a run that succeeded (the views and the label tree redrawn, the contents
// offered for download).
class SyncWindow {
public:
    virtual ~SyncWindow() = default;

    virtual std::shared_ptr<ProgressDialogController> GetProgressDlgCtrl() const = 0;
    // Redraws the current content view for the selected label; closes the progress dialog.
    virtual void UpdateAllView() = 0;
    // Selects the label (a path as stored in the label table) when the tree has it, else
    // rebuilds the tree from the label table.
    virtual void UpdateOutlineView(const std::optional<QString>& labelPath) = 0;
    // Offers the library's contents to download.
    virtual void DownloadContents() = 0;
};
