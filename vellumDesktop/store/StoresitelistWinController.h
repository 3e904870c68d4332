#pragma once
#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "database/VellumDB_salestable.h"

class ImageAndTextCell;
class QLabel;
class QModelIndex;
class QTreeView;
class SalesSiteListModel;
class TreeController;
namespace Ui {
class storesitelist;
}

// The store site list ("storesitelist"): a modal window with a content's title, author,
// distributor and thumbnail and the sales sites it is sold at, each with its icon; a click on a
// site's address opens it in the web browser. Missing site icons are fetched on a thread of
// their own and shown as they arrive, so a slow store server never holds the window up.
// Main thread only.
class StoresitelistWinController final : public QObject {
    Q_OBJECT
public:
    // Opens a checked web address; the default hands it to the desktop's browser.
    using URLOpener = std::function<void(const QString& address)>;

    explicit StoresitelistWinController(QWidget* parent = nullptr);
    // Stops a running icon download (the icon being fetched is dropped) and waits for it.
    ~StoresitelistWinController() override;
    StoresitelistWinController(const StoresitelistWinController&) = delete;
    StoresitelistWinController& operator=(const StoresitelistWinController&) = delete;

    QDialog* window() const { return m_window.data(); }

    // Starts fetching the icons of every sales site whose icon file is missing; does nothing
    // while a download runs. A site whose icon cannot be fetched keeps the cart image.
    // Raises "VellumDataBaseException" when the sales table cannot be read.
    void DownloadIcon();
    bool isDownloadingIcons() const { return m_downloading; }
    // Fills the window for the content (its library_contents id as decimal text): the three
    // fields and the thumbnail from its information row (left empty without one) and its sites.
    void SetPrimaryKey(const QString& contentId);
    const QString& primaryKey() const { return m_primaryKey; }
    // Runs the window modally; returns the code the run ended with.
    int ShowWindow();
    // Ends the modal run with code 0 and closes the window.
    void clickReturnButton();
    // A click in the list: only the address column opens the site (see StoreSiteAddress).
    void OutlineViewClickAction(const QModelIndex& index);

    // Replaces the browser opener for every store site list (tests); an empty one restores it.
    static void SetURLOpener(URLOpener opener);

    QLabel* titleField() const;
    QLabel* authorField() const;
    QLabel* distributorField() const;
    QLabel* thumbImageView() const;
    QTreeView* salesinfoOutlineView() const;
    TreeController* treeController() const { return m_treeController; }
    SalesSiteListModel* siteModel() const { return m_siteModel; }

signals:
    // The icon download ended (every icon fetched, skipped or given up).
    void iconsDownloaded();

private:
    void fillSites();
    void handleIconDownloadEnded();

    QPointer<QDialog> m_window;
    std::unique_ptr<Ui::storesitelist> m_ui;
    TreeController* m_treeController = nullptr;
    SalesSiteListModel* m_siteModel = nullptr;
    ImageAndTextCell* m_cell = nullptr;
    QIcon m_cartIcon; // a site without an icon of its own shows the cart
    std::vector<VellumDB_salestable> m_sites;
    QString m_primaryKey;
    std::atomic<bool> m_cancelIcons{false};
    std::thread m_iconThread;
    bool m_downloading = false;
};
