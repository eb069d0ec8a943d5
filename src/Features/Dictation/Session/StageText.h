#pragma once

// Small texts and helpers the session's stages share: their log lines, the
// kinds and sources their traces record. Functions rather than literals
// because QStringLiteral inside coroutine bodies does not mix with GCC 12.

#include "Features/Dictation/Foundation/DictationTypes.h"
#include "Platform/Accessibility/Accessibility.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace Velto::StageText {

namespace Roles = Platform::Accessibility::Roles;

/// One line of the dictation log about a session.
inline QString sessionLine(const QString &clientKey, const QString &rest)
{
    return QStringLiteral("session ") + clientKey + u' ' + rest;
}

inline bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

/// A yes or no as the log lines write it.
inline QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString kindInserted()
{
    return QStringLiteral("inserted");
}
inline QString kindDraft()
{
    return QStringLiteral("draft");
}
inline QString kindFailed()
{
    return QStringLiteral("failed");
}
inline QString localSource()
{
    return QStringLiteral("local");
}
inline QString correctionFor(NotTypedReason reason)
{
    switch (reason) {
    case NotTypedReason::needsPermission: return QStringLiteral("no_permission");
    case NotTypedReason::moved: return QStringLiteral("moved");
    case NotTypedReason::partly: return QStringLiteral("partly");
    case NotTypedReason::refused: break;
    }
    return QStringLiteral("no_field");
}

/// The role of a password field, where nothing is read or compared.
inline QString secureRole()
{
    return QString(Roles::passwordText);
}

/// The value of a future that may end without one (its producer was
/// dropped or cancelled): reading a missing result is undefined.
template <typename T>
QCoro::Task<std::optional<T>> valueOf(QFuture<std::optional<T>> future)
{
    co_await qCoro(QFuture<void>(future)).waitForFinished();
    if (future.isValid() && future.resultCount() > 0)
        co_return future.result();
    co_return std::nullopt;
}

} // namespace Velto::StageText
