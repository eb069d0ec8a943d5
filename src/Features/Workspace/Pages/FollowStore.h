#pragma once

#include "Features/Workspace/WorkspaceStore.h"

#include <QtCore/QPointer>

namespace Velto {

/// Points a page's view model at `store` (none lets the old one go): the
/// view's `changed` follows the store's workspace, its first load and every
/// change of its lists and flags, and is emitted once now.
template <typename View>
void followStore(View *view, QPointer<WorkspaceStore> &held, WorkspaceStore *store)
{
    if (held == store)
        return;
    if (held)
        QObject::disconnect(held, nullptr, view, nullptr);
    held = store;
    if (held) {
        QObject::connect(held, &WorkspaceStore::currentChanged, view, &View::changed);
        QObject::connect(held, &WorkspaceStore::loadedChanged, view, &View::changed);
        QObject::connect(held, &WorkspaceStore::changed, view, &View::changed);
    }
    emit view->changed();
}

} // namespace Velto
