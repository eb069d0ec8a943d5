#pragma once

// A microphone on scripted hardware and a fake clock, with the dictation log
// in a temporary folder.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Mic/DictationMic.h"
#include "Platform/Sim/SimAudio.h"
#include "Platform/Sim/FakeClock.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <vector>

namespace Velto::Testing {

/// 16-bit samples counting up from `first` (mod 32,768), so any run of
/// frames shows where it came from.
inline std::vector<qint16> counting(int first, int count)
{
    std::vector<qint16> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[size_t(i)] = qint16((first + i) & 0x7fff);
    return s;
}

template <typename T>
QList<T> takeAll(Stream<T> &s)
{
    QList<T> out;
    while (auto v = s.tryNext())
        out.append(*v);
    return out;
}

inline QCoro::Task<> openInto(DictationMic &mic, std::optional<Stream<QByteArray>> &out)
{
    out = co_await mic.open();
}

class MicFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mic =
            std::make_unique<DictationMic>(DictationMic::Hardware{&capture, &reader, &permission, &sleepWatch, &clock},
                                           log);
    }

    Platform::Sim::SimCaptureEngine *engine() const { return capture.engine(); }

    /// Pushes `count` counting samples to the engine's tap, 1,024 at most a buffer.
    void push(int count)
    {
        for (int done = 0; done < count;) {
            const int n = std::min(1024, count - done);
            engine()->pushSamples(counting(pushed + done, n));
            done += n;
        }
        pushed += count;
    }

    /// Log lines written so far, without their stamps.
    QStringList logLines()
    {
        log.flush();
        QFile f(log.file());
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.size() > 24)
                    out << QString::fromUtf8(line.mid(24));
        return out;
    }

    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    DictationLog log{DictationFiles(Platform::Paths::under(dir.path())).log()};
    Platform::Sim::SimCaptureBackend capture;
    Platform::Sim::SimInputReader reader;
    Platform::Sim::SimMicPermission permission;
    Platform::Sim::SimSleepWatch sleepWatch;
    Platform::Sim::FakeClock clock;
    std::unique_ptr<DictationMic> mic;
    int pushed = 0;
};

} // namespace Velto::Testing
