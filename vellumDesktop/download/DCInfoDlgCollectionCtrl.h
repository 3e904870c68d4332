#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "download/DCInfoItem.h"

class CollectionViewItem;
class OperationQueue;
class QDialog;
class QWidget;
namespace Ui {
class GetContentsCollection;
}

// The download dialog ("GetContentsCollection"): every content of the library that is not
// deleted, newest download first, each with its download; at most three downloads at once;
// download-all, cancel-all and close. Closing it (button, close box, Escape) only hides it: its
// downloads run on, and the parent redraws as each ends. Cancel-all stops them. Destroying it
// cancels what runs; the operations then end on their own threads, and what they use is
// released after them. Main thread only.
class DCInfoDlgCollectionCtrl final : public QObject {
    Q_OBJECT
public:
    // Builds the dialog from the library database.
    explicit DCInfoDlgCollectionCtrl(QObject* parent = nullptr);
    ~DCInfoDlgCollectionCtrl() override;

    // Shows the dialog over the parent window; `updateAllView` redraws the parent's content views.
    void ShowWindow(QWidget* parentWindow, std::function<void()> updateAllView);
    QDialog* window() const { return m_window.get(); }

    void AllDownload();
    // Downloads every content of the list without showing the dialog; `updateAllView` redraws
    // the parent's views as each download ends.
    void AllDownloadHidden(std::function<void()> updateAllView);
    void AllCancel();
    // Asks the parent to redraw and closes the dialog; its downloads go on.
    void Close();
    // Whether a download of the dialog is waiting or running.
    bool isDownloading() const;
    // Brings the list up to date with the library: items that are downloading stay as they are,
    // every other item is made afresh from the library database.
    void Reload();

    const std::vector<CollectionViewItem*>& items() const { return m_items; }
    std::shared_ptr<OperationQueue> queue() const { return m_queue; }

    // The item data for the library's contents, sorted as the dialog shows them.
    static std::vector<DCInfoItem> ReadContents();
    // Downloads of destroyed dialogs whose operations have not stopped yet (for a clean exit).
    static int ClosingCount() { return s_closing.load(); }

private:
    void select(CollectionViewItem* item);
    void handleClosed();
    void handleDownloadEnded();
    void cancelEverything();
    CollectionViewItem* makeItem(DCInfoItem data);
    // Puts the items into the layout in list order, with alternating backgrounds.
    void layOutItems();

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<Ui::GetContentsCollection> m_ui;
    std::shared_ptr<OperationQueue> m_queue;
    std::vector<CollectionViewItem*> m_items;
    std::function<void()> m_updateAllView;
    static std::atomic<int> s_closing;
};
