#pragma once

#include <QtCore/QString>

#include <memory>
#include <stdexcept>

namespace Velto::Platform {

/// An audio file could not be made, opened, read or written.
struct AudioFileError : std::runtime_error {
    enum class Kind {
        /// There is no file, or it cannot be opened at all.
        missing,
        /// The file is there but holds no audio that can be read.
        unreadable,
        /// Reading or writing failed part way.
        failed,
    };
    AudioFileError(Kind kind, const std::string &what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

/// An AAC file in an MPEG-4 container being written, fed planar float.
/// Destroying it finishes and closes the file.
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;
    /// Writes `frames` frames, one plane of floats per channel. False when
    /// the file failed; it takes nothing more afterwards.
    virtual bool write(const float *const *planes, int frames) = 0;
};

/// An audio file being decoded to planar float.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;
    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    /// Reads up to `max` frames into `channels()` planes; 0 at the end.
    /// Throws AudioFileError (failed).
    virtual int read(float *const *planes, int max) = 0;
};

/// Makes and opens audio files.
class AudioFiles {
public:
    struct Spec {
        double sampleRate = 48000;
        int channels = 2;
        int bitRate = 128000;
        /// Written as fragments of at most half a second, each on disk as
        /// soon as it is cut, so a file never closed stays readable up to
        /// its last fragment. Otherwise one plain MPEG-4 file.
        bool fragmented = false;
    };

    virtual ~AudioFiles() = default;
    /// Throws AudioFileError.
    virtual std::unique_ptr<AudioFileWriter> create(const QString &path, const Spec &spec) = 0;
    /// Throws AudioFileError (missing or unreadable).
    virtual std::unique_ptr<AudioFileReader> open(const QString &path) = 0;
};

/// AAC (FFmpeg's encoder, AAC-LC) in MPEG-4 through libavformat.
class FfmpegAudioFiles final : public AudioFiles {
public:
    std::unique_ptr<AudioFileWriter> create(const QString &path, const Spec &spec) override;
    std::unique_ptr<AudioFileReader> open(const QString &path) override;
};

} // namespace Velto::Platform
