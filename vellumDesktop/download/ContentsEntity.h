#pragma once
#include "download/ContentsDownloadStrip.h"

// The download of a content from the thumbnail grid: the item's ID and its progress indicator.
class ContentsEntity final : public ContentsDownloadStrip {
public:
    using ContentsDownloadStrip::ContentsDownloadStrip;
    std::int32_t getPrimeryID() const { return rowId(); }
    std::shared_ptr<S3Sync> getS3sync() const { return sync(); }
    QProgressBar* progressIndicator() const { return progressBar(); }
};
