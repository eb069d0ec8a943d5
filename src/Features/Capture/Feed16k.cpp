/*
 * Resamples pushed audio to 16 kHz and yields it in fixed-size chunks, carrying the remainder in
 * m_pending from one push to the next.
 */
#include "Features/Capture/Feed16k.h"

#include <vector>

namespace Velto {

Feed16k::Feed16k(double sourceRate, std::shared_ptr<StreamState<QByteArray>> continuation)
    : m_continuation(std::move(continuation)), m_sourceRate(sourceRate),
      m_converter(Platform::AudioConverter::make(sourceRate, 16000, Platform::AudioConverter::Output::int16))
{
}

void Feed16k::push(const float *samples, int count)
{
    if (!m_continuation || !m_converter || count <= 0)
        return;
    // 480 samples at 48000 Hz give 160 plus 32 spare, so 192 output slots.
    const int capacity = int(16000.0 * count / m_sourceRate) + 32;
    std::vector<qint16> out(static_cast<size_t>(capacity));
    const int n = m_converter->convert(samples, count, out.data(), capacity);
    if (n < 0)
        return;
    m_pending.append(reinterpret_cast<const char *>(out.data()), qsizetype(n) * 2);
    qsizetype at = 0;
    // With 7000 bytes pending, two chunks go out and 600 bytes stay.
    for (; m_pending.size() - at >= chunkBytes; at += chunkBytes)
        m_continuation->yield(m_pending.mid(at, chunkBytes));
    m_pending.remove(0, at);
}

void Feed16k::finish()
{
    m_pending.clear();
    if (m_continuation)
        m_continuation->finish();
}

} // namespace Velto
