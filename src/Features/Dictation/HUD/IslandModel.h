#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Dictation/HUD/IslandContent.h"
#include "Features/Dictation/HUD/IslandLayout.h"

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace Velto {

/// How the glow line under the island looks at one moment.
struct IslandGlowLook {
    QColor colour;
    double width = 0; ///< never below 0
    double height = 1;
    double opacity = 0;
    double radius = 0; ///< of the glow around the line
    /// Seconds between redraws; 0 when the line only changes with its inputs.
    double frame = 0;
    bool operator==(const IslandGlowLook &) const = default;

    static IslandGlowLook of(IslandGlow glow, double level, double islandWidth, double t);
};

/// What the island's views draw; written by the island controller, each
/// field notifying only when it really changes. Main thread only.
class IslandModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the island controller")
    Q_PROPERTY(QString shape READ shapeName NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(QString textStyle READ textStyle NOTIFY contentChanged)
    Q_PROPERTY(QString mark READ markName NOTIFY contentChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY contentChanged)
    Q_PROPERTY(bool hasApp READ hasApp NOTIFY contentChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY contentChanged)
    Q_PROPERTY(QString trailing READ trailingName NOTIFY contentChanged)
    Q_PROPERTY(QString chip READ chip NOTIFY contentChanged)
    Q_PROPERTY(bool chipActive READ chipActive NOTIFY contentChanged)
    Q_PROPERTY(QString clock READ clock NOTIFY contentChanged)
    /// The buttons, the secondary one first (roles label, actionKind,
    /// actionSymbol: empty when the button shows its label).
    Q_PROPERTY(QAbstractListModel *actions READ actionsModel CONSTANT)
    Q_PROPERTY(QString glow READ glowName NOTIFY contentChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY contentChanged)
    Q_PROPERTY(QSizeF islandSize READ islandSize NOTIFY contentChanged)
    Q_PROPERTY(double textWidth READ textWidth NOTIFY contentChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool pointerInside READ pointerInside NOTIFY pointerInsideChanged)
    Q_PROPERTY(QImage appIcon READ appIconImage NOTIFY appIconChanged)
    Q_PROPERTY(bool hasAppId READ hasAppId NOTIFY contentChanged)
    // What the views draw, decided here so it is tested without a scene.
    Q_PROPERTY(bool shown READ shown NOTIFY contentChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY contentChanged)
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY contentChanged)
    Q_PROPERTY(bool textOverflows READ textOverflows NOTIFY contentChanged)
    /// The words wrap onto more than one line (settled sentences only).
    Q_PROPERTY(bool textWraps READ textWraps NOTIFY contentChanged)
    /// The lines the words may take; what is beyond is cut with an ellipsis,
    /// so the words never run past the island's edge.
    Q_PROPERTY(int textLines READ textLines NOTIFY contentChanged)
    Q_PROPERTY(double chipTracking READ chipTracking NOTIFY contentChanged)
    Q_PROPERTY(bool waveQuiet READ waveQuiet NOTIFY contentChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY contentChanged)
public:
    explicit IslandModel(IslandLayout layout = IslandLayout(), QObject *parent = nullptr);

    const IslandContent &content() const { return m_content; }
    void setContent(const IslandContent &content);
    std::optional<QImage> appIcon() const { return m_appIcon; }
    void setAppIcon(std::optional<QImage> icon);
    double level() const { return m_level; }
    void setLevel(double level);
    bool pointerInside() const { return m_pointerInside; }
    void setPointerInside(bool inside);

    IslandLevels levels;
    std::function<void(IslandActionKind)> onPerform;
    std::function<void()> onCancel;
    const IslandLayout &layout() const { return m_layout; }

    Q_INVOKABLE void perform(const QString &kind);
    Q_INVOKABLE void cancel();
    /// The wave's bars at this moment (rolls them at their own pace).
    Q_INVOKABLE QVariantList advanceLevels();

    QString shapeName() const { return caseName(m_content.shape); }
    QString text() const { return m_content.text; }
    QString textStyle() const { return caseName(m_content.style); }
    QString markName() const { return m_content.mark ? caseName(*m_content.mark) : QString(); }
    bool hasApp() const { return m_content.app.has_value(); }
    QString appName() const { return m_content.app ? m_content.app->name : QString(); }
    QString detail() const { return m_content.detail.value_or(QString()); }
    QString trailingName() const { return caseName(m_content.trailing); }
    QString chip() const { return m_content.chip.value_or(QString()); }
    bool chipActive() const;
    QString clock() const { return m_content.clock.value_or(QString()); }
    QList<IslandAction> actions() const;
    QAbstractListModel *actionsModel() { return &m_actions; }
    QString glowName() const { return caseName(m_content.glow); }
    bool cancellable() const { return m_content.cancellable; }
    QSizeF islandSize() const { return m_layout.size(m_content); }
    double textWidth() const { return m_layout.textWidth(m_content); }
    QImage appIconImage() const { return m_appIcon.value_or(QImage()); }
    bool hasAppId() const { return m_content.app && !m_content.app->appId.isEmpty(); }
    bool hasDetail() const { return m_content.detail.has_value(); }

    /// The island shows only while open.
    bool shown() const { return m_content.shape == IslandShape::open; }
    /// The island's corners.
    double cornerRadius() const { return 20; }
    /// The main line's white: live 0.8, settled 0.94, dim 0.45.
    double textOpacity() const;
    /// The words are wider than their room: newest words right, faded left.
    bool textOverflows() const;
    bool textWraps() const { return m_layout.textLines(m_content) > 1; }
    int textLines() const { return m_layout.textLines(m_content); }
    double chipTracking() const { return m_content.chip ? IslandLayout::chipTracking(*m_content.chip) : 0.1; }
    /// The armed wave lies flat.
    bool waveQuiet() const { return m_content.mark == IslandMark::waiting; }
    /// The glow line at `t` seconds, for the view's timeline.
    Q_INVOKABLE QVariantMap glowLook(double t) const;

signals:
    void contentChanged();
    void appIconChanged();
    void levelChanged();
    void pointerInsideChanged();

private:
    IslandLayout m_layout;
    IslandContent m_content;
    std::optional<QImage> m_appIcon;
    double m_level = 0;
    bool m_pointerInside = false;
    RowsModel<IslandAction> m_actions{{
        {"label", [](const IslandAction &a) { return QVariant(a.label); }},
        {"actionKind", [](const IslandAction &a) { return QVariant(caseName(a.kind)); }},
        {"actionSymbol", [](const IslandAction &a) { return QVariant(islandSymbol(a.kind).value_or(QString())); }},
    }};
};

} // namespace Velto
