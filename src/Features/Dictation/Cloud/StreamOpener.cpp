/*
 * Hands out a new, unstarted stream per call, wired to the stored sockets, clock, base address and
 * log.
 */
#include "Features/Dictation/Cloud/StreamOpener.h"

#include "Features/Dictation/Cloud/CloudStream.h"

namespace Velto::Cloud {

SocketStreams::SocketStreams(std::shared_ptr<Platform::WebSockets> sockets, Platform::Clock &clock, QUrl speechBase,
                             Log log)
    : m_sockets(std::move(sockets)), m_clock(clock), m_speechBase(std::move(speechBase)), m_log(std::move(log))
{
}

std::shared_ptr<CloudStream> SocketStreams::open()
{
    // The stream keeps only a reference to the sockets, so their owner must outlive it.
    return std::make_shared<CloudStream>(*m_sockets, m_clock, m_speechBase, m_log);
}

} // namespace Velto::Cloud
