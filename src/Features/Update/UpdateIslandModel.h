#pragma once

#include "Features/Update/UpdateFeed.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace Velto {

/// What the update island shows and where its two buttons lead.
class UpdateIslandModel : public QObject {
    Q_OBJECT
    /// "Velto <version> is ready", empty with no release.
    Q_PROPERTY(QString text READ text NOTIFY releaseChanged)
public:
    explicit UpdateIslandModel(QObject *parent = nullptr);

    std::optional<UpdateFeed::Release> release() const { return m_release; }
    void setRelease(std::optional<UpdateFeed::Release> release);
    QString text() const;

    /// Set by the root object: the Update and Later buttons.
    std::function<void()> onUpdate;
    std::function<void()> onLater;

    Q_INVOKABLE void update();
    Q_INVOKABLE void later();

signals:
    void releaseChanged();

private:
    std::optional<UpdateFeed::Release> m_release;
};

} // namespace Velto
