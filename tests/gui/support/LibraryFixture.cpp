/*
 * Sets up a temporary application folder for a test and turns the label tree into text that can be
 * compared. The members are built in order: the folder, the bundle path in it, then the
 * environment variables.
 */
#include "tests/gui/support/LibraryFixture.h"

#include <cstdlib>
#include <functional>

#include "window/LabelNames.h"

LibraryFixture::LibraryFixture(bool withDatabases)
    : m_bundle(m_dir.path() + "/VellumDesktop.app"),
      m_env("VELLUM_BUNDLE", m_bundle),
      m_configHome("XDG_CONFIG_HOME", m_dir.path() + "/config")
{
    // Runs after the members are built, so VELLUM_BUNDLE already names the new folder when the
    // databases are made.
    DemoLibrary::create(m_bundle, std::string(std::getenv("VELLUM_BINARY_DIR")) + "/VellumDesktop.app/Resources",
                        withDatabases);
}

QString LibraryFixture::all()
{
    return LabelNames::allContents();
}

QString LibraryFixture::unlabeled()
{
    return LabelNames::unlabeled();
}

QString LibraryFixture::trash()
{
    return LabelNames::trashBox();
}

QString LibraryFixture::pathText(const TreeController::IndexPath& path)
{
    QStringList parts;
    for (int i : path)
        parts << QString::number(i);
    return '[' + parts.join(',') + ']';
}

QStringList LibraryFixture::outline(const TreeController& tree)
{
    QStringList lines;
    // A std::function, because the lambda has to call itself by name; a parent's line comes before
    // its children's, such as [0] before [0,0].
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            lines << tree.data(index, Qt::DisplayRole).toString() + pathText(tree.pathForIndex(index));
            walk(index);
        }
    };
    walk({});
    return lines;
}
