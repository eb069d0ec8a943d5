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

/// Whether the microphone may be opened: allowed, or asked when it never
/// was. No permission: allowed.
inline QCoro::Task<bool> microphoneAllowed(MicPermission *permission)
{
    if (!permission)
        co_return true;
    switch (permission->status()) {
    case MicPermission::Status::authorised: co_return true;
    case MicPermission::Status::denied:
    case MicPermission::Status::restricted: co_return false;
    case MicPermission::Status::notDetermined: break;
    }
    co_return co_await permission->request();
}

/// A desktop session has no microphone permission: recording is allowed.
class DesktopMicPermission final : public MicPermission {
public:
    Status status() const override { return Status::authorised; }
    QCoro::Task<bool> request() override { co_return true; }
};

} // namespace Velto::Platform
