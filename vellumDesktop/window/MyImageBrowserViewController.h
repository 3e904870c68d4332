#pragma once
#include <QImage>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/ContentsViewController.h"
#include "window/FileItem.h"

class ContentsSnapshot;
class FileItemModel;
class QListView;
class QModelIndex;
namespace Ui {
class ImageBrowserView;
}

// The thumbnail grid ("ImageBrowserView"): the contents of the selected labels in the list's
// order (newest download first by default) and matching its search text, each with its composed
// thumbnail. Main thread only.
class MyImageBrowserViewController final : public ContentsViewController {
    Q_OBJECT
public:
    explicit MyImageBrowserViewController(QObject* parent = nullptr);
    ~MyImageBrowserViewController() override;

    QListView* getThumbView() const;
    // The trash box lists the contents moved into it; any other label, the contents under it.
    void showLabels(const QStringList& labelIDs) override;

    // Refills the grid for the label IDs (empty: the current ones) and selects the first item.
    void updateThumbView(const QStringList& labelIDs);
    // Refills the grid with the trash box.
    void updateThumbTrashBoxView();
    // The grid's items (made when asked: for a few items only).
    std::vector<FileItem> FileItems() const;

    // The ID of the first selected content (in index order) with sales information, else "".
    QString haveSalesInfoInSelection() const override;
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

protected:
    QAbstractItemView* itemView() const override;
    int idAt(int row) const override;
    void handleDoubleClick(const QModelIndex& index) override;
    void showMatching() override;

private:
    void fill(std::vector<int> positions);

    std::unique_ptr<Ui::ImageBrowserView> m_ui;
    FileItemModel* m_model;
    // The library's contents the grid's items were made from.
    std::shared_ptr<const ContentsSnapshot> m_shownRecords;
    int m_zoom = 128;
};
