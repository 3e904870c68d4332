// vellum_grab_screen <file.png> [delay ms]
// Saves a picture of the whole X screen (of $DISPLAY) after the delay.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vellum_grab_screen <file.png> [delay ms]\n");
        return 2;
    }
    if (argc == 3)
        QThread::msleep(static_cast<unsigned long>(std::strtoul(argv[2], nullptr, 10)));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "vellum_grab_screen: could not grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
