#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Calls `onModal` with the first modal widget that appears, from inside its modal loop, so a test
// can answer a panel that a command runs modally.
inline void whenModalAppears(const std::function<void(QWidget*)>& onModal)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, onModal] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            onModal(modal);
        }
    });
    timer->start(10);
}
