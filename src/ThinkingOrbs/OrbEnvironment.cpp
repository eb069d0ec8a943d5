/*
 * Keeps an optional pause value per attached object and finds the one that applies to an item by
 * walking up its parents. A change emits the object's own signal, then anyChanged() on one shared
 * notifier, so listeners need not track which ancestors matter to them.
 */
#include "ThinkingOrbs/OrbEnvironment.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace Velto::Orbs {

OrbEnvironment::OrbEnvironment(QObject *parent) : QObject(parent) {}

OrbEnvironment *OrbEnvironment::qmlAttachedProperties(QObject *object)
{
    return new OrbEnvironment(object);
}

OrbEnvironment *OrbEnvironment::notifier()
{
    static OrbEnvironment shared;
    return &shared;
}

void OrbEnvironment::setPaused(bool paused)
{
    // An unset value differs from false, so setting false for the first time is stored and can
    // override a paused ancestor.
    if (m_paused == paused)
        return;
    m_paused = paused;
    emit pausedChanged();
    emit notifier()->anyChanged();
}

void OrbEnvironment::resetPaused()
{
    if (!m_paused)
        return;
    m_paused.reset();
    emit pausedChanged();
    emit notifier()->anyChanged();
}

bool OrbEnvironment::pausedAt(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        // Only items that mention the attached property have one.
        const auto *env = qobject_cast<OrbEnvironment *>(
            qmlAttachedPropertiesObject<OrbEnvironment>(const_cast<QQuickItem *>(at), false));
        if (env && env->m_paused)
            return *env->m_paused;
    }
    return false;
}

} // namespace Velto::Orbs

#include "moc_OrbEnvironment.cpp"
