#include "tools/weblibd/ContentsIdStamper.h"

#include "tools/weblibd/PassThroughStamper.h"

#ifdef WEBLIBD_WITH_METADATA
#include "tools/weblibd/MetadataStamper.h"
#endif

namespace weblibd {

std::unique_ptr<ContentsIdStamper> makeContentsIdStamper()
{
#ifdef WEBLIBD_WITH_METADATA
    return std::make_unique<MetadataStamper>();
#else
    return std::make_unique<PassThroughStamper>();
#endif
}

} // namespace weblibd
