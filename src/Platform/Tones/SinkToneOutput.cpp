/*
 * Plays tones through a QAudioSink that pulls its audio from a QIODevice. The source answers each
 * read in full, first with what is left of the tone and then with zeros, so the sink stays active
 * between tones. play() swaps the samples in that source and leaves the sink alone. Source and
 * sink are created together in start() and released together in stop().
 */
#include "Platform/Tones/SinkToneOutput.h"

#include <QtCore/QIODevice>
#include <QtCore/QMutex>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>
#include <cstring>

namespace Velto::Platform {

/// The sink's endless input: the current tone, then silence. The sink may
/// read from its own thread, so the samples sit under a lock.
class ToneSource final : public QIODevice {
public:
    // Opened at once, because QIODevice refuses reads while it is closed.
    ToneSource() { open(QIODevice::ReadOnly); }

    void replace(const std::vector<float> &samples)
    {
        QMutexLocker lock(&m_lock);
        m_samples = samples;
        m_next = 0;
    }
    bool playing() const
    {
        QMutexLocker lock(&m_lock);
        return m_next < m_samples.size();
    }

    bool isSequential() const override { return true; }
    // A fixed amount instead of the rest of the tone, since there is silence to give when the tone
    // is over.
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Whole samples only; odd bytes at the end of the request are left out of the count
        // returned.
        const qint64 wanted = maxSize / qint64(sizeof(float));
        QMutexLocker lock(&m_lock);
        const qint64 left = qint64(m_samples.size() - m_next);
        const qint64 n = std::min(wanted, left);
        // Also skips the copy for an empty vector, whose data pointer may be null.
        if (n > 0) {
            std::memcpy(data, m_samples.data() + m_next, size_t(n) * sizeof(float));
            m_next += size_t(n);
        }
        // With 400 bytes asked for and 30 samples left, 120 bytes are tone, 280 are zeros, and 400
        // are reported.
        std::memset(data + n * qint64(sizeof(float)), 0, size_t(wanted - n) * sizeof(float));
        return wanted * qint64(sizeof(float));
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    mutable QMutex m_lock;
    std::vector<float> m_samples;
    size_t m_next = 0;
};

SinkToneOutput::SinkToneOutput(QObject *parent) : QObject(parent) {}

SinkToneOutput::~SinkToneOutput() { stop(); }

bool SinkToneOutput::start()
{
    if (isRunning())
        return true;
    // A sink that stopped on an error may still exist, so it is released before a new one is made.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return false;
    m_source = std::make_unique<ToneSource>();
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setVolume(volume);
    // A short buffer keeps a new tone close behind the key that asked for it.
    m_sink->setBufferSize(sampleRate / 20 * int(sizeof(float)));
    // The sink does not own the source, which therefore has to outlive it.
    m_sink->start(m_source.get());
    if (m_sink->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

bool SinkToneOutput::isRunning() const
{
    return m_sink && m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
}

// Before a successful start() there is no source, and the tone is dropped, not kept for later.
void SinkToneOutput::play(const std::vector<float> &samples)
{
    if (m_source)
        m_source->replace(samples);
}

bool SinkToneOutput::isPlaying() const { return m_source && m_source->playing(); }

void SinkToneOutput::stop()
{
    if (m_sink)
        m_sink->stop();
    // The sink goes first, because it reads from the source by plain pointer.
    m_sink.reset();
    m_source.reset();
}

} // namespace Velto::Platform
