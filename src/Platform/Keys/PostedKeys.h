#pragma once

#include <QtCore/QList>
#include <QtCore/QtGlobal>

namespace Velto::Platform {
class Clock;
}

namespace Velto::Platform::Keys {

/// The keys this program posted and has not yet seen come back. XTest
/// events carry no tag, so the poster writes each key here just before
/// posting it and the key source claims the matching event when it
/// arrives; whatever is not claimed is the user's, including keys other
/// tools post. The poster and the key source of one display share one
/// record. Main thread only.
class PostedKeys {
public:
    /// How long a posted key waits to be seen before it is forgotten.
    static constexpr qint64 lifetimeMs = 1000;

    explicit PostedKeys(const Clock &clock);

    /// The program is about to post `keycode` (an X key code) going down
    /// (`press`) or up.
    void record(int keycode, bool press);
    /// Whether an event of `keycode` going down or up is one this program
    /// posted; a recorded key answers true once, and not after its lifetime.
    bool claim(int keycode, bool press);
    /// Recorded keys still waiting to be seen.
    int pending();

private:
    struct Entry {
        int keycode;
        bool press;
        qint64 at;
    };
    void forgetExpired();

    const Clock &m_clock;
    QList<Entry> m_entries;
};

} // namespace Velto::Platform::Keys
