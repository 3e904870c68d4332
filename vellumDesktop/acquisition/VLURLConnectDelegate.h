#pragma once
#include <cstdio>
#include <string>

#include "common/QNException.h"
#include "common/QNProgress.h"
#include "common/QNURLConnectDelegate.h"

// Receives a store download (registration's content and thumbnail, through FileDownload or
// QNURLConnect's asynchronous requests): writes the body into the save file piece by piece
// (nothing is held in memory) and reports "Downloading" with sizes and percent to the progress
// control each time the percentage moves. An answer other than 200 removes the save file and
// raises "VellumDesktopException" ("VLErrDownload"; user info "HTTP" = status, "URL" = address).
class VLURLConnectDelegate : public QNURLConnectDelegate {
public:
    VLURLConnectDelegate(QNProgress::IControl* progress, std::string savePath);
    ~VLURLConnectDelegate() override;

    void didReceiveResponse(const QNHttpResponse& response) override;
    void didReceiveData(const QNBytes& data) override;

    double contentSize() const { return m_contentSize; }
    // "<Downloading>\n<received> / <size> (<n>%)"; without a known size only the received size.
    static std::string ProgressMessage(double received, double contentSize);
    // The error of a store answer other than 200: "VellumDesktopException" with the localized
    // "VLErrDownload" and the user info "HTTP" = status, "URL" = address.
    static QNException DownloadError(long status, const std::string& url);
    double totalReceived() const { return m_totalReceived; }

private:
    static int percentOf(double received, double contentSize);

    QNProgress::IControl* m_progress = nullptr;
    double m_contentSize = 0;
    double m_totalReceived = 0;
    std::string m_savePath;
    std::FILE* m_file = nullptr;
    bool m_refused = false;
    long long m_shownStep = -1;
};
