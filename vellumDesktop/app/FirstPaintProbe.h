#pragma once
#include <QObject>
#include <QString>

class QWidget;

// Tells a start-up benchmark when the library window was first painted: with
// $VELLUM_FIRST_PAINT_FILE set, the monotonic clock's time of that paint (nanoseconds) is written
// to the file named there, once. Without it nothing is watched.
class FirstPaintProbe final : public QObject {
    Q_OBJECT
public:
    // Watches `window` when the environment asks for it (the probe becomes its child).
    static void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintProbe(QWidget* window, QString file);

    QString m_file;
};
