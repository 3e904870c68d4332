#pragma once
#include "download/ContentsDownloadStrip.h"

// The download of a content from the list: the row's ID, the cell's progress bar and title text.
class ContentsInfoCell final : public ContentsDownloadStrip {
public:
    using ContentsDownloadStrip::ContentsDownloadStrip;
    std::int32_t id() const { return rowId(); }
    std::shared_ptr<S3Sync> GetS3sync() const { return sync(); }
};
