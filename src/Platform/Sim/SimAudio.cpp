/*
 * Feeds test audio to whatever tap is installed, synchronously on the pushing thread and whether
 * or not the engine runs. One mutex guards the tap, and start() either finishes at once or waits
 * for finishStart(). The backend keeps only a guarded pointer to the engine it hands over.
 */
#include "Platform/Sim/SimAudio.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

namespace Velto::Platform::Sim {

void SimCaptureEngine::installTap(int frames, Tap tap)
{
    std::lock_guard guard(m_tapLock);
    m_tapFrames = frames;
    m_tap = std::move(tap);
}

void SimCaptureEngine::removeTap()
{
    std::lock_guard guard(m_tapLock);
    m_tap = nullptr;
}

bool SimCaptureEngine::hasTap() const
{
    std::lock_guard guard(m_tapLock);
    return bool(m_tap);
}

QCoro::Task<> SimCaptureEngine::start()
{
    if (m_script.slowStart) {
        QPointer<SimCaptureEngine> self(this);
        // A finishStart() sent before this wait begins is lost.
        co_await qCoro(this, &SimCaptureEngine::startFinished);
        if (!self)
            co_return;
    }
    if (m_script.startError)
        throw CaptureError(m_script.startError->toStdString());
    m_running = true;
    co_return;
}

void SimCaptureEngine::push(const AudioBuffer &buffer)
{
    // Held during the call, so removeTap() returns only after a running tap is done; the tap
    // itself must not install or remove taps.
    std::lock_guard guard(m_tapLock);
    if (m_tap)
        m_tap(buffer);
}

void SimCaptureEngine::pushSamples(const std::vector<qint16> &samples)
{
    // At least 1, to avoid dividing by zero; 320 samples in 2 channels make 160 frames.
    const int channels = std::max(m_script.output.channels, 1);
    push(AudioBuffer{samples.data(), int(samples.size()) / channels, m_script.output});
}

void SimCaptureEngine::pushFloats(const std::vector<float> &samples)
{
    const int channels = std::max(m_script.output.channels, 1);
    AudioFormat f = m_script.output;
    f.type = SampleType::Float32;
    push(AudioBuffer{samples.data(), int(samples.size()) / channels, f});
}

std::unique_ptr<CaptureEngine> SimCaptureBackend::freshEngine()
{
    auto engine = std::make_unique<SimCaptureEngine>(script);
    m_engine = engine.get();
    ++m_made;
    return engine;
}

} // namespace Velto::Platform::Sim

#include "moc_SimAudio.cpp"
