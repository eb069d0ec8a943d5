#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace Velto {

/// One past dictation as the service lists it (GET /v1/dictation/sessions).
/// `app` and `text` are optional on the wire; absent or null reads as "".
struct DictationSession {
    QString id;
    qint64 startedAt = 0; ///< milliseconds since 1970
    QString kind;         ///< "inserted" ...
    QString app;
    qint64 words = 0;
    QString text;
    bool operator==(const DictationSession &) const = default;

    /// id, startedAt, kind and words required; app and text optional.
    static DictationSession fromJson(const QJsonObject &object);
};

} // namespace Velto
