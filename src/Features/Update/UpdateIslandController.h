#pragma once

#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdateIslandModel.h"

#include <QtCore/QObject>

#include <optional>

namespace Velto {

/// Shows the update island once per pending build, and keeps it away while
/// the caller says to be quiet. The island's window is not built yet:
/// `visible` is what it would show.
class UpdateIslandController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(UpdateIslandModel *model READ model CONSTANT)
public:
    explicit UpdateIslandController(QObject *parent = nullptr);

    UpdateIslandModel *model() const { return m_model; }
    bool visible() const { return m_visible; }
    /// The build the island was last shown for.
    std::optional<qint64> shownBuild() const { return m_shownBuild; }
    void setShownBuild(std::optional<qint64> build) { m_shownBuild = build; }

    /// No release: forgets the shown build and hides. A release while quiet,
    /// or one already shown: hides. Otherwise shows it.
    void set(const std::optional<UpdateFeed::Release> &release, bool quiet);
    void hide();

signals:
    void visibleChanged();

private:
    void setVisible(bool visible);

    UpdateIslandModel *m_model;
    std::optional<qint64> m_shownBuild;
    bool m_visible = false;
};

} // namespace Velto
