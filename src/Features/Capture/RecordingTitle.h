#pragma once

#include "Models/NoteSummary.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The title the user gave a recording: trimmed; none when that is empty
/// or the "Recording" every recording starts with.
inline std::optional<QString> givenRecordingTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("Recording"))
        return std::nullopt;
    return trimmed;
}

/// The name a recording is shown by before its note exists: its given
/// title, else the name its note will have.
inline QString shownRecordingTitle(const QString &title)
{
    return givenRecordingTitle(title).value_or(untitledRecording());
}

} // namespace Velto
