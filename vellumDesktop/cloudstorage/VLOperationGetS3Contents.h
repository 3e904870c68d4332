#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "protocol/VLOperation.h"

// A streaming download of one storage object: signed by the web-library server, then fetched
// over HTTPS piece by piece into the save file (or into memory without one), with the
// download callbacks of VLOperationDelegate on the thread that runs it.
class VLOperationGetS3Contents final : public VLOperation {
public:
    VLOperationGetS3Contents(std::string targetPath, std::optional<std::string> savePath, VLOperationDelegate* delegate,
                             bool staging);
    ~VLOperationGetS3Contents() override;

    // The whole download on the calling thread (an operation queue's worker). A refused
    // signature, a storage error answer or a failed connection reach the delegate as
    // operationDidErrorCatch and end the operation cancelled and finished; the save file is
    // then removed. A cancelled download removes its save file too.
    void run();

    const std::string& getTargetPath() const { return m_targetPath; }
    const std::string& getDownloadID() const { return m_downloadID; }
    void setDownloadID(std::string id) { m_downloadID = std::move(id); }
    double getContentsLength() const { return m_expectedLength; }
    double receivedLength() const { return m_receivedLength; }

    // "Verb=GET&Date=..&Path=..&Content-Type=.." as the download asks for its signature.
    static std::string awsInfoQuery(const std::string& targetPath, const std::string& date);

protected:
    void connectionDidReceiveResponse(const QNHttpResponse& response) override;
    bool connectionDidReceiveData(const std::uint8_t* data, std::size_t size) override;
    void connectionDidFinishLoading() override;

private:
    void endCancelled();
    void removeSaveFile();

    std::string m_targetPath;
    std::optional<std::string> m_savePath;
    std::string m_downloadID;
    bool m_fileDownload = false;
    double m_expectedLength = 0;
    double m_receivedLength = 0;
    bool m_staging = false;
    std::FILE* m_file = nullptr;
    QNBytes m_buffer;
    bool m_failed = false;
};
