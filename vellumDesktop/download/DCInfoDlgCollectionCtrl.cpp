/*
 * Runs the download dialog: it reads the library into item data, makes one widget per content and
 * lets them share one queue. User actions go to the items, and each item's downloadEnded signal
 * comes back to handleDownloadEnded, which decides when the parent's redraw callback is called.
 * Reload rebuilds the list around downloads in progress. The destructor cancels the work and, if
 * operations remain, passes the queue and the objects they use to a detached thread, counted in
 * s_closing.
 */
#include "download/DCInfoDlgCollectionCtrl.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <thread>
#include <unordered_map>

#include "download/CollectionViewItem.h"
#include "library/ContentsReader.h"
#include "cloudstorage/OperationQueue.h"
#include "common/QNBundle.h"
#include "database/VellumDB_Contents.h"
#include "database/VellumDB_ContentsInfo.h"
#include "common/VellumUtilDate.h"
#include "common/VellumUtilPath.h"
#include "ui_GetContentsCollection.h"

std::atomic<int> DCInfoDlgCollectionCtrl::s_closing{0};

namespace {

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

} // namespace

DCInfoDlgCollectionCtrl::DCInfoDlgCollectionCtrl(QObject* parent)
    : QObject(parent),
      m_window(std::make_unique<QDialog>()),
      m_ui(std::make_unique<Ui::GetContentsCollection>()),
      m_queue(std::make_shared<OperationQueue>(3))
{
    m_ui->setupUi(m_window.get());
    // However the dialog is closed (button, close box, Escape), the parent redraws.
    connect(m_window.get(), &QDialog::finished, this, &DCInfoDlgCollectionCtrl::handleClosed);
    m_window->setWindowTitle(localized("VLDCInfoTitle"));
    m_ui->allDownloadButton->setText(localized("VLDCInfoAllDownloadButton"));
    m_ui->allCancelButton->setText(localized("VLDCInfoAllCancelButton"));
    m_ui->closeButton->setText(localized("VLDCInfoCloseButton"));
    connect(m_ui->allDownloadButton, &QPushButton::clicked, this, &DCInfoDlgCollectionCtrl::AllDownload);
    connect(m_ui->allCancelButton, &QPushButton::clicked, this, &DCInfoDlgCollectionCtrl::AllCancel);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &DCInfoDlgCollectionCtrl::Close);

    for (DCInfoItem& data : ReadContents())
        m_items.push_back(makeItem(std::move(data)));
    layOutItems();
}

CollectionViewItem* DCInfoDlgCollectionCtrl::makeItem(DCInfoItem data)
{
    // The scroll contents widget is the Qt parent and owns the item; m_items only points to it, so
    // an item deleted by hand must leave that list too.
    auto* item = new CollectionViewItem(std::move(data), m_queue, m_ui->collectionContents);
    item->setAutoFillBackground(true);
    connect(item, &CollectionViewItem::downloadEnded, this, &DCInfoDlgCollectionCtrl::handleDownloadEnded);
    return item;
}

void DCInfoDlgCollectionCtrl::layOutItems()
{
    auto* layout = m_ui->itemLayout;
    for (CollectionViewItem* item : m_items)
        layout->removeWidget(item);
    // Inserting at count() - 1 keeps the layout's last entry behind the items: with only that
    // entry left, the first item goes to index 0 and the next to index 1.
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        m_items[row]->setBackgroundRole(row % 2 ? QPalette::AlternateBase : QPalette::Base);
        layout->insertWidget(layout->count() - 1, m_items[row]);
    }
}

void DCInfoDlgCollectionCtrl::Reload()
{
    // Items are split by state first, because a downloading widget must survive with its operation
    // while an idle one can be replaced.
    std::unordered_map<std::int32_t, CollectionViewItem*> downloading;
    std::vector<CollectionViewItem*> idle;
    for (CollectionViewItem* item : m_items) {
        if (item->isDownloading())
            downloading.emplace(item->GetPrimaryID(), item);
        else
            idle.push_back(item);
    }
    std::vector<CollectionViewItem*> items;
    for (DCInfoItem& data : ReadContents()) {
        const auto kept = downloading.find(data.primarykeyid.toInt());
        if (kept != downloading.end()) {
            items.push_back(kept->second);
            // Erasing the matched ID leaves in the map just those downloads whose content is no
            // longer listed, which the loop below appends.
            downloading.erase(kept);
        } else {
            items.push_back(makeItem(std::move(data)));
        }
    }
    // A download whose content has left the list meanwhile is still shown until it ends.
    for (CollectionViewItem* item : m_items)
        if (downloading.count(item->GetPrimaryID()))
            items.push_back(item);
    // Pointers taken earlier from items() to idle items are invalid from here on.
    for (CollectionViewItem* item : idle)
        delete item;
    m_items = std::move(items);
    layOutItems();
}

DCInfoDlgCollectionCtrl::~DCInfoDlgCollectionCtrl()
{
    // Disconnected first, so that tearing down the window cannot call back into this
    // half-destroyed controller.
    m_window->disconnect(this);
    cancelEverything();
    // What the operations still running use is kept until the queue is done with them, on a
    // thread of its own: the main thread never waits for a download.
    std::vector<std::shared_ptr<void>> keep;
    for (CollectionViewItem* item : m_items) {
        auto more = item->keepAlive();
        keep.insert(keep.end(), more.begin(), more.end());
    }
    if (m_queue->operationCount() == 0)
        return;
    // Counted before the thread starts, so ClosingCount() cannot read zero while the operations
    // are still ending.
    ++s_closing;
    try {
        std::thread([queue = m_queue, keep = std::move(keep)]() mutable {
            queue->waitUntilAllOperationsAreFinished();
            // The kept objects and the queue reference are let go before the count drops, so a
            // count of zero means this thread has finished with them.
            keep.clear();
            queue.reset();
            --s_closing;
        }).detach();
    } catch (...) {
        // Without a thread the count is taken back and the wait happens here, the one case where
        // destruction blocks.
        --s_closing;
        m_queue->waitUntilAllOperationsAreFinished();
    }
}

