/*
 * Captures system audio through a backend stream and hands it to a sink as mono float blocks.
 * start opens the stream and turns on a shared running flag only once the layout is known; the
 * stream's callback tests that flag, mixes the block and calls the sink. stop turns the flag off
 * before it stops the stream, so blocks that arrive later are dropped. A process-wide flag tells
 * whether a tap is in use. The rest tests for other programs' sound and reads the stored grant.
 */
#include "Features/Capture/SystemTap.h"

#include "Features/Capture/Flag.h"
#include "Platform/Audio/MeetingSensors.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

#include <cstring>

#include <unistd.h>

namespace Velto {

namespace {

// Shared by every tap: a flag, not a count, so stopping any tap clears it.
Flag &inUseFlag()
{
    static Flag flag;
    return flag;
}

SystemTapError::Kind kindOf(Platform::SystemAudioFailure::Stage stage)
{
    using Stage = Platform::SystemAudioFailure::Stage;
    using Kind = SystemTapError::Kind;
    switch (stage) {
    case Stage::capture: return Kind::tapCreationFailed;
    case Stage::device: return Kind::aggregateCreationFailed;
    case Stage::format: return Kind::formatUnavailable;
    case Stage::start: break;
    }
    return Kind::ioProcFailed;
}

} // namespace

// text() reads kind and status, so both must be initialised before m_what.
SystemTapError::SystemTapError(Kind kind, int status) : kind(kind), status(status), m_what(text().toStdString()) {}

QString SystemTapError::text() const
{
    const QString n = QString::number(qint32(status));
    switch (kind) {
    case Kind::tapCreationFailed: return QStringLiteral("The system audio tap could not be made (%1).").arg(n);
    case Kind::aggregateCreationFailed: return QStringLiteral("The system audio device could not be made (%1).").arg(n);
    case Kind::formatUnavailable: return QStringLiteral("The system audio format could not be read (%1).").arg(n);
    case Kind::ioProcFailed: break;
    }
    return QStringLiteral("System audio could not start (%1).").arg(n);
}

SystemTap::SystemTap(Platform::SystemAudioBackend &backend) : m_backend(backend) {}

SystemTap::~SystemTap()
{
    stop();
}

// Does nothing when already running, and the new sink is then ignored. On a backend failure the
// stream and the in-use flag are cleared before SystemTapError is thrown, so start can be called
// again.
void SystemTap::start(Sink sink)
{
    {
        std::lock_guard g(m_running->lock);
        if (m_running->on)
            return;
    }
    inUseFlag().set(true);
    // No stale devices to sweep first: nothing this tap makes outlives the
    // process on this system.
    m_stream = m_backend.freshStream();
    m_started = true;
    Platform::SystemAudioLayout layout;
    try {
        // Blocks that arrive before `running` is set fail the test and are dropped.
        auto layoutBox = std::make_shared<Platform::SystemAudioLayout>();
        // The callback holds the running state weakly and the layout by shared pointer, never the
        // tap itself, so a late block does not touch a destroyed tap.
        layout = m_stream->start([running = std::weak_ptr<Running>(m_running), layoutBox,
                                  sink = std::move(sink)](const std::vector<Platform::SystemAudioBuffer> &buffers) {
            auto r = running.lock();
            if (!r)
                return;
            {
                std::lock_guard g(r->lock);
                if (!r->on)
                    return;
            }
            if (buffers.empty())
                return;
            auto mono = mixToMono(buffers, *layoutBox);
            if (!mono || mono->empty())
                return;
            sink(std::move(*mono), layoutBox->sampleRate);
        });
        // A rate that is zero, negative or NaN is thrown into the handler below, so it gets the
        // same cleanup and reaches the caller as formatUnavailable with status 0.
        if (!(layout.sampleRate > 0)) {
            m_stream->stop();
            throw Platform::SystemAudioFailure(Platform::SystemAudioFailure::Stage::format, 0, "no rate");
        }
        // Written before `running` turns on, read only after.
        *layoutBox = layout;
    } catch (const Platform::SystemAudioFailure &e) {
        m_stream.reset();
        inUseFlag().set(false);
        throw SystemTapError(kindOf(e.stage), e.status);
    }
    m_sampleRate = layout.sampleRate;
    // Turning the flag on under the lock also publishes the layout: a callback that sees it on
    // under the same lock sees the finished layout.
    std::lock_guard g(m_running->lock);
    m_running->on = true;
}

void SystemTap::stop()
{
    bool was = false;
    {
        std::lock_guard g(m_running->lock);
        was = m_running->on;
        m_running->on = false;
    }
    // A tap that is not started must leave the in-use flag alone, as another tap may have set it;
    // the destructor comes through here as well.
    if (!was && !m_stream)
        return;
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
    inUseFlag().set(false);
}

double SystemTap::sampleRate() const
{
    return m_sampleRate;
}

bool SystemTap::inUse()
{
    return inUseFlag().on();
}

// Runs a tap with an empty sink for 1.5 seconds and discards what it hears. It returns at once
// while a tap is in use, since stopping this one would clear the shared flag. Both references must
// outlive the task.
QCoro::Task<> SystemTap::ask(Platform::SystemAudioBackend &backend, Platform::Clock &clock)
{
    if (inUse())
        co_return;
    auto tap = std::make_shared<SystemTap>(backend);
    // Started on a pool thread so that a slow backend start does not hold up the caller.
    QFuture<bool> starting = QtConcurrent::run([tap] {
        try {
            tap->start([](std::vector<float>, double) {});
            return true;
        } catch (const SystemTapError &) {
            tap->stop();
            return false;
        }
    });
    const bool started = co_await starting;
    if (!started)
        co_return;
    try {
        co_await clock.sleep(std::chrono::milliseconds(1500));
    } catch (...) {
        // An interrupted wait counts as over.
    }
    tap->stop();
}

bool SystemTap::othersPlaying(Platform::MeetingSensors &sensors)
{
    const qint32 self = qint32(getpid());
    // This process is left out, so the app's own sound does not count.
    for (const auto &p : sensors.audioProcesses())
        if (p.output && p.pid != self)
            return true;
    return false;
}

// Averages every channel of every buffer into one. Two mono buffers holding 0.5 and 0.1 at the
// same frame give (0.5 + 0.1) / 2 = 0.3. Only 32-bit float and 16-bit integer PCM are read; other
// formats, and input without one whole frame, give nullopt.
std::optional<std::vector<float>> mixToMono(const std::vector<Platform::SystemAudioBuffer> &buffers,
                                            const Platform::SystemAudioLayout &layout)
{
    if (!layout.linearPcm)
        return std::nullopt;
    const int declared = layout.channelsPerFrame < 2 ? 1 : layout.channelsPerFrame;
    const bool isFloat32 = layout.isFloat && layout.bitsPerChannel == 32;
    const bool isInt16 = !layout.isFloat && layout.bitsPerChannel == 16;
    if (!isFloat32 && !isInt16)
        return std::nullopt;

    std::vector<float> out;
    int total = 0;
    std::vector<float> samples;
    for (const auto &b : buffers) {
        // Interleaved data has at least the declared number of channels in each frame, while in
        // non-interleaved data a buffer counts just its own, at least one.
        const int c = layout.nonInterleaved ? std::max<int>(int(b.channels), 1)
                                            : std::max<int>(int(b.channels), declared);
        samples.clear();
        if (isFloat32) {
            samples.resize(size_t(b.data.size()) / 4);
            std::memcpy(samples.data(), b.data.constData(), samples.size() * 4);
        } else {
            const qsizetype n = b.data.size() / 2;
            samples.resize(size_t(n));
            const auto *s = reinterpret_cast<const qint16 *>(b.data.constData());
            for (qsizetype i = 0; i < n; ++i) {
                qint16 v;
                // Copied bytewise because the byte array's data is not assumed to be aligned for
                // 16-bit reads.
                std::memcpy(&v, s + i, 2);
                samples[size_t(i)] = float(v) * (1.0f / 32768.0f);
            }
        }
        if (int(samples.size()) < c)
            continue;
        // With two channels, 8192 bytes of float are 2048 samples, so 1024 frames.
        const size_t frames = samples.size() / size_t(c);
        // The first usable buffer sets the length of the result; frames beyond it in later buffers
        // are ignored.
        if (out.empty())
            out.assign(frames, 0.0f);
        const size_t m = std::min(frames, out.size());
        for (size_t j = 0; j < m; ++j)
            for (int k = 0; k < c; ++k)
                out[j] += samples[j * size_t(c) + size_t(k)];
        total += c;
    }
    if (total == 0 || out.empty())
        return std::nullopt;
    const float scale = 1.0f / float(total);
    for (float &v : out)
        v *= scale;
    return out;
}

// These words are what currentSystemAudioGrant compares with the stored setting, so changing one
// makes values saved earlier read as unasked.
QString rawValue(SystemAudioGrant grant)
{
    switch (grant) {
    case SystemAudioGrant::unasked: return QStringLiteral("unasked");
    case SystemAudioGrant::asked: return QStringLiteral("asked");
    case SystemAudioGrant::allowed: return QStringLiteral("allowed");
    case SystemAudioGrant::denied: break;
    }
    return QStringLiteral("denied");
}

SystemAudioGrant currentSystemAudioGrant(const Platform::UserDefaults &defaults)
{
    const auto stored = defaults.stringValue(QStringLiteral("systemAudioGrant"));
    for (auto g :
         {SystemAudioGrant::unasked, SystemAudioGrant::asked, SystemAudioGrant::allowed, SystemAudioGrant::denied})
        if (stored && *stored == rawValue(g))
            return g;
    // A missing or unknown value counts as never asked.
    return SystemAudioGrant::unasked;
}

} // namespace Velto
