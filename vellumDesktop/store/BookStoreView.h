#pragma once
#include <QLabel>

// The buy item's view in the toolbar: the store image; a click asks for the store site list.
class BookStoreView final : public QLabel {
    Q_OBJECT
public:
    explicit BookStoreView(const QImage& image, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
