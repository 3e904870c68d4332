#pragma once
#include <memory>
#include <string>

#include "acquisition/DownloadTarget.h"
#include "protocol/VLOperation.h"

// A direct download of a content from the store's address, with the download callbacks of
// VLOperationDelegate on the thread that runs it (an operation queue's worker). The body goes
// piece by piece into a temporary file beside the save path and replaces the save path only when
// it is complete: as long as announced, within the limits, a PDF file where one is required, and
// flushed to disk. An HTTP error answer, a failed connection, a refused body or a cancel ends it
// cancelled and finished and leaves the save path as it was, with no temporary file.
class VLOperationDownloadFile final : public VLOperation {
public:
    // By default a content file: at most FileDownload's content limit, a PDF file.
    static DownloadTarget::Limits ContentLimits();

    VLOperationDownloadFile(std::string url, std::string savePath, VLOperationDelegate* delegate,
                            DownloadTarget::Limits limits = ContentLimits());
    ~VLOperationDownloadFile() override;

    // Downloads and, when complete, moves the file into place; returns when the operation ended.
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
    DownloadTarget::Limits m_limits;
    std::unique_ptr<DownloadTarget> m_file;
    bool m_failed = false;
};
