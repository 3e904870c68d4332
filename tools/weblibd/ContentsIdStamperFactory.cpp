/*
 * Supplies MetadataStamper as the stamper; the caller owns the returned object.
 */
#include "tools/weblibd/ContentsIdStamper.h"

#include "tools/weblibd/MetadataStamper.h"

namespace weblibd {

std::unique_ptr<ContentsIdStamper> makeContentsIdStamper()
{
    return std::make_unique<MetadataStamper>();
}

} // namespace weblibd
