#pragma once
#include <string>

// What a file the user opened is, judged before a registration is started for it: only a store's
// data file for this library is registered, wherever it lies; anything else is refused with a
// reason the user can act on. Reads the file (at most DataFileCipher::kMaxFileSize bytes); any
// thread.
class DataFileCheck final {
public:
    enum class Verdict {
        DataFile, // a store's data file for this library: register it
        Missing, // nothing at that path (any more)
        NotAFile, // a folder or another kind of entry
        NotADataFile, // a file without the data file's header, or too large to be one
        OtherLibrary, // a data file that does not open with this library's key
        Damaged, // a data file for this library whose content is not readable
    };

    // Judges the file at `path` for the library with that ID.
    static Verdict Check(const std::string& path, const std::string& libraryId);
    // Judges it for the library of this process (its identity database).
    static Verdict Check(const std::string& path);
    // The strings-table key of the reason a file is refused (nothing for DataFile).
    static const char* ReasonKey(Verdict verdict);
    // The refusal as the user reads it: the file's name, then the reason. Empty for DataFile.
    static std::string RefusalText(const std::string& path, Verdict verdict);
};
