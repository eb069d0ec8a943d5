#pragma once

#include "Core/Wiring/Follow.h"
#include "Features/Workspace/WorkspaceStore.h"

#include <QtCore/QPointer>

namespace Velto {

/// Points a page's view model at `store` (none lets the old one go): the
/// view's `changed` follows the store's workspace, its first load and every
/// change of its lists and flags, and is emitted once now.
template <typename View>
void followStore(View *view, QPointer<WorkspaceStore> &held, WorkspaceStore *store)
{
    if (follow(view, held, store, &View::changed, &WorkspaceStore::currentChanged, &WorkspaceStore::loadedChanged,
               &WorkspaceStore::changed))
        emit view->changed();
}

} // namespace Velto
