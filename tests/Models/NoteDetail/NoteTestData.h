#pragma once

#include "Models/NoteDetail.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace Velto::Testing {

/// An object from JSON text written in a test (single quotes stand for
/// double quotes, to keep the tables readable).
inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

/// The answer body of a note with `extra` keys beside the required ones.
inline QByteArray answerWith(const QJsonObject &extra, const QJsonObject &outer = {})
{
    QJsonObject note{{QStringLiteral("id"), QStringLiteral("n1")}, {QStringLiteral("status"), QStringLiteral("ready")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        note.insert(it.key(), it.value());
    QJsonObject answer = outer;
    answer.insert(QStringLiteral("note"), note);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

inline NoteDetail noteWith(const char *extraJson)
{
    return NoteDetailResponse::decode(answerWith(object(extraJson))).note;
}

} // namespace Velto::Testing
