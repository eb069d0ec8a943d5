#pragma once

// What a scripted dictation says: loud audio the level meter and the draft
// take for speech, and the draft recogniser's script of the words. Shared by
// the session tests and the benches (no test framework here).

#include "Platform/Sim/ScriptedSpeech.h"

#include <QtCore/QString>

#include <tuple>
#include <vector>

namespace Velto::Testing {

/// A square wave at full swing: samples the level meter and the draft
/// count as speech.
inline std::vector<qint16> loud(int count)
{
    std::vector<qint16> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[size_t(i)] = qint16(i % 2 ? 20000 : -20000);
    return s;
}

/// Scripts `d` to hear `words`: all of them as the first partial, and at the
/// end each word timed 300 ms after the one before.
inline void scriptWords(Platform::Sim::ScriptedDecoder &d, const QString &words)
{
    Platform::SpeechResult partial;
    partial.text = words;
    d.script = {{1, partial}};
    QList<std::tuple<QString, qint64, qint64>> timed;
    qint64 at = 0;
    for (const QString &w : words.split(u' ')) {
        timed.append({w, at, at + 300});
        at += 300;
    }
    d.atEnd = {Platform::Sim::stretchResult(timed)};
}

} // namespace Velto::Testing
