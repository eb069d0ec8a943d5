#pragma once

#include <QCoro/QCoroTask>

namespace Velto::Platform {

/// Whether the app may record from the microphone.
class MicPermission {
public:
    enum class Status { authorised, notDetermined, denied, restricted };

    virtual ~MicPermission() = default;
    virtual Status status() const = 0;
    /// Asks the user; the answer is whether recording is allowed.
    virtual QCoro::Task<bool> request() = 0;
};

/// A desktop session has no microphone permission: recording is allowed.
class DesktopMicPermission final : public MicPermission {
public:
    Status status() const override { return Status::authorised; }
    QCoro::Task<bool> request() override { co_return true; }
};

} // namespace Velto::Platform
