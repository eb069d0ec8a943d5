#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <vector>

namespace Velto {

class UploadGate;
class UploadTransport;

/// The queue of saved recordings waiting to become notes. It works only
/// while its gate is open. This build saves no recordings, so the queue
/// never finds anything waiting and run() ends at once.
class UploadQueue {
public:
    UploadQueue(QString root, std::shared_ptr<UploadTransport> transport, std::shared_ptr<UploadGate> gate,
                std::vector<std::chrono::milliseconds> retryDelays);

    /// Processes what is waiting, when the gate lets it.
    QCoro::Task<> run();

    QString root() const { return m_root; }
    const std::vector<std::chrono::milliseconds> &retryDelays() const { return m_retryDelays; }
    UploadTransport *transport() const { return m_transport.get(); }
    /// How many runs found the gate open.
    int passes() const { return m_passes; }

private:
    QString m_root;
    std::shared_ptr<UploadTransport> m_transport;
    std::shared_ptr<UploadGate> m_gate;
    std::vector<std::chrono::milliseconds> m_retryDelays;
    int m_passes = 0;
};

} // namespace Velto
