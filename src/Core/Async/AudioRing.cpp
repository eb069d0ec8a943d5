/*
 * Buffers captured audio in a fixed ring and hands it out in chunks of the size the caller asks
 * for. Positions are running byte counts, reduced modulo the capacity only when memory is touched,
 * so plain subtraction tells how much is pending or overwritten. mark() must come before write(),
 * which drops audio while not capturing; seal() ends the session, and drain() then does nothing
 * until mark() or a gate reopens the ring.
 */
#include "Core/Async/AudioRing.h"

#include <algorithm>
#include <cstring>

namespace Velto {

AudioRing::AudioRing(int capacityMs)
    : m_capacity(std::max(capacityMs, 1) * 32), m_storage(new char[size_t(m_capacity)]())
{
}

QByteArray AudioRing::copy(qint64 from, int count) const
{
    QByteArray out(count, Qt::Uninitialized);
    // A range may wrap: with a capacity of 320, 50 bytes from position 300 are 20 at the end and
    // 30 at the start. `count` must not exceed the capacity.
    const int start = int(from % m_capacity);
    const int first = std::min(count, m_capacity - start);
    std::memcpy(out.data(), m_storage.get() + start, size_t(first));
    if (first < count)
        std::memcpy(out.data() + first, m_storage.get(), size_t(count - first));
    return out;
}

void AudioRing::mark(int pressAgoMs)
{
    std::lock_guard lock(m_lock);
    if (!m_capturing) {
        // What is stored from before this press belongs to a press that was
        // abandoned (or already handed out); it must not open the new one.
        m_floor = m_emitted = m_gateStart = m_written;
    } else {
        const qint64 back = qint64(std::max(pressAgoMs, 0)) * 32;
        m_floor = std::max<qint64>(m_written - back, 0);
        // Reaching back stops at what was already handed out, so no byte is delivered twice.
        m_emitted = std::max(m_emitted, m_floor);
        m_gateStart = m_emitted;
    }
    m_capturing = true;
    m_sealed = false;
}

void AudioRing::write(const char *bytes, qsizetype count)
{
    std::lock_guard lock(m_lock);
    if (!m_capturing || count <= 0)
        return;
    if (count > m_capacity) {
        const qsizetype skip = count - m_capacity;
        // Bytes too old to fit are not stored but still counted, so positions keep matching the
        // incoming audio.
        m_written += skip;
        bytes += skip;
        count = m_capacity;
    }
    const int at = int(m_written % m_capacity);
    const int first = int(std::min<qsizetype>(count, m_capacity - at));
    std::memcpy(m_storage.get() + at, bytes, size_t(first));
    if (first < count)
        std::memcpy(m_storage.get(), bytes + first, size_t(count - first));
    m_written += count;
}

void AudioRing::clampEmittedLocked()
{
    // Audio overwritten before it was handed out is skipped.
    if (m_written - m_emitted > m_capacity)
        m_emitted = m_written - m_capacity;
    if (m_emitted < m_floor)
        m_emitted = m_floor;
}

void AudioRing::drain(int chunkBytes, const Deliver &deliver)
{
    std::lock_guard lock(m_lock);
    if (m_sealed || chunkBytes <= 0)
        return;
    clampEmittedLocked();
    while (m_written - m_emitted >= chunkBytes) {
        deliver(copy(m_emitted, chunkBytes));
        m_emitted += chunkBytes;
    }
}

QList<QByteArray> AudioRing::gateChunksLocked(int preRollBytes, int chunkBytes)
{
    m_sealed = false;
    // The latest of three limits wins: with 10000 written, a pre-roll of 3200 and 8000 emitted,
    // the gate starts at 8000. Chunks of 640 then end at 9920, and the last 80 bytes wait for
    // drain() or seal().
    m_gateStart = std::max(m_written - std::min<qint64>(m_capacity, preRollBytes), std::max(m_emitted, m_floor));
    QList<QByteArray> chunks;
    qint64 at = m_gateStart;
    if (chunkBytes > 0)
        for (; m_written - at >= chunkBytes; at += chunkBytes)
            chunks.append(copy(at, chunkBytes));
    m_emitted = at;
    return chunks;
}

QList<QByteArray> AudioRing::replayChunksLocked(int chunkBytes)
{
    QList<QByteArray> chunks;
    if (chunkBytes <= 0)
        return chunks;
    const qint64 oldest = std::max(m_written - m_capacity, m_gateStart);
    // Rounds up to the next chunk boundary counted from the gate, skipping a partly overwritten
    // chunk: gate 1000, oldest 1500 and chunks of 320 give k = 2, so replay starts at 1640.
    const qint64 k = (oldest - m_gateStart + chunkBytes - 1) / chunkBytes;
    for (qint64 at = m_gateStart + k * chunkBytes; at + chunkBytes <= m_emitted; at += chunkBytes)
        chunks.append(copy(at, chunkBytes));
    return chunks;
}

int AudioRing::seal(int chunkBytes, const Deliver &deliver)
{
    std::lock_guard lock(m_lock);
    if (m_sealed || chunkBytes <= 0)
        return 0;
    m_capturing = false;
    m_sealed = true;
    clampEmittedLocked();
    int count = 0;
    for (; m_written - m_emitted >= chunkBytes; m_emitted += chunkBytes, ++count)
        deliver(copy(m_emitted, chunkBytes));
    if (const qint64 left = m_written - m_emitted; left > 0) {
        QByteArray last = copy(m_emitted, int(left));
        last.append(QByteArray(chunkBytes - int(left), '\0'));
        deliver(last);
        m_emitted = m_written;
        ++count;
    }
    return count;
}

void AudioRing::stopCapturing()
{
    std::lock_guard lock(m_lock);
    m_capturing = false;
}

bool AudioRing::capturing() const
{
    std::lock_guard lock(m_lock);
    return m_capturing;
}

AudioRing::Positions AudioRing::positions() const
{
    std::lock_guard lock(m_lock);
    return {m_written, m_emitted, m_floor, m_gateStart, m_capturing, m_sealed};
}

} // namespace Velto