std::vector<DCInfoItem> DCInfoDlgCollectionCtrl::ReadContents()
{
    const std::string library = *VellumUtil::GetFilePath(VellumUtil::LibraryDB);
    std::vector<VellumDB_contentstable> contents;
    {
        VellumDB_Contents table(library);
        table.OpenContents_DB();
        table.GetAllData(contents);
    }
    // The map points into `contents`, which must not be changed while the map is in use.
    std::unordered_map<std::int32_t, const VellumDB_contentstable*> byId;
    for (const auto& row : contents)
        byId[row.id] = &row;
    std::vector<VellumDB_contentsinfotable> infos;
    VellumDB_ContentsInfo table(library);
    table.OpenContents_DB();
    table.GetAllData(infos);

    const QString dateText = localized("VLDCInfoDownloadText");
    std::vector<DCInfoItem> items;
    for (const auto& info : infos) {
        const auto found = byId.find(info.id);
        // A description without its content row is a registration that never finished.
        if (found == byId.end() || found->second->delete_flag == 1)
            continue;
        const VellumDB_contentstable& row = *found->second;
        DCInfoItem item;
        item.fileType = QString::fromStdString(row.file_type.value_or(""));
        // The thumbnail is composed when its item is first painted: a large library opens quickly.
        item.thumbPath = QString::fromStdString(ContentsReader::contentsFilePath(info.thumb_filename));
        item.title = QString::fromStdString(info.title.value_or(""));
        item.author = QString::fromStdString(info.author.value_or(""));
        item.downloaddate =
            dateText + (info.download_date
                            ? QString::fromStdString(VellumUtil::ConvertFromUTCToLocalStr(*info.download_date))
                            : QString());
        item.primarykeyid = QString::number(row.id);
        item.size = row.file_size;
        if (row.file_name && !row.file_name->empty())
            item.path = QString::fromStdString(ContentsReader::contentsFilePath(row.file_name));
        items.push_back(std::move(item));
    }
    // The comparison uses the displayed text, whose prefix is the same for all items. An item
    // without a date has the prefix alone, compares lowest and so lands at the end; equal texts
    // keep their database order.
    std::stable_sort(items.begin(), items.end(), [](const DCInfoItem& a, const DCInfoItem& b) {
        return a.downloaddate.compare(b.downloaddate, Qt::CaseInsensitive) > 0;
    });
    return items;
}

void DCInfoDlgCollectionCtrl::ShowWindow(QWidget* parentWindow, std::function<void()> updateAllView)
{
    m_updateAllView = std::move(updateAllView);
    if (parentWindow) {
        // Kept above the library window without being owned by it: this controller owns it.
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle(); handle && parentWindow->window()->windowHandle())
            handle->setTransientParent(parentWindow->window()->windowHandle());
        // For a parent centre of (500, 400) and a 300 by 200 dialog, whose own centre is (149,
        // 99), the dialog moves to (351, 301).
        m_window->move(parentWindow->geometry().center() - m_window->rect().center());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DCInfoDlgCollectionCtrl::select(CollectionViewItem* item)
{
    m_ui->collectionView->ensureWidgetVisible(item, 0, 0);
}

void DCInfoDlgCollectionCtrl::AllDownload()
{
    for (CollectionViewItem* item : m_items) {
        select(item);
        // Items that are complete or already downloading are passed over, so repeated calls start
        // nothing twice.
        if (item->isDownloadable())
            item->BeginDownload();
    }
    if (!m_items.empty())
        m_ui->collectionView->verticalScrollBar()->setValue(0);
}

void DCInfoDlgCollectionCtrl::AllDownloadHidden(std::function<void()> updateAllView)
{
    m_updateAllView = std::move(updateAllView);
    AllDownload();
}

void DCInfoDlgCollectionCtrl::cancelEverything()
{
    // Cancelling does not make the items idle at once: isDownloading() stays true for an item
    // until its operation has stopped.
    m_queue->cancelAllOperations();
    for (CollectionViewItem* item : m_items)
        item->CancelDownload();
}

void DCInfoDlgCollectionCtrl::AllCancel()
{
    cancelEverything();
    // The callback is empty until ShowWindow or AllDownloadHidden sets it, and calling an empty
    // std::function throws.
    if (m_updateAllView)
        m_updateAllView();
}

void DCInfoDlgCollectionCtrl::Close()
{
    m_window->reject(); // "finished" asks the parent to redraw
}

void DCInfoDlgCollectionCtrl::handleClosed()
{
    if (m_updateAllView)
        m_updateAllView();
}

bool DCInfoDlgCollectionCtrl::isDownloading() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const CollectionViewItem* item) { return item->isDownloading(); });
}

// The signalling item is part of the isDownloading() check, so it must be idle before it emits.
// With three downloads in a visible dialog, the first two endings do nothing and the third
// redraws; with the dialog hidden, all three redraw.
void DCInfoDlgCollectionCtrl::handleDownloadEnded()
{
    // While the dialog is shown the parent redraws when its last download has ended; once it is
    // closed nothing else shows that a content arrived, so the parent redraws after each.
    if (m_updateAllView && (!m_window->isVisible() || !isDownloading()))
        m_updateAllView();
}
