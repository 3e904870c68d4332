#pragma once
#include <QString>

class QWidget;

// Helpers of the vellum_*_shots programs.
namespace ScreenshotTools {

// Runs the event loop for a while, so that what was asked for is laid out and drawn.
void settle(int milliseconds);
// Saves Qt's own grab of the widget as a PNG file and says so on standard error.
bool save(QWidget* widget, const QString& path);

} // namespace ScreenshotTools
