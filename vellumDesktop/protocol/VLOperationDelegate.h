#pragma once
#include <memory>

class VLOperation;
class VLDTO;

// Receives an operation's events; every method is optional (the defaults do nothing). Events of
// an asynchronous run come on the operation's own thread: a delegate that touches the windows
// hands the work to the main thread itself.
class VLOperationDelegate {
public:
    virtual ~VLOperationDelegate() = default;
    // The answer was parsed.
    virtual void operationDidFinish(VLOperation&, const std::shared_ptr<VLDTO>&) { }
    // The connection failed; the object describes the failure.
    virtual void operationDidErrorCatch(VLOperation&, const std::shared_ptr<VLDTO>&) { }
    // A download's response headers arrived (expected length in bytes, -1 when unknown).
    virtual void operationStartDownLoading(VLOperation&, double) { }
    // A download received a piece (bytes received so far).
    virtual void operationDidReceiveData(VLOperation&, double) { }
};
