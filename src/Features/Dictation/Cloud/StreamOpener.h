#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace Velto::Platform {
class Clock;
class WebSockets;
} // namespace Velto::Platform

namespace Velto::Cloud {

class CloudStream;

/// Makes one dictation's stream, not yet started. Tests open streams on
/// their own sockets.
class StreamOpener {
public:
    virtual ~StreamOpener() = default;
    virtual std::shared_ptr<CloudStream> open() = 0;
};

/// Streams on real sockets to the speech host.
class SocketStreams final : public StreamOpener {
public:
    using Log = std::function<void(const QString &)>;
    /// `speechBase`: where the backend says speech is heard; `log` takes
    /// each stream's log lines.
    SocketStreams(std::shared_ptr<Platform::WebSockets> sockets, Platform::Clock &clock, QUrl speechBase, Log log);
    std::shared_ptr<CloudStream> open() override;

private:
    std::shared_ptr<Platform::WebSockets> m_sockets;
    Platform::Clock &m_clock;
    QUrl m_speechBase;
    Log m_log;
};

} // namespace Velto::Cloud
