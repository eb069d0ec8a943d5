#pragma once

namespace Velto {

/// How the upload queue reaches the service. The app's form is
/// LiveUploadTransport; tests may give their own.
class UploadTransport {
public:
    virtual ~UploadTransport() = default;
    /// Seconds without progress after which an upload counts as stalled.
    virtual double stallSeconds() const = 0;
};

} // namespace Velto
