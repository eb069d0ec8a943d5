#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace Velto {

/// Points `held` at `source` (none lets the old one go): the old source's
/// connections to `view` are dropped and each of `notifiers` of the new one
/// runs `slot` on `view`. False, changing nothing, when `source` is already
/// the one held; the caller tells its own listeners after a true.
template <typename View, typename Source, typename Slot, typename... Signals>
bool follow(View *view, QPointer<Source> &held, Source *source, Slot slot, Signals... notifiers)
{
    if (held == source)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, view, nullptr);
    held = source;
    if (held)
        (QObject::connect(held.data(), notifiers, view, slot), ...);
    return true;
}

} // namespace Velto
