#pragma once

#include "Features/Dictation/HUD/IslandContent.h"
#include "Features/Dictation/HUD/IslandLayout.h"

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QVariantList>
#include <QtGui/QImage>

#include <functional>
#include <optional>

namespace Velto {

/// What the island's views draw; written by the island controller, each
/// field notifying only when it really changes. Main thread only.
class IslandModel : public QObject {
    Q_OBJECT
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
    Q_PROPERTY(QVariantList actions READ actions NOTIFY contentChanged)
    Q_PROPERTY(QString glow READ glowName NOTIFY contentChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY contentChanged)
    Q_PROPERTY(QSizeF islandSize READ islandSize NOTIFY contentChanged)
    Q_PROPERTY(double textWidth READ textWidth NOTIFY contentChanged)
    Q_PROPERTY(bool hasNotch READ hasNotch NOTIFY notchChanged)
    Q_PROPERTY(QSizeF notch READ notchValue NOTIFY notchChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool pointerInside READ pointerInside NOTIFY pointerInsideChanged)
    Q_PROPERTY(QImage appIcon READ appIconImage NOTIFY appIconChanged)
public:
    explicit IslandModel(IslandLayout layout = IslandLayout(), QObject *parent = nullptr);

    const IslandContent &content() const { return m_content; }
    void setContent(const IslandContent &content);
    std::optional<QImage> appIcon() const { return m_appIcon; }
    void setAppIcon(std::optional<QImage> icon);
    std::optional<QSizeF> notch() const { return m_notch; }
    void setNotch(std::optional<QSizeF> notch);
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
    QVariantList actions() const;
    QString glowName() const { return caseName(m_content.glow); }
    bool cancellable() const { return m_content.cancellable; }
    QSizeF islandSize() const { return m_layout.size(m_content, m_notch); }
    double textWidth() const { return m_layout.textWidth(m_content); }
    bool hasNotch() const { return m_notch.has_value(); }
    QSizeF notchValue() const { return m_notch.value_or(QSizeF()); }
    QImage appIconImage() const { return m_appIcon.value_or(QImage()); }

signals:
    void contentChanged();
    void appIconChanged();
    void notchChanged();
    void levelChanged();
    void pointerInsideChanged();

private:
    IslandLayout m_layout;
    IslandContent m_content;
    std::optional<QImage> m_appIcon;
    std::optional<QSizeF> m_notch;
    double m_level = 0;
    bool m_pointerInside = false;
};

} // namespace Velto
