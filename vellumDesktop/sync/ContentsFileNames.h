#pragma once
#include <functional>
#include <string>
#include <unordered_set>

class VellumDBTransaction;

// Names for the files of contents that a merge adds: 8 random hexadecimal digits, as every
// content file and thumbnail is named, but never a name a row of the library already gives a
// content file or a thumbnail (its file may simply not be downloaded yet), one given earlier in
// the same merge, or a file that lay in the contents folder when the first name was drawn. With
// 4 random bytes a library of 100,000 contents would otherwise expect about one pair of contents
// sharing a file.
class ContentsFileNames final {
public:
    using Generator = std::function<std::string()>;

    ContentsFileNames(std::string contentsFolder, Generator generate);

    // A fresh name, from then on taken. The first call reads the names the library's rows hold
    // through the merge's transaction. Raises "VellumDataBaseException" when they cannot be
    // read, "QNOSErrorException" when no free name turns up.
    std::string Take(VellumDBTransaction& transaction);

private:
    void ReadNamesOfRows(VellumDBTransaction& transaction);
    bool IsTaken(const std::string& name) const;

    std::string m_folder;
    Generator m_generate;
    bool m_read = false;
    std::unordered_set<std::string> m_taken;
};
