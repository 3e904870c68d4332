/*
 * Runs the modal store site window for one content. SetPrimaryKey reads the content's details and
 * site rows, and fillSites turns those rows into list nodes. DownloadIcon works on a thread that
 * touches no widget: it posts its calls back to the main thread, where fillSites rebuilds the list
 * after each stored icon. A click on an address passes through StoreSiteAddress before anything is
 * opened.
 */
#include "store/StoresitelistWinController.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QUrl>
#include <system_error>

#include "library/ContentsReader.h"
#include "platform/ContentsTypeIcon.h"
#include "platform/ImageAndTextCell.h"
#include "common/QNBundle.h"
#include "platform/ResourceImage.h"
#include "library/SalesIconStore.h"
#include "store/SalesSiteListModel.h"
#include "store/SalesSiteNode.h"
#include "store/SalesSites.h"
#include "store/StoreSiteAddress.h"
#include "platform/TreeController.h"
#include "database/VellumDBStartup.h"
#include "database/VellumDB_ContentsInfo.h"
#include "ui_storesitelist.h"

namespace {

StoresitelistWinController::URLOpener& urlOpener()
{
    // One opener is shared by all windows; while it is empty, clicks go to the desktop's browser.
    static StoresitelistWinController::URLOpener opener;
    return opener;
}

QString localized(const char* key)
{
    return QString::fromStdString(QNBundle::mainBundle()->localizedString(key, std::nullopt));
}

QIcon cartIcon()
{
    const QImage cart = ResourceImage::image(QString::fromLatin1(ContentsTypeIcon::kSalesIcon));
    return cart.isNull()
               ? QIcon()
               : QIcon(QPixmap::fromImage(cart.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

StoresitelistWinController::StoresitelistWinController(QWidget* parent)
    : m_window(new QDialog(parent)), m_ui(std::make_unique<Ui::storesitelist>())
{
    // Creates the widgets that the lines below fill and connect, so it has to come first.
    m_ui->setupUi(m_window);
    m_window->setModal(true);
    m_window->setWindowTitle(localized("VLTitleStoreSiteList"));
    m_ui->titleLabel->setText(localized("VLTitleListTitle"));
    m_ui->authorLabel->setText(localized("VLTitleListAuthor"));
    m_ui->distributorLabel->setText(localized("VLTitleListDistributor"));
    m_ui->_returnButton->setText(localized("VLButtonReturn"));
    connect(m_ui->_returnButton, &QPushButton::clicked, this, &StoresitelistWinController::clickReturnButton);

    m_treeController = new TreeController(this);
    m_treeController->setEditable(true);
    m_siteModel = new SalesSiteListModel(m_treeController, this);
    m_siteModel->setHeaderTitles(localized("VLTitleStoreSiteName"), localized("VLTitleStoreSiteAddress"));
    QTreeView* outline = m_ui->_salesinfoOutlineView;
    outline->setModel(m_siteModel);
    m_cell = new ImageAndTextCell(this);
    m_cell->setImageSize(QSize(32, 32));
    outline->setItemDelegateForColumn(SalesSiteListModel::NameColumn, m_cell);
    outline->header()->setStretchLastSection(true);
    // Works only after setModel, since the header has no sections to resize until a model supplies
    // columns.
    outline->setColumnWidth(SalesSiteListModel::NameColumn, 220);
    connect(outline, &QTreeView::clicked, this, &StoresitelistWinController::OutlineViewClickAction);

    m_cartIcon = cartIcon();
}

StoresitelistWinController::~StoresitelistWinController()
{
    // Set before the join, so that the wait is for a download told to stop. The join itself must
    // come before the members go, because the thread uses this object, and destroying a joinable
    // std::thread ends the program.
    m_cancelIcons = true;
    if (m_iconThread.joinable())
        m_iconThread.join();
    // The pointer is null if a parent widget has already deleted the dialog, and deleting null
    // does nothing.
    delete m_window.data();
}

QLabel* StoresitelistWinController::titleField() const
{
    return m_ui->_titleField;
}
QLabel* StoresitelistWinController::authorField() const
{
    return m_ui->_authorField;
}
QLabel* StoresitelistWinController::distributorField() const
{
    return m_ui->_distributorField;
}
QLabel* StoresitelistWinController::thumbImageView() const
{
    return m_ui->_thumbImageView;
}
QTreeView* StoresitelistWinController::salesinfoOutlineView() const
{
    return m_ui->_salesinfoOutlineView;
}

void StoresitelistWinController::SetURLOpener(URLOpener opener)
{
    urlOpener() = std::move(opener);
}

void StoresitelistWinController::DownloadIcon()
{
    // The flag is a plain bool because only the main thread reads and writes it; the thread's end
    // reaches it through a queued call.
    if (m_downloading)
        return;
    std::vector<SalesIconStore::Job> jobs = SalesIconStore::MissingIcons(VellumDBStartup::DefaultPaths().library);
    if (jobs.empty())
        return;
    // A finished thread stays joinable until joined, and assigning a new thread over a joinable
    // one would end the program.
    if (m_iconThread.joinable())
        m_iconThread.join(); // the previous run has ended
    try {
        // The job list is moved into the closure, so the thread owns it after this method has
        // returned.
        m_iconThread = std::thread([this, jobs = std::move(jobs)] {
            // Each icon stored shows at once; the window is told through its own event queue.
            SalesIconStore::DownloadIcons(jobs, &m_cancelIcons, [this](const std::string&) {
                QMetaObject::invokeMethod(
                    this, [this] { fillSites(); }, Qt::QueuedConnection);
            });
            QMetaObject::invokeMethod(
                this, [this] { handleIconDownloadEnded(); }, Qt::QueuedConnection);
        });
        // Set only once the thread has started, so a failed start leaves the way open for another
        // try. The end handler can't run before this line, as it is queued to the thread's
        // receiver and waits for the event loop.
        m_downloading = true;
    } catch (const std::system_error&) {
        // No thread to fetch on: the sites keep the cart image.
    }
}

void StoresitelistWinController::handleIconDownloadEnded()
{
    // Cleared before the signal, so a slot connected to it can start the next download at once.
    m_downloading = false;
    emit iconsDownloaded();
}

void StoresitelistWinController::SetPrimaryKey(const QString& contentId)
{
    m_primaryKey = contentId;
    // Cleared first, so a content without an information row or a readable thumbnail doesn't show
    // the previous one's.
    m_ui->_titleField->clear();
    m_ui->_authorField->clear();
    m_ui->_distributorField->clear();
    m_ui->_thumbImageView->clear();

    VellumDB_ContentsInfo infos(VellumDBStartup::DefaultPaths().library);
    infos.OpenContents_DB();
    if (const auto info = infos.SelectDataByColumn("id", contentId.toStdString())) {
        m_ui->_titleField->setText(QString::fromStdString(info->title.value_or("")));
        m_ui->_authorField->setText(QString::fromStdString(info->author.value_or("")));
        m_ui->_distributorField->setText(QString::fromStdString(info->distributor_name.value_or("")));
        if (info->thumb_filename && !info->thumb_filename->empty()) {
            const QImage thumb(QString::fromStdString(ContentsReader::contentsFilePath(info->thumb_filename)));
            if (!thumb.isNull())
                m_ui->_thumbImageView->setPixmap(QPixmap::fromImage(
                    thumb.scaled(m_ui->_thumbImageView->maximumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
    // The rows are kept, so a later refresh for a new icon needs no further database query.
    m_sites = SalesSites::ofContent(contentId);
    fillSites();
}

// Rebuilds all rows instead of updating one: each node looks up its icon file afresh, which is how
// a newly stored icon replaces the cart. The nodes are inserted at root positions 0, 1, 2 and so
// on, in the order of m_sites.
void StoresitelistWinController::fillSites()
{
    m_treeController->removeAllObjects();
    int position = 0;
    for (const auto& row : m_sites)
        m_treeController->insertObject(SalesSites::node(row, m_cartIcon), {position++});
    m_ui->_salesinfoOutlineView->setCurrentIndex({}); // nothing is chosen before a click
}

int StoresitelistWinController::ShowWindow()
{
    return m_window->exec();
}

void StoresitelistWinController::clickReturnButton()
{
    // Ends the exec() call in ShowWindow, which then returns 0.
    m_window->done(0);
}

void StoresitelistWinController::OutlineViewClickAction(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != SalesSiteListModel::AddressColumn)
        return;
    const auto* site = dynamic_cast<const SalesSiteNode*>(m_siteModel->nodeForIndex(index));
    // An address may be present but empty, as SalesSites sets "" for a missing one; browserAddress
    // turns that away below.
    if (!site || !site->urlString())
        return;
    const std::optional<QString> address = StoreSiteAddress::browserAddress(*site->urlString());
    if (!address)
        return;
    if (urlOpener())
        urlOpener()(*address);
    else
        QDesktopServices::openUrl(QUrl(*address));
}
