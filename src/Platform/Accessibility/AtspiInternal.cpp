#include "Platform/Accessibility/AtspiInternal.h"

#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform::Accessibility::Internal {

std::optional<ElementRef> refFrom(const QDBusArgument &arg)
{
    QString bus;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> bus >> path;
    arg.endStructure();
    if (bus.isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return ElementRef{bus, path.path()};
}

std::optional<QList<ElementRef>> refsFrom(const QVariant &v)
{
    if (v.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = v.value<QDBusArgument>();
    QList<ElementRef> out;
    arg.beginArray();
    while (!arg.atEnd())
        if (auto ref = refFrom(arg))
            out.push_back(*ref);
    arg.endArray();
    return out;
}

std::optional<quint64> stateFrom(const QVariant &v)
{
    QList<uint> words;
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        v.value<QDBusArgument>() >> words;
    else
        words = v.value<QList<uint>>();
    if (words.size() < 2)
        return std::nullopt;
    return quint64(words[0]) | (quint64(words[1]) << 32);
}

QVariant unwrap(QVariant v)
{
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace Velto::Platform::Accessibility::Internal

#include "moc_AtspiInternal.cpp"
