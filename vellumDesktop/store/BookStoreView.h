#pragma once
#include <QLabel>

// The buy item's view in the toolbar: the store image (its title when there is none), named and
// explained in the user's language; a click asks for the store site list.
class BookStoreView final : public QLabel {
    Q_OBJECT
public:
    BookStoreView(const QImage& image, const QString& title, const QString& toolTip, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
