/*
 * Turns a label path typed by the user into a filing target, trying the fixed names before looking
 * in the database.
 */
#include "vellumctl/LabelPathTarget.h"

#include "library/LabelEditing.h"
#include "vellumctl/NotFoundError.h"

std::string WithoutAllContents(const std::string& path, const VellumLibrary::FixedLabelNames& names)
{
    // The "/" belongs to the prefix: with "All" as the name, "All/SF" becomes "SF", while "Allies"
    // and "All" stay whole.
    const std::string prefix = names.allContents + "/";
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

VellumLibrary::FilingTarget LabelPathTarget(const std::string& libraryDBPath, const std::string& path,
                                            const VellumLibrary::FixedLabelNames& names)
{
    using Kind = VellumLibrary::FilingTarget::Kind;
    // Compared before the prefix is removed, so the trash box is recognised only by its bare name.
    if (path == names.trashBox)
        return {Kind::TrashBox, {}};
    const std::string name = WithoutAllContents(path, names);
    if (name == names.unlabeled)
        return {Kind::Unlabeled, {}};
    if (!name.empty() && path != names.allContents && VellumLibrary::LiveLabelNamed(libraryDBPath, name))
        return {Kind::Label, name};
    throw NotFoundError("no label \"" + path + "\" (\"vellumctl labels\" lists them).");
}
