/*
 * Turns the loosely typed values of AT-SPI replies into the reader's own types. Each converter
 * first asks the DBus helpers for the expected shape and gives none when they return none, so
 * callers need no type checks of their own. References pass through one structure parser, whether
 * they come alone or in an array.
 */
#include "Platform/Accessibility/AtspiInternal.h"

#include "Platform/DBusAnswer.h"

#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform::Accessibility::Internal {

namespace {
std::optional<ElementRef> refIn(const QDBusArgument &arg)
{
    QString bus;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> bus >> path;
    arg.endStructure();
    // Tested only after the structure is closed, so that in an array the next read starts at the
    // following element.
    if (bus.isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return ElementRef{bus, path.path()};
}
} // namespace

std::optional<ElementRef> refFrom(const QVariant &v)
{
    const auto arg = DBus::container(v, "(so)");
    return arg ? refIn(*arg) : std::nullopt;
}

std::optional<QList<ElementRef>> refsFrom(const QVariant &v)
{
    const auto arg = DBus::container(v, "a(so)");
    if (!arg)
        return std::nullopt;
    QList<ElementRef> out;
    arg->beginArray();
    while (!arg->atEnd())
        if (auto ref = refIn(*arg))
            out.push_back(*ref);
    arg->endArray();
    return out;
}

std::optional<quint64> stateFrom(const QVariant &v)
{
    const auto words = DBus::read<QList<uint>>(v);
    if (!words || words->size() < 2)
        return std::nullopt;
    // Widened before shifting, since a 32-bit value can't be shifted by 32. Words {4096, 1} give
    // bits 12 and 32.
    return quint64(words->at(0)) | (quint64(words->at(1)) << 32);
}

std::optional<QMap<QString, QString>> attributesFrom(const QVariant &v)
{
    // Registered once: each registration takes QtDBus's global lock.
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    return DBus::read<QMap<QString, QString>>(v);
}

QVariant unwrap(QVariant v)
{
    // Takes off one layer only.
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace Velto::Platform::Accessibility::Internal

#include "moc_AtspiInternal.cpp"
