/*
 * Builds tables of D-Bus values that a fake peer can answer with when a reply's type should differ
 * from the expected one. Small struct templates and their stream operators give QtDBus something
 * to marshal as a D-Bus structure, and the metatype declarations let those structs travel inside a
 * QVariant. dbusShapes() registers the marshallers before it builds its values, so it has to run
 * before such a struct is sent. sessionHandleShapes() needs no registration of its own, as it uses
 * only types QtDBus already knows.
 */
#pragma once

// Values of many D-Bus types, for a fake peer that answers with a type other
// than the one asked for: arrays of basic types, of structs, of dictionaries
// and of arrays, structs, dictionaries, basic values and variants.

#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace Velto::Testing {

template <class A>
struct DBusOne {
    // The braces zero a basic type such as int, which would otherwise start out indeterminate.
    A first{};
};
template <class A, class B>
struct DBusPair {
    A first{};
    B second{};
};

// The begin and end calls make the value a D-Bus structure: a DBusS goes out as "(s)", where the
// bare field would be just "s".
template <class A>
QDBusArgument &operator<<(QDBusArgument &arg, const DBusOne<A> &s)
{
    arg.beginStructure();
    arg << s.first;
    arg.endStructure();
    return arg;
}
// Reads from a const argument, as QtDBus demarshalling expects; extraction still advances its read
// position, so the calls must mirror the writer's order.
template <class A>
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusOne<A> &s)
{
    arg.beginStructure();
    arg >> s.first;
    arg.endStructure();
    return arg;
}
// The field order sets the signature: DBusSI writes a QString and then an int, giving "(si)".
template <class A, class B>
QDBusArgument &operator<<(QDBusArgument &arg, const DBusPair<A, B> &s)
{
    arg.beginStructure();
    arg << s.first << s.second;
    arg.endStructure();
    return arg;
}
template <class A, class B>
const QDBusArgument &operator>>(const QDBusArgument &arg, DBusPair<A, B> &s)
{
    arg.beginStructure();
    arg >> s.first >> s.second;
    arg.endStructure();
    return arg;
}

using DBusS = DBusOne<QString>;
using DBusSI = DBusPair<QString, int>;
using DBusSS = DBusPair<QString, QString>;
using DBusSV = DBusPair<QString, QDBusVariant>;
using DBusII = DBusPair<int, int>;
using DBusSO = DBusPair<QString, QDBusObjectPath>;
using DBusSMap = DBusPair<QString, QVariantMap>;

} // namespace Velto::Testing

// The macro specialises a template of the global namespace, so Velto::Testing is closed around
// these lines. It takes the aliases because the comma in DBusPair<QString, int> would split the
// macro's argument in two.
Q_DECLARE_METATYPE(Velto::Testing::DBusS)
Q_DECLARE_METATYPE(Velto::Testing::DBusSI)
Q_DECLARE_METATYPE(Velto::Testing::DBusSS)
Q_DECLARE_METATYPE(Velto::Testing::DBusSV)
Q_DECLARE_METATYPE(Velto::Testing::DBusII)
Q_DECLARE_METATYPE(Velto::Testing::DBusSO)
Q_DECLARE_METATYPE(Velto::Testing::DBusSMap)

