#pragma once

#include "Platform/Tones/ToneOutput.h"

#include <QtCore/QObject>

#include <memory>

class QAudioSink;

namespace Velto::Platform {

class ToneSource;

/// Tones through a QAudioSink on the default output, float 44.1 kHz mono
/// at volume 0.6. While started, the sink pulls from a source that gives
/// the current tone and then silence, so a new tone only swaps the source's
/// samples: nothing queued in front of it is played first.
class SinkToneOutput final : public QObject, public ToneOutput {
    Q_OBJECT
public:
    explicit SinkToneOutput(QObject *parent = nullptr);
    ~SinkToneOutput() override;

    bool start() override;
    bool isRunning() const override;
    void play(const std::vector<float> &samples) override;
    bool isPlaying() const override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<ToneSource> m_source;
};

} // namespace Velto::Platform
