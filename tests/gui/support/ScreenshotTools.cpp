/*
 * Lets a screenshot program wait, save a widget's picture and switch to its own copy of the
 * library.
 */
#include "tests/gui/support/ScreenshotTools.h"

#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace ScreenshotTools {

void settle(int milliseconds)
{
    // A nested loop keeps timers and repaints running during the wait, which a plain sleep would
    // block.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* widget, const QString& path)
{
    const bool saved = widget->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

std::string useCopyOfLibrary(const QTemporaryDir& work)
{
    const std::string copy = work.filePath(QStringLiteral("VellumDesktop.app")).toStdString();
    // Links are copied as links, so the Resources folder behind one is not duplicated.
    std::filesystem::copy(std::getenv("VELLUM_BUNDLE"), copy,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    setenv("VELLUM_BUNDLE", copy.c_str(), 1);
    return copy;
}

} // namespace ScreenshotTools