namespace Velto::Testing {

struct DBusShape {
    // The D-Bus signature that `value` marshals to, by which a test can tell the shapes apart.
    const char *signature;
    QVariant value;
};

/// One value of each type, the well-formed ones of the portal and AT-SPI
/// lists among them: a test sends every one but the type it asks for.
inline QList<DBusShape> dbusShapes()
{
    // QtDBus can't marshal a custom type until it is registered. Each struct and its list are
    // separate metatypes, so both are registered; repeating this on a later call does no harm.
    qDBusRegisterMetaType<DBusS>();
    qDBusRegisterMetaType<QList<DBusS>>();
    qDBusRegisterMetaType<DBusSI>();
    qDBusRegisterMetaType<QList<DBusSI>>();
    qDBusRegisterMetaType<DBusSS>();
    qDBusRegisterMetaType<QList<DBusSS>>();
    qDBusRegisterMetaType<DBusSV>();
    qDBusRegisterMetaType<QList<DBusSV>>();
    qDBusRegisterMetaType<DBusII>();
    qDBusRegisterMetaType<QList<DBusII>>();
    qDBusRegisterMetaType<DBusSO>();
    qDBusRegisterMetaType<QList<DBusSO>>();
    qDBusRegisterMetaType<DBusSMap>();
    qDBusRegisterMetaType<QList<DBusSMap>>();
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<QList<QList<int>>>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QVariantMap map{{QStringLiteral("trigger_description"), QStringLiteral("Alt+Space")}};
    const QDBusObjectPath object(QStringLiteral("/org/a11y/atspi/accessible/1"));
    return {
        {"s", QStringLiteral("dictate")},
        {"u", QVariant::fromValue(7u)},
        {"i", QVariant::fromValue(-7)},
        {"b", true},
        {"o", QVariant::fromValue(object)},
        {"v", QVariant::fromValue(QDBusVariant(QStringLiteral("dictate")))},
        {"as", QStringList{QStringLiteral("dictate")}},
        {"ai", QVariant::fromValue(QList<int>{1, 2, 3})},
        {"au", QVariant::fromValue(QList<uint>{1u, 2u, 3u})},
        {"a{sv}", map},
        {"a{ss}", QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("x")}})},
        {"aa{sv}", QVariant::fromValue(QList<QVariantMap>{map})},
        {"aai", QVariant::fromValue(QList<QList<int>>{{1, 2}, {3}})},
        {"(s)", QVariant::fromValue(DBusS{QStringLiteral("dictate")})},
        {"a(s)", QVariant::fromValue(QList<DBusS>{{QStringLiteral("dictate")}})},
        {"a(si)", QVariant::fromValue(QList<DBusSI>{{QStringLiteral("dictate"), 1}})},
        {"a(ss)", QVariant::fromValue(QList<DBusSS>{{QStringLiteral("dictate"), QStringLiteral("Alt+Space")}})},
        {"a(sv)", QVariant::fromValue(QList<DBusSV>{{QStringLiteral("dictate"), QDBusVariant(map)}})},
        {"a(ii)", QVariant::fromValue(QList<DBusII>{{1, 2}})},
        {"(so)", QVariant::fromValue(DBusSO{QStringLiteral(":1.1"), object})},
        {"a(so)", QVariant::fromValue(QList<DBusSO>{{QStringLiteral(":1.1"), object}})},
        {"(sa{sv})", QVariant::fromValue(DBusSMap{QStringLiteral("dictate"), map})},
        {"a(sa{sv})", QVariant::fromValue(QList<DBusSMap>{{QStringLiteral("dictate"), map}})},
    };
}

/// What a portal may send as CreateSession's "session_handle" instead of
/// the string path of `session`, and whether it names a session all the
/// same.
struct SessionHandleShape {
    const char *name;
    QVariant value; ///< invalid: no session handle at all
    // True only for the object path: it carries the same path as `session`, just under another
    // D-Bus type.
    bool names;
};
// `session` must be a valid object path, since QDBusObjectPath rejects anything else. The longest
// case begins with `session` and a slash, followed by 4 << 20 = 4194304 letters, and still counts
// as naming no session, so a matching prefix isn't enough.
inline QList<SessionHandleShape> sessionHandleShapes(const QString &session)
{
    return {
        {"a session handle as an object path", QVariant::fromValue(QDBusObjectPath(session)), true},
        {"a session handle as an integer", QVariant(7), false},
        {"no session handle", QVariant(), false},
        {"a session handle outside the portal's sessions", QStringLiteral("/org/freedesktop/portal/desktop"), false},
        {"a session handle of 4 MiB", session + u'/' + QString(4 << 20, u'a'), false},
    };
}

} // namespace Velto::Testing
