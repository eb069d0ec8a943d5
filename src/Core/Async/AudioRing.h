#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <functional>
#include <memory>
#include <mutex>

namespace Velto {

/// The fixed-size byte ring between the microphone's converter and its
/// listeners. Positions count bytes since the ring was made and only grow.
/// Audio goes out only in whole chunks, only from the pre-roll floor on, and
/// each byte position at most once to the live listeners; a later listener
/// can be given a replay of recent chunks without a gap or a repeat.
///
/// One mutex guards everything; deliver and body functions run under it and
/// must not call back into the ring (they may take a lock of their own).
class AudioRing {
public:
    using Deliver = std::function<void(const QByteArray &)>;

    explicit AudioRing(int capacityMs);
    AudioRing(const AudioRing &) = delete;
    AudioRing &operator=(const AudioRing &) = delete;

    /// Sets the pre-roll floor `pressAgoMs` back from the newest audio and
    /// starts capturing. Only audio captured without a break up to this call
    /// is reached back into: after a pause in capturing the floor starts at
    /// the newest byte, so audio of an earlier, abandoned press never leaks
    /// into a new one.
    void mark(int pressAgoMs);
    /// Stores audio while capturing.
    void write(const char *bytes, qsizetype count);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    /// Hands every whole chunk not yet handed out to `deliver`.
    void drain(int chunkBytes, const Deliver &deliver);
    /// Opens the gate: hands at most `preRollBytes` of recent audio, as whole
    /// chunks, to `body`, and returns its result.
    template <typename Body>
    auto openGate(int preRollBytes, int chunkBytes, Body body)
    {
        std::lock_guard lock(m_lock);
        return body(gateChunksLocked(preRollBytes, chunkBytes));
    }
    /// Gives `body` the chunks handed out since the gate opened that are
    /// still stored, and returns its result.
    template <typename Body>
    auto replay(int chunkBytes, Body body)
    {
        std::lock_guard lock(m_lock);
        return body(replayChunksLocked(chunkBytes));
    }
    /// Flushes the rest, the last chunk padded with zeros; returns how many
    /// chunks went out.
    int seal(int chunkBytes, const Deliver &deliver);
    void stopCapturing();
    bool capturing() const;

    int capacityBytes() const { return m_capacity; }

    struct Positions {
        qint64 written, emitted, floor, gateStart;
        bool capturing, sealed;
    };
    Positions positions() const;

private:
    QList<QByteArray> gateChunksLocked(int preRollBytes, int chunkBytes);
    QList<QByteArray> replayChunksLocked(int chunkBytes);
    QByteArray copy(qint64 from, int count) const;
    void clampEmittedLocked();

    const int m_capacity;
    std::unique_ptr<char[]> m_storage;
    mutable std::mutex m_lock;
    qint64 m_written = 0;
    qint64 m_emitted = 0;
    qint64 m_floor = 0;
    qint64 m_gateStart = 0;
    bool m_capturing = false;
    bool m_sealed = false;
};

} // namespace Velto
