/*
 * Lets a pass through only while the shared gate is open, and counts it.
 */
#include "Features/Capture/UploadQueue.h"

#include "Features/Capture/UploadGate.h"
#include "Features/Capture/UploadTransport.h"

namespace Velto {

UploadQueue::UploadQueue(QString root, std::shared_ptr<UploadTransport> transport, std::shared_ptr<UploadGate> gate,
                         std::vector<std::chrono::milliseconds> retryDelays)
    : m_root(std::move(root)), m_transport(std::move(transport)), m_gate(std::move(gate)),
      m_retryDelays(std::move(retryDelays))
{
}

QCoro::Task<> UploadQueue::run()
{
    // The gate is read once, at the start; a closed one ends the pass uncounted.
    if (!m_gate->isOpen())
        co_return;
    ++m_passes;
    co_return;
}

} // namespace Velto
