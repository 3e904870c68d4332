#pragma once
#include <exception>
#include <functional>
#include <string>

class S3Sync;

// What one synchronisation run came to, decided and worded once for the window and vellumctl:
// merged, left alone because the library kept changing, failed (with the server's or the
// storage's reason when one was given) or cancelled. A run that did not merge leaves the library
// as it was.
class SyncOutcome final {
public:
    enum class Kind { Merged, LibraryKeptChanging, Failed, Cancelled };

    // Runs the download (the web library's and storage's changes into this library) or the upload
    // of `sync`. An error raised once `cancelRequested` is true is the cancel's doing: the run
    // counts as cancelled.
    static SyncOutcome Run(S3Sync& sync, bool download, const std::function<bool()>& cancelRequested);

    Kind kind() const { return m_kind; }
    // The sentence for the user, from the message catalog or, for a failure with a cause, the
    // cause's own; empty when merged.
    std::string message() const;
    // The error a failure came from (storage refusals already in the user's words); null when
    // there was none.
    std::exception_ptr cause() const { return m_cause; }
    // Raises the outcome as the error the window reports; returns when merged.
    void raise() const;

private:
    explicit SyncOutcome(Kind kind, std::exception_ptr cause = nullptr) : m_kind(kind), m_cause(std::move(cause)) { }

    Kind m_kind;
    std::exception_ptr m_cause;
};
