#pragma once

// Reading what another program sent over D-Bus. QtDBus hands a container it
// did not decode itself over as a QDBusArgument, and streaming one out of it
// trusts its type: a struct read from an array of integers makes libdbus
// recurse into a value that is no container and crash. So every received
// value is read here, and only when its D-Bus type is exactly the one
// expected; anything else is no answer.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVariant>

#include <optional>

namespace Velto::Platform::DBus {

/// The undecoded container in `value`, when its D-Bus type is exactly
/// `signature`: streaming out of it what that type holds is then safe.
std::optional<QDBusArgument> container(const QVariant &value, const char *signature);

/// `value` as T, when its D-Bus type is exactly T's (T is a type QtDBus
/// knows: built in, or registered with qDBusRegisterMetaType first).
template <class T>
std::optional<T> read(const QVariant &value)
{
    const char *signature = QDBusMetaType::typeToSignature(QMetaType::fromType<T>());
    if (!signature)
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = container(value, signature);
        if (!arg)
            return std::nullopt;
        T out{};
        *arg >> out;
        return out;
    }
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

/// Argument `index` of a received message as T; none when it is missing or
/// of another type.
template <class T>
std::optional<T> argument(const QDBusMessage &message, int index)
{
    const QVariantList arguments = message.arguments();
    if (index < 0 || index >= arguments.size())
        return std::nullopt;
    return read<T>(arguments.at(index));
}

/// The first argument of a method call's answer as T; none for an error, a
/// missing answer or one of another type.
template <class T>
std::optional<T> reply(const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return argument<T>(answer, 0);
}

/// The first argument of an answer whose type is a variant ("v", as
/// org.freedesktop.DBus.Properties.Get answers), its content read as T.
template <class T>
std::optional<T> variantReply(const QDBusMessage &answer)
{
    const auto v = reply<QDBusVariant>(answer);
    return v ? read<T>(v->variant()) : std::nullopt;
}

/// What a desktop portal's Request answers in its Response signal (ua{sv}).
struct PortalResponse {
    uint response = 2; ///< 0 done, 1 cancelled by the user, 2 ended otherwise
    QVariantMap results;
};
/// The answer in a Response signal; none when it has any other shape.
std::optional<PortalResponse> portalResponse(const QDBusMessage &signal);

/// A string another program sent, kept only when it is at most `limit`
/// UTF-16 units long; longer ones are no answer (a token or a path cut
/// short would be another one).
std::optional<QString> boundedString(const QVariant &value, qsizetype limit);

/// Text another program sent for showing to the user: its runs of white
/// space and control characters one space, at most `limit` characters
/// (code points), cut with an ellipsis.
QString shownText(const QString &text, qsizetype limit);

} // namespace Velto::Platform::DBus
