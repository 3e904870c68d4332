/*
 * Forwards each file operation to an implementation object created in the constructor and owned
 * until destruction. Nothing is checked, cached or translated here, so results and exceptions
 * reach the caller as the implementation gives them. The platform header is included only in this
 * source file, which keeps it away from users of the class.
 */
#include "QNPdfLib/FileIO.h"

#include "QNPdfLib/posix/FileIO_Imp.h"

namespace QNPdfLib {

FileIO::FileIO() : m_imp(std::make_unique<FileIO_Imp>())
{ }
FileIO::~FileIO() = default;

bool FileIO::exist(const std::string& path)
{
    return m_imp->exist(path);
}
void FileIO::remove(const std::string& path)
{
    m_imp->remove(path);
}
void FileIO::copy(const std::string& source, const std::string& destination, bool overwrite)
{
    m_imp->copy(source, destination, overwrite);
}
void FileIO::open(const std::string& path, AccessType access, bool create)
{
    m_imp->open(path, access, create);
}
void FileIO::close()
{
    m_imp->close();
}
void FileIO::setFilePointer(std::uint32_t position)
{
    m_imp->setFilePointer(position);
}
std::uint32_t FileIO::getFilePointer()
{
    return m_imp->getFilePointer();
}
std::uint32_t FileIO::getFileSize()
{
    return m_imp->getFileSize();
}
BinaryData FileIO::read(std::uint32_t count)
{
    return m_imp->read(count);
}
void FileIO::write(const BinaryData& buffer)
{
    m_imp->write(buffer);
}

} // namespace QNPdfLib
