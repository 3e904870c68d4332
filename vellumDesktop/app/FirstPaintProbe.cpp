/*
 * Puts an event filter on the window that writes the monotonic time to a file at the first paint
 * event and then deletes itself.
 */
#include "app/FirstPaintProbe.h"

#include <QEvent>
#include <QFile>
#include <QWidget>
#include <ctime>

void FirstPaintProbe::watch(QWidget* window)
{
    const QString file = qEnvironmentVariable("VELLUM_FIRST_PAINT_FILE");
    if (!file.isEmpty() && window)
        new FirstPaintProbe(window, file);
}

FirstPaintProbe::FirstPaintProbe(QWidget* window, QString file) : QObject(window), m_file(std::move(file))
{
    window->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    // Written after the paint has been handled: the window is on the screen then.
    const bool handled = QObject::eventFilter(watched, event);
    // Removed at once, because deleteLater waits for the event loop and another paint before that
    // would overwrite the time.
    watched->removeEventFilter(this);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    QFile out(m_file);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(QByteArray::number(static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec));
    deleteLater();
    return handled;
}
