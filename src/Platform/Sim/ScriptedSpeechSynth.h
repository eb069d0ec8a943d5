#pragma once

#include "Platform/Speech/SpeechSynth.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// Speech that a test scripts: each sentence gives the PCM set for it (by
/// default 100 ms of a constant non-zero sample per word), or nothing when
/// it is in `failing`. Answers at once.
class ScriptedSpeechSynth final : public SpeechSynth {
public:
    QHash<QString, QByteArray> pcm;
    QStringList failing;
    /// Every (sentence, voice) asked, in order.
    QList<std::pair<QString, QString>> asked;

    QCoro::Task<std::optional<QByteArray>> speak(QString sentence, QString voice) override
    {
        asked.append({sentence, voice});
        if (failing.contains(sentence))
            co_return std::nullopt;
        if (pcm.contains(sentence))
            co_return pcm.value(sentence);
        const qsizetype words = sentence.split(u' ', Qt::SkipEmptyParts).size();
        co_return QByteArray(words * 3200, '\x11');
    }
};

} // namespace Velto::Platform::Sim
