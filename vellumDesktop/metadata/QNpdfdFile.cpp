/*
 * Construction does all the reading: each check that fails sets m_state and returns, so m_dict is
 * filled only on the path that ends in State::Read. GetMetaData then answers from that dictionary
 * in memory.
 */
#include "metadata/QNpdfdFile.h"

#include <filesystem>

#include "common/DataFileCipher.h"
#include "common/QNException.h"
#include "common/QNUtilFile.h"
#include "common/QNXmlReader.h"

QNpdfdFile::QNpdfdFile(std::string path, const std::string& libraryId) : m_path(std::move(path))
{
    if (!QNUtil::fileExists(m_path)) {
        m_state = State::Missing;
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(m_path, error)) {
        m_state = State::NotAFile;
        return;
    }
    auto plain = DataFileCipher(libraryId).decipherFile(m_path);
    if (!plain) {
        m_state = State::NotForThisLibrary;
        return;
    }
    try {
        QNXmlReader reader(*plain);
        // m_dict is assigned before the state, so a QNException from the reader leaves it empty
        // and only the state changes.
        m_dict = reader.getChildrenToSelectedLevel(reader.root(), 0, 3);
        m_state = State::Read;
    } catch (const QNException&) {
        m_state = State::NotXml;
    }
}

std::optional<std::string> QNpdfdFile::GetMetaData(const std::string& key) const
{
    if (!m_dict)
        return std::nullopt;
    auto found = m_dict->find(key);
    // A key that exists but holds something other than a string also gives nullopt.
    if (found == m_dict->end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}
