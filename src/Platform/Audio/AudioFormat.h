#pragma once

namespace Velto::Platform {

/// How one sample is stored in a capture buffer.
enum class SampleType { Int16, Float32 };

/// The format of the audio a capture engine delivers: interleaved samples.
struct AudioFormat {
    double sampleRate = 0;
    int channels = 0;
    SampleType type = SampleType::Int16;

    bool operator==(const AudioFormat &) const = default;
};

/// One buffer handed to a capture tap. `data` holds `frames` × channels
/// interleaved samples of `format.type`; it is only valid during the call.
struct AudioBuffer {
    const void *data = nullptr;
    int frames = 0;
    AudioFormat format;
};

} // namespace Velto::Platform
