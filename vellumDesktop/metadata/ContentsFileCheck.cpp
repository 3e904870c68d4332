/*
 * Compares a file's content with an expected contents ID, by the tag inside it or by a hash of the
 * whole file.
 */
#include "metadata/ContentsFileCheck.h"

#include <cstdlib>

#include "QNPdfLib/Exception.h"
#include "common/QNException.h"
#include "common/VellumUtilFile.h"
#include "metadata/PDFMetaData.h"

bool ContentsFileCheck::Holds(const std::string& path, const std::string& fileType, const std::string& contentsId)
{
    if (contentsId.empty())
        return false;
    // Text that is not a number gives 0 and so takes the hash comparison.
    const int type = std::atoi(fileType.c_str());
    if (type == 2 || type == 10) {
        try {
            return PDFMetaData(path).GetContentsID() == contentsId;
        } catch (const QNPdfLib::Exception&) {
            return false;
        } catch (const QNException&) {
            return false;
        }
    }
    return VellumUtil::GetFileHash(path) == contentsId;
}
