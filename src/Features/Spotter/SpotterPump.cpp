/*
 * Both push methods hand a float vector to one serial queue, where convert() feeds it to that
 * side's converter and on into its stream. finish() travels through the same queue, which is what
 * places the end of the streams after the samples pushed before it.
 */
#include "Features/Spotter/SpotterPump.h"

namespace Velto {

SpotterPump::SpotterPump(Out me, Out them)
    : m_me{std::move(me), nullptr, 0}, m_them{std::move(them), nullptr, 0}, m_queue("velto.spotter.audio")
{
}

SpotterPump::~SpotterPump()
{
    // Dropping the queue would drop its work, a finish() among it.
    m_queue.sync([] {});
}

void SpotterPump::pushMic(const Platform::AudioBuffer &buffer)
{
    const Platform::AudioFormat &f = buffer.format;
    if (buffer.frames <= 0 || !buffer.data || f.channels <= 0)
        return;
    std::vector<float> samples(static_cast<size_t>(buffer.frames));
    // Channels are interleaved, so with two of them the samples taken are 0, 2, 4 and so on.
    const size_t stride = size_t(f.channels);
    if (f.type == Platform::SampleType::Float32) {
        const auto *in = static_cast<const float *>(buffer.data);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = in[i * stride];
    } else {
        const auto *in = static_cast<const qint16 *>(buffer.data);
        // Scales to -1 up to just under 1: 16384 becomes 0.5.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(in[i * stride]) / 32768.0f;
    }
    m_queue.async([this, samples = std::move(samples), rate = f.sampleRate] { convert(m_me, samples, rate); });
}

void SpotterPump::pushThem(std::vector<float> samples, double rate)
{
    m_queue.async([this, samples = std::move(samples), rate] { convert(m_them, samples, rate); });
}

void SpotterPump::finish()
{
    m_queue.async([this] {
        for (Side *side : {&m_me, &m_them})
            if (side->out)
                side->out->finish();
    });
}

void SpotterPump::convert(Side &side, const std::vector<float> &samples, double rate)
{
    if (!side.feed || side.rate != rate) {
        side.feed = std::make_unique<Feed16k>(rate, side.out);
        if (!side.feed->converts())
            side.feed.reset(); // no converter for this rate: the next samples try again
        // Recorded even when no converter was made; the empty feed alone causes the retry.
        side.rate = rate;
    }
    if (side.feed)
        side.feed->push(samples.data(), int(samples.size()));
}

} // namespace Velto
