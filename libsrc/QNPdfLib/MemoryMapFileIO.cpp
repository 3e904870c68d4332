/*
 * Forwards the operations on a mapped file to an implementation object that lives as long as this
 * one. It adds no state or checks of its own, so the rules on positions, writes and the lifetime
 * of the image are kept behind the pointer. The constructor is the one place that names the
 * concrete class.
 */
#include "QNPdfLib/MemoryMapFileIO.h"

#include "QNPdfLib/posix/MemoryMapFileIO_Imp.h"

namespace QNPdfLib {

MemoryMapFileIO::MemoryMapFileIO() : m_imp(std::make_unique<MemoryMapFileIO_Imp>())
{ }
MemoryMapFileIO::~MemoryMapFileIO() = default;

void MemoryMapFileIO::open(const std::string& path)
{
    m_imp->open(path);
}
void MemoryMapFileIO::close()
{
    m_imp->close();
}
void MemoryMapFileIO::setFilePointer(std::uint32_t position)
{
    m_imp->setFilePointer(position);
}
std::uint32_t MemoryMapFileIO::getFilePointer()
{
    return m_imp->getFilePointer();
}
std::uint32_t MemoryMapFileIO::getFileSize()
{
    return m_imp->getFileSize();
}
BinaryData MemoryMapFileIO::read(std::uint32_t count)
{
    return m_imp->read(count);
}
void MemoryMapFileIO::write(const BinaryData& buffer)
{
    m_imp->write(buffer);
}
const std::uint8_t* MemoryMapFileIO::data()
{
    return m_imp->data();
}
std::uint32_t MemoryMapFileIO::dataSize()
{
    return m_imp->dataSize();
}

} // namespace QNPdfLib
