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

QVariant unwrap(QVariant v)
{
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace Velto::Platform::Accessibility::Internal
