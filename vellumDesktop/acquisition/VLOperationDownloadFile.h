#pragma once
#include <cstdio>
#include <string>

#include "VLOperation.h"

// A direct download of a content from the store's address into its file, piece by piece, with
// the download callbacks of VLOperationDelegate on the thread that runs it (an operation
// queue's worker). An HTTP error answer, a failed connection or a cancel ends it cancelled and
// finished and removes the file it was writing, so that a partial file is never taken for a
// complete one.
class VLOperationDownloadFile final : public VLOperation {
public:
    VLOperationDownloadFile(std::string url, std::string savePath, VLOperationDelegate* delegate);
    ~VLOperationDownloadFile() override;

    // Creates the save file anew and downloads into it; returns when the operation ended.
    void run();

    const std::string& targetPath() const { return m_target; }
    const std::string& savePath() const { return m_savePath; }
    double expectedLength() const { return m_expectedLength; }
    double receivedLength() const { return m_receivedLength; }

protected:
    void connectionDidReceiveResponse(const QNHttpResponse& response) override;
    bool connectionDidReceiveData(const std::uint8_t* data, std::size_t size) override;
    void connectionDidFinishLoading() override;

private:
    void fail(const std::string& status, const std::string& description);

    std::string m_target;
    std::string m_savePath;
    double m_expectedLength = 0;
    double m_receivedLength = 0;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};
