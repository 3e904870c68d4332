#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "tests/gui/support/DemoLibrary.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "platform/TreeController.h"

// A fresh application folder whose library the window code uses, with the build's resources;
// its databases are made unless `withDatabases` is false. The user's settings folder (where the
// version-info registry lives) is a fresh one too.
class LibraryFixture final {
public:
    explicit LibraryFixture(bool withDatabases = true);
    const std::string& bundle() const { return m_bundle; }

    // "All Contents", "Unlabeled", "Trash" in the test language.
    static QString all();
    static QString unlabeled();
    static QString trash();

    // Titles of the tree, depth first, each with its index path: "All Contents[0]", ...
    static QStringList outline(const TreeController& tree);
    static QString pathText(const TreeController::IndexPath& path);

private:
    ScopedTempDir m_dir;
    std::string m_bundle;
    ScopedEnv m_env;
    ScopedEnv m_configHome;
};
