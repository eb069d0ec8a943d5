#pragma once

#include "Features/Dictation/Records/DictationSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

namespace Velto {

/// A made-up dictation history for demonstrations, spread over the days
/// before `now`: today's rows lie minutes before now, earlier rows minutes
/// after the start of their day, in now's time zone.
class DictationSamples {
public:
    static QList<DictationSession> sessions(const QDateTime &now);
    /// Runs of non-whitespace characters.
    static qint64 wordCount(const QString &text);
};

} // namespace Velto
