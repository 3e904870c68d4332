#pragma once
#include <QString>
#include <string>

class QTemporaryDir;
class QWidget;

// Helpers of the vellum_*_shots programs.
namespace ScreenshotTools {

// Runs the event loop for a while, so that what was asked for is laid out and drawn.
void settle(int milliseconds);
// Saves Qt's own grab of the widget as a PNG file and says so on standard error.
bool save(QWidget* widget, const QString& path);
// The other shots programs use the same demo library: copies the one $VELLUM_BUNDLE names into
// `work` and points $VELLUM_BUNDLE at the copy. Returns the copy's folder.
std::string useCopyOfLibrary(const QTemporaryDir& work);

} // namespace ScreenshotTools
