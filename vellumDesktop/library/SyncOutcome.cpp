/*
 * Runs one synchronisation and turns its result into a single value that can be shown or thrown.
 * Run settles the kind and, for a failure raised as an error, the cause; message and raise only
 * read those two fields, so they may be called repeatedly and in either order.
 */
#include "library/SyncOutcome.h"

#include <optional>

#include "common/QNBundle.h"
#include "common/QNException.h"
#include "library/ErrorReport.h"
#include "sync/S3Sync.h"

namespace {

std::string localized(const char* key)
{
    return QNBundle::mainBundle()->localizedString(key, std::nullopt);
}

} // namespace

SyncOutcome SyncOutcome::Run(S3Sync& sync, bool download, const std::function<bool()>& cancelRequested)
{
    bool merged = false;
    try {
        merged = download ? sync.DownloadProcess() : sync.UploadProcess();
    } catch (const QNException& error) {
        // After a cancel the error is dropped and control falls to the check below, so a cancelled
        // outcome carries no cause.
        if (!cancelRequested())
            return SyncOutcome(Kind::Failed, std::make_exception_ptr(S3Sync::LocalizeStorageError(error)));
    }
    if (cancelRequested())
        return SyncOutcome(Kind::Cancelled);
    if (merged)
        return SyncOutcome(Kind::Merged);
    return SyncOutcome(sync.liveDatabaseKeptChanging() ? Kind::LibraryKeptChanging : Kind::Failed);
}

std::string SyncOutcome::message() const
{
    switch (m_kind) {
    case Kind::Merged:
        return {};
    case Kind::LibraryKeptChanging:
        return localized("VLErrSyncLibraryChanging");
    case Kind::Cancelled:
        return localized("VLMsgSyncCancelled");
    case Kind::Failed:
        break;
    }
    // A run that returned false without raising has no cause and gets the general sentence.
    return m_cause ? ErrorReport::Of(m_cause).sentence : localized("VLErrSyncFailed");
}

void SyncOutcome::raise() const
{
    switch (m_kind) {
    case Kind::Merged:
        return;
    case Kind::Cancelled:
        throw QNException(QNExceptionName::kCancel, 0, message());
    case Kind::Failed:
        // Rethrowing keeps the stored error's own type and details.
        if (m_cause)
            std::rethrow_exception(m_cause);
        break;
    case Kind::LibraryKeptChanging:
        break;
    }
    throw QNException(QNExceptionName::kDesktop, 0, message());
}
