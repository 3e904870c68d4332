// Server answers, storage answers, store data files, update manifests and update signature files
// are read by the XML reader, the answer classes and the update parsers: any bytes must give an
// answer object (or a reader error), never a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/MessageCatalog.h"
#include "common/QNException.h"
#include "common/QNXmlReader.h"
#include "update/UpdateArchiveSignature.h"
#include "update/UpdateManifest.h"
#include "cloudstorage/VLDTOGetAwsInfo.h"
#include "protocol/VLDTOGetContents.h"
#include "protocol/VLDTOGetContentsInfo.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLDTOSetContents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VLDTOGetContents::initWithResultString(text);
    VLDTOGetContentsInfo::initWithResultString(text);
    VLDTOGetLabel::initWithResultString(text);
    VLDTOSetContents::initWithResultString(text);
    VLDTOGetAwsInfo::initWithResultString(text);
    try {
        UpdateManifest::Parse(text);
    } catch (const QNException&) { }
    try {
        UpdateArchiveSignature::Verify(text, "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    } catch (const QNException&) { }
    try {
        QNXmlReader reader(text);
        reader.getChildrenByDict();
        reader.getChildrenToSelectedLevel(reader.root(), 0, 3);
    } catch (const QNException&) { }
    MessageCatalog::parse(text);
    return 0;
}
