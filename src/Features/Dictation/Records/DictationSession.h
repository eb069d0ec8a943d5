#pragma once

#include <QtCore/QString>

namespace Velto {

/// One dictation as the history lists it.
struct DictationSession {
    QString id;
    qint64 startedAt = 0; ///< milliseconds since 1970
    QString kind;         ///< "inserted" ...
    QString app;
    qint64 words = 0;
    QString text;
    bool operator==(const DictationSession &) const = default;
};

} // namespace Velto
