#pragma once

#include "Platform/Keys/KeySource.h"

#include <QtCore/QMap>

namespace Velto::Platform::Keys {

/// A local monitor for tests: the test sends events to the installed handlers.
class FakeLocalKeyMonitor final : public LocalKeyMonitor {
public:
    /// While true, install() fails (returns 0).
    bool refuse = false;

    int install(Handler handler) override
    {
        if (refuse)
            return 0;
        m_handlers.insert(m_next, std::move(handler));
        return m_next++;
    }
    void remove(int token) override { m_handlers.remove(token); }
    int installed() const { return int(m_handlers.size()); }
    /// The handlers' verdict (true passes); true when none is installed.
    bool send(const RawKeyEvent &event)
    {
        bool pass = true;
        const auto handlers = m_handlers;
        for (const auto &h : handlers)
            pass = h(event) && pass;
        return pass;
    }

private:
    QMap<int, Handler> m_handlers;
    int m_next = 1;
};

} // namespace Velto::Platform::Keys
