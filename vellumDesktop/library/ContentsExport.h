#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace VellumLibrary {

// The file name a content is exported under: "Author - Title.pdf", or "Title.pdf" without an
// author. The name is safe on any file system a user copies to (FAT, NTFS, network shares):
// characters they refuse become "_", invalid UTF-8 too; no leading or trailing dots or spaces; a
// device name such as "CON" gets a "_" in front; at most 200 bytes before ".pdf", cut between
// characters, so that a " (n)" still fits. An empty result is "Untitled.pdf".
std::string ExportFileName(std::string_view author, std::string_view title);

// Copies `source` into `folder` as `fileName`, or as "name (2).pdf", "name (3).pdf", ... when
// that name is taken: an existing file is never overwritten, even one made meanwhile by another
// program. Returns the path written. Raises std::filesystem::filesystem_error when the copy
// fails; a partly written copy is removed.
std::filesystem::path CopyWithoutOverwriting(const std::filesystem::path& source, const std::filesystem::path& folder,
                                             const std::string& fileName);

} // namespace VellumLibrary
