#pragma once

#include "Features/Dictation/Records/DictationSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QTimeZone>

namespace Velto {

/// A made-up dictation history for demonstrations (VELTO_SAMPLE_HISTORY=1),
/// six typed dictations spread over the days before `now`: today's rows lie
/// minutes before now but never before today began, earlier rows minutes
/// after the start of their day, days taken in `zone`.
class DictationSamples {
public:
    static QList<DictationSession> sessions(const QDateTime &now, const QTimeZone &zone);
    /// Runs of non-whitespace characters.
    static qint64 wordCount(const QString &text);
};

} // namespace Velto
