#pragma once

#include "Features/Update/UpdateFeed.h"
#include "Features/Update/UpdateIslandChoice.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// What the update island shows and where its two buttons lead. Every
/// setter notifies only on a real change.
class UpdateIslandModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root object")
    /// Whether the band is on show (a release is set).
    Q_PROPERTY(bool shown READ shown NOTIFY releaseChanged)
    /// "Velto <version> is ready" ("is available" for a copy that can't
    /// install itself); kept while the band slides out.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    /// "Update", or "Details" for a copy that can't install itself.
    Q_PROPERTY(QString goLabel READ goLabel NOTIFY textChanged)
    Q_PROPERTY(bool pointerInside READ pointerInside NOTIFY pointerInsideChanged)
    /// The band's measures below, for the view.
    Q_PROPERTY(double bandHeight READ bandHeightValue CONSTANT)
    Q_PROPERTY(double topGap READ topGapValue CONSTANT)
    Q_PROPERTY(double cornerRadius READ cornerRadiusValue CONSTANT)
public:
    /// The band: 54 points high, 10 below the top edge, corners of 18.
    static constexpr double bandHeight = 54;
    static constexpr double topGap = 10;
    static constexpr double cornerRadius = 18;
    static double bandHeightValue() { return bandHeight; }
    static double topGapValue() { return topGap; }
    static double cornerRadiusValue() { return cornerRadius; }

    /// `choice` (none: the buttons do nothing) hears the buttons.
    explicit UpdateIslandModel(UpdateIslandChoice *choice = nullptr, QObject *parent = nullptr);

    std::optional<UpdateFeed::Release> release() const { return m_release; }
    void setRelease(std::optional<UpdateFeed::Release> release);
    bool shown() const { return m_release.has_value(); }
    QString text() const { return m_text; }
    QString goLabel() const { return m_installs ? QStringLiteral("Update") : QStringLiteral("Details"); }
    /// Whether this copy can install the release itself; read when a
    /// release is set.
    void setInstalls(bool installs) { m_installs = installs; }

    bool pointerInside() const { return m_pointerInside; }
    void setPointerInside(bool inside);

    /// Who hears the buttons; none: nobody.
    UpdateIslandChoice *choice() const { return m_choice; }

    Q_INVOKABLE void update();
    Q_INVOKABLE void later();

signals:
    void releaseChanged();
    void textChanged();
    void pointerInsideChanged();

private:
    std::optional<UpdateFeed::Release> m_release;
    QString m_text;
    UpdateIslandChoice *m_choice = nullptr;
    bool m_installs = true;
    bool m_pointerInside = false;
};

} // namespace Velto
