/*
 * Resamples mono float audio to float or 16-bit samples through a table of FFmpeg functions.
 * make() returns an object only once the resampler is initialised, so convert() and the destructor
 * use both pointers unchecked.
 */
#include "Platform/Audio/AudioConverter.h"

#include "Platform/Audio/FfmpegLibraries.h"

#include <QtCore/QDebug>

extern "C" {
#include <libavutil/opt.h>
}

namespace Velto::Platform {

std::unique_ptr<AudioConverter> AudioConverter::make(double inRate, double outRate, Output output)
{
    // Written as negations so that NaN is refused too; the upper limit keeps the casts to int in
    // range.
    if (!(inRate >= 1) || !(outRate >= 1) || inRate > 1e6 || outRate > 1e6)
        return nullptr;
    std::string why;
    const FfmpegApi *ff = ffmpegApi(&why);
    if (!ff) {
        qWarning().noquote() << "audio can't be resampled:" << QString::fromStdString(why);
        return nullptr;
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext *swr = nullptr;
    const AVSampleFormat outFormat = output == Output::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    if (ff->swr_alloc_set_opts2(&swr, &mono, outFormat, int(outRate), &mono, AV_SAMPLE_FMT_FLT, int(inRate), 0, nullptr)
            < 0
        || ff->swr_init(swr) < 0) {
        ff->swr_free(&swr);
        return nullptr;
    }
    std::unique_ptr<AudioConverter> c(new AudioConverter);
    c->m_swr = swr;
    c->m_ff = ff;
    return c;
}

AudioConverter::~AudioConverter()
{
    m_ff->swr_free(&m_swr);
}

int AudioConverter::convert(const float *in, int count, void *out, int capacity)
{
    const auto *input = reinterpret_cast<const uint8_t *>(in);
    auto *output = static_cast<uint8_t *>(out);
    // Counts are samples, not bytes. Output beyond the capacity stays buffered in the resampler
    // for later calls, so n can differ from count times the rate ratio.
    const int n = m_ff->swr_convert(m_swr, &output, capacity, &input, count);
    return n < 0 ? -1 : n;
}

} // namespace Velto::Platform
