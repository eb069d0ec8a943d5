#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace Velto {

/// One past dictation as the service lists it (GET /v1/dictation/sessions).
/// `app` and `text` are optional on the wire; absent or null reads as "",
/// and the two flags say whether they were there (a history row names an
/// absent app "Unknown app" and counts the words of a text not kept).
struct DictationSession {
    QString id;
    qint64 startedAt = 0; ///< milliseconds since 1970
    QString kind;         ///< "inserted" ...
    QString app;
    qint64 words = 0;
    QString text;
    bool appKnown = true;
    bool textKept = true;
    bool operator==(const DictationSession &) const = default;

    /// id, startedAt, kind and words required; app and text optional.
    static DictationSession fromJson(const QJsonObject &object);
};

} // namespace Velto
