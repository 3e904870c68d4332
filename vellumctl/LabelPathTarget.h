#pragma once
#include <string>

#include "library/ContentsFiler.h"
#include "library/LabelSelection.h"

// A label path of the command line as a place to file contents: a label ("Novels/SF", with or
// without the All-contents name in front), Unlabeled or the trash box, by their names in the
// user's language. Raises NotFoundError for a path that names no live label, All contents among
// them (it is no place to file under).
VellumLibrary::FilingTarget LabelPathTarget(const std::string& libraryDBPath, const std::string& path,
                                            const VellumLibrary::FixedLabelNames& names);

// The path without a leading All-contents name and "/".
std::string WithoutAllContents(const std::string& path, const VellumLibrary::FixedLabelNames& names);
