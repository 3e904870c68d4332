#pragma once
#include <QMainWindow>
#include <QSplitter>
#include <QString>
#include <QTemporaryDir>

#include "tests/gui/support/LibraryFixture.h"
#include "tests/gui/support/SamplePdf.h"
#include "viewer/FullScreenView.h"
#include "viewer/MyVellumViewController.h"
#include "viewer/VellumView.h"
#include "window/MyWindowController.h"
#include "window/ViewerMode.h"
#include "window/MenuTag.h"

// A library window with sample documents beside it (the viewer's Qt tests share it).
struct Viewer {
    LibraryFixture library;
    QTemporaryDir files;
    MyWindowController window;

    QString pdf(const QString& name, SamplePdf::Options options = {})
    {
        const QString path = files.filePath(name);
        SamplePdf::write(path.toStdString(), options);
        return path;
    }
    ViewerMode& viewer() const { return *window.viewerMode(); }
    // Found while in the window: in full screen the web view is a window of its own.
    FullScreenView* const web = window.window()->findChild<FullScreenView*>("webview");
    FullScreenView* webview() const { return web; }
    QWidget* documentContainer() const { return window.window()->findChild<QWidget*>("vellumview"); }
    QWidget* splitview() const { return window.window()->findChild<QSplitter*>("splitview"); }
    VellumView* vellumView() const
    {
        return viewer().vellumViewController() ? viewer().vellumViewController()->GetVellumView() : nullptr;
    }
    void openBuiltIn(const QString& path, const QString& type = "2",
                     const QString& downloadId = "0123456789abcdef0123456789abcdef")
    {
        window.menuItemWithTag(MenuTag::kBuiltInDisplay)->trigger();
        window.OpenPDFContents(downloadId, path, type);
    }
};
