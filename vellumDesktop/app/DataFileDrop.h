#pragma once
#include <QObject>
#include <QStringList>

class QWidget;

// Files dropped on the library window from a file manager or a browser's download list: the
// window accepts a drag that carries local files and hands their paths on. Drags inside the
// window (contents onto labels) are left to the views that take them.
class DataFileDrop final : public QObject {
    Q_OBJECT
public:
    // Watches `window` (which becomes the parent) and lets it accept drops.
    explicit DataFileDrop(QWidget* window);

signals:
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QStringList localFiles(const class QMimeData* data);
};
