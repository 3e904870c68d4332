#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/FileItem.h"

class ContentViewDownloads;
class ContentsArrangement;
class ContentsCatalog;
class ContentsSnapshot;
class FileItemModel;
class QListView;
class RefillWhenShown;
class QModelIndex;
namespace Ui {
class ImageBrowserView;
}

// The thumbnail grid ("ImageBrowserView"): the contents of the selected labels in the list's
// order (newest download first by default) and matching its search text, each with its composed
// thumbnail. Main thread only.
class MyImageBrowserViewController final : public QObject {
    Q_OBJECT
public:
    explicit MyImageBrowserViewController(QObject* parent = nullptr);
    ~MyImageBrowserViewController() override;

    QWidget* view() const { return m_view; }
    QListView* getThumbView() const;
    // The window's current label IDs, used when a refill is asked for with none.
    void setCurrentLabelIDs(std::function<QStringList()> provider) { m_currentLabelIDs = std::move(provider); }
    // The sort order and search text shared with the list; without one, items are shown as read.
    void setArrangement(ContentsArrangement* arrangement);

    // How many contents the label has, and how many of them are shown.
    int labelCount() const { return static_cast<int>(m_labelPositions.size()); }
    int shownCount() const;
    int selectedCount() const;
    // The selected contents' row IDs (decimal texts), in index order.
    QStringList selectedIds() const;
    // Opens the first selected content, as a double click on it does.
    void openSelection();

    // Refills the grid for the label IDs (empty: the current ones) and selects the first item.
    void updateThumbView(const QStringList& labelIDs);
    // Refills the grid with the trash box.
    void updateThumbTrashBoxView();
    // The grid's items (made when asked: for a few items only).
    std::vector<FileItem> FileItems() const;

    // The ID of the first selected content (in index order) with sales information, else "".
    QString haveSalesInfoInSelection() const;
    // Thumbnail side in pixels; the slider sets it.
    int zoomValue() const { return m_zoom; }
    void setZoomValue(int side);

    // Whether a content with that tag (nothing: no tag) shows under the label ID.
    static bool isDisplayInContentsView(const QString& labelID, const std::optional<std::string>& tag);
    // The composed thumbnail, or a null image when the thumbnail file is missing.
    static QImage makeThumbnailImage(const QString& thumbPath, const QString& contentsType, bool haveSalesInfo);
    // The grid's items for the label IDs, and for the trash box.
    static std::vector<FileItem> getContentsAndThumb(const QStringList& labelIDs);
    static std::vector<FileItem> getTrashBoxContentsAndThumb();

    // Downloads of contents whose file has gone missing.
    ContentViewDownloads* downloads() const { return m_downloads; }

signals:
    // After every selection change: the answer of haveSalesInfoInSelection.
    void salesInfoInSelection(const QString& id);
    // A double-clicked content whose file exists: its download ID, path and type code.
    void openContents(const QString& downloadId, const QString& path, const QString& fileType);
    // Sent just before openContents, with the content's row id: the opening is recorded then.
    void contentsOpened(int id);
    // After every refill, new order or new search text, and selection change.
    void shownChanged();

private:
    void handleDoubleClick(const QModelIndex& index);
    void fill(std::vector<int> positions);
    void showMatching();
    // The label's contents put in the arrangement's order.
    void sortAsArranged();

    // Placed into the window, which then owns it; deleted here only while it is not.
    QPointer<QWidget> m_view;
    std::unique_ptr<Ui::ImageBrowserView> m_ui;
    FileItemModel* m_model;
    // The library's contents as last read, and those the grid's items were made from.
    std::shared_ptr<ContentsCatalog> m_catalog;
    std::shared_ptr<const ContentsSnapshot> m_records;
    std::shared_ptr<const ContentsSnapshot> m_shownRecords;
    std::function<QStringList()> m_currentLabelIDs;
    // The label's contents as read (newest download first), and in the sort order; the grid shows
    // those matching the search text.
    std::vector<int> m_readPositions;
    std::vector<int> m_labelPositions;
    ContentsArrangement* m_arrangement = nullptr;
    RefillWhenShown* m_refillWhenShown = nullptr;
    int m_zoom = 128;
    ContentViewDownloads* m_downloads = nullptr;
};
