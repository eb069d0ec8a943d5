#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <type_traits>

namespace Velto {

/// One seam an object is built with (a pointer or a callback in its deps),
/// by name, and whether its owner filled it. Each deps struct lists its
/// seams so the app's composition can be checked for empty ones.
struct Hook {
    QString name;
    bool filled = false;
    bool operator==(const Hook &) const = default;
};
using Hooks = QList<Hook>;

template <typename T>
bool hookFilled(const T &value)
{
    if constexpr (std::is_pointer_v<T>)
        return value != nullptr;
    else
        return static_cast<bool>(value);
}

/// `prefix` + "." before every name of `hooks`.
inline Hooks prefixed(const QString &prefix, const Hooks &hooks)
{
    Hooks out;
    out.reserve(hooks.size());
    for (const Hook &h : hooks)
        out.append(Hook{prefix + u'.' + h.name, h.filled});
    return out;
}

} // namespace Velto

/// One row of a hooks table: the member's name and whether it is set.
#define VELTO_HOOK(owner, member)                                                                                      \
    ::Velto::Hook                                                                                                      \
    {                                                                                                                  \
        QStringLiteral(#member), ::Velto::hookFilled((owner).member)                                                   \
    }
