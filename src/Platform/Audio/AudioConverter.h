#pragma once

#include <memory>

struct SwrContext;

namespace Velto::Platform {

struct FfmpegApi;

/// A sample-rate converter of mono 32-bit float audio, to float or to
/// 16-bit integers. It keeps its filter state from call to call, so blocks
/// converted one after another join without a seam.
class AudioConverter {
public:
    enum class Output { float32, int16 };

    /// None when the rates cannot be converted (or FFmpeg's resampler
    /// can't be opened: a warning says why).
    static std::unique_ptr<AudioConverter> make(double inRate, double outRate, Output output);
    ~AudioConverter();

    /// Converts `count` samples into `out` (room for `capacity` samples of
    /// the output type); the samples produced, or -1 on an error.
    int convert(const float *in, int count, void *out, int capacity);

private:
    AudioConverter() = default;
    ::SwrContext *m_swr = nullptr;
    const FfmpegApi *m_ff = nullptr;
};

} // namespace Velto::Platform
