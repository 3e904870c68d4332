#pragma once
#include "common/QNTypes.h"
#include "protocol/VLDTO.h"

// The end of a streaming download: API name "GetS3Contents", status "26000", the save path as
// description, and the received bytes when there was no save path.
class VLDTOGetS3Contents final : public VLDTO {
public:
    VLDTOGetS3Contents(std::string savePath, QNBytes data)
        : VLDTO("GetS3Contents", "26000", std::move(savePath)), m_resData(std::move(data))
    { }
    const QNBytes& getResData() const { return m_resData; }

private:
    QNBytes m_resData;
};
