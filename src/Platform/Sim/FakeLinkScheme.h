/*
 * Keeps the default link handler as a plain value: claiming it counts the call and stores the
 * app's own desktop id, which later queries return.
 */
#pragma once

#include "Platform/Scheme/LinkScheme.h"

namespace Velto::Platform::Sim {

/// A settable default handler of velto:// links.
class FakeLinkScheme final : public LinkScheme {
public:
    bool installed = true;
    // nullopt until a test sets it or makeDefaultHandler() claims it.
    std::optional<QString> handler;
    int claims = 0;

    QString desktopId() const override { return QStringLiteral("app.velto.Velto.desktop"); }
    bool runningFromInstalledApp() const override { return installed; }
    QCoro::Task<std::optional<QString>> defaultHandler() override { co_return handler; }
    QCoro::Task<> makeDefaultHandler() override
    {
        ++claims;
        handler = desktopId();
        co_return;
    }
};

} // namespace Velto::Platform::Sim
