#pragma once

#include <QtCore/QSizeF>

class QQmlEngine;
class QQuickItem;

namespace Velto {

class UpdateIslandModel;

/// Makes the update island's band view over its model at the panel's size;
/// the engine must outlive the views.
class UpdateIslandViews {
public:
    explicit UpdateIslandViews(QQmlEngine *engine) : m_engine(engine) {}
    /// None (with the reason in the log) when the view does not build.
    QQuickItem *make(UpdateIslandModel *model, QSizeF size) const;

private:
    QQmlEngine *m_engine;
};

} // namespace Velto
