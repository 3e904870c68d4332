#pragma once
#include <optional>
#include <string>

#include "common/QNXmlValue.h"

// A store's content data file: XML enciphered for the receiving library. Reads the file once at
// construction; a missing file, a path that is no regular file (a folder), a foreign (enciphered
// for another library, or damaged) or non-XML file gives no dictionary, and state() tells which.
class QNpdfdFile {
public:
    enum class State { Read, Missing, NotAFile, NotForThisLibrary, NotXml };

    // `libraryId` keys the cipher: the ID of the library that receives the file.
    QNpdfdFile(std::string path, const std::string& libraryId);
    virtual ~QNpdfdFile() = default;

    // The root's children down to the third level; nullopt when the file could not be read.
    const std::optional<QNXmlDict>& GetDataDict() const { return m_dict; }
    // The text of that key; nullopt when the key is missing or there is no dictionary.
    std::optional<std::string> GetMetaData(const std::string& key) const;
    State state() const { return m_state; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::optional<QNXmlDict> m_dict;
    State m_state = State::Missing;
};
