#include "ContentsIdStamper.h"

#include "PassThroughStamper.h"

#ifdef WEBLIBD_WITH_METADATA
#include "MetadataStamper.h"
#endif

std::unique_ptr<ContentsIdStamper> makeContentsIdStamper()
{
#ifdef WEBLIBD_WITH_METADATA
    return std::make_unique<MetadataStamper>();
#else
    return std::make_unique<PassThroughStamper>();
#endif
}
