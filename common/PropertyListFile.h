#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/QNTypes.h"

#include <plist/Dictionary.h>

// XML property-list files read and written whole. A missing, damaged or foreign file (not a
// dictionary) reads as empty, values of unexpected types are skipped. A file over the budget of
// PropertyListBudget raises QNException "VellumDesktopException" naming it, before libplist
// sees it, so that a caller that reads to write back never replaces it.
// Writes are atomic (temporary file in the same folder, fsync, rename), so a reader sees either
// the old or the new file, never a torn one.
class PropertyListFile final {
public:
    // The top-level dictionary, or nullptr when the file is missing or not a dictionary; raises
    // for a file over budget (so do the other reads, which build on this one).
    static std::unique_ptr<PList::Dictionary> readDictionary(const std::string& path);
    // The same from the bytes of such a file; `path` names it in the error.
    static std::unique_ptr<PList::Dictionary> parseDictionary(std::string_view bytes, const std::string& path);
    static bool writeDictionary(const std::string& path, const PList::Dictionary& dictionary,
                                std::optional<mode_t> mode = std::nullopt);

    // A string or integer node as text; nullopt for other types.
    static std::optional<std::string> textOf(const PList::Node* node);

    static QNStringDict readStringDict(const std::string& path);
    static bool writeStringDict(const std::string& path, const QNStringDict& dict);

    using DictOfDicts = std::map<std::string, QNStringDict>;
    // Entries that are not dictionaries are skipped.
    static DictOfDicts readDictOfDicts(const std::string& path);
    // With `mode`, the file gets exactly those permissions whatever it had before.
    static bool writeDictOfDicts(const std::string& path, const DictOfDicts& dict,
                                 std::optional<mode_t> mode = std::nullopt);

    // The file's bytes, nullopt when it cannot be read or exceeds `maxBytes`.
    static std::optional<std::string> readAll(const std::string& path, std::size_t maxBytes = 64 * 1024 * 1024);

private:
    [[noreturn]] static void overBudget(const std::string& path, const std::string& why);
};
