#pragma once

#include "Core/Rows/RowsModel.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Meetings/MeetingPlatform.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// A call service the meeting detector watches, as the pane shows it.
struct WatchedService {
    QString name;
    /// The service's tile (PlatformTile).
    QString tile;
    bool operator==(const WatchedService &) const = default;
};

/// The Meetings pane: its three choice rows as texts, converted to and from
/// their settings, and the watched apps, dimmed while calls are off. It
/// keeps no copy of a setting: every text is read from the settings and
/// every choice written back at once.
class MeetingsPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::Settings *settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(QStringList callModeOptions READ callModeOptions CONSTANT)
    Q_PROPERTY(QString callModeText READ callModeText NOTIFY changed)
    Q_PROPERTY(QStringList silenceOptions READ silenceOptions CONSTANT)
    Q_PROPERTY(QString silenceText READ silenceText NOTIFY changed)
    Q_PROPERTY(QStringList keepOptions READ keepOptions CONSTANT)
    Q_PROPERTY(QString keepText READ keepText NOTIFY changed)
    /// The watched services that have a Linux client or are met in the
    /// browser, in the catalogue's order (roles name, tile).
    Q_PROPERTY(QAbstractListModel *watched READ watchedModel CONSTANT)
    /// The watched apps' opacity: 1 while calls are noticed, 0.4 while off.
    Q_PROPERTY(double watchedOpacity READ watchedOpacity NOTIFY changed)
public:
    static inline const QList<int> silenceChoices{2, 5, 10, 15};
    static inline const QList<int> keepChoices{1, 7, 30, 365};

    explicit MeetingsPane(QObject *parent = nullptr);

    static QStringList callModeOptions();
    /// "Automatically" is auto, "Off" off, anything else ask.
    static Settings::CallMode callModeFrom(const QString &text);
    /// "5 min".
    static QString silenceText(int minutes);
    /// The first space-separated word as a decimal number; 5 when it is none.
    static int silenceFrom(const QString &text);
    /// "1 day", "1 year", else "<n> days".
    static QString keepText(int days);
    /// The choice whose text is `text`; 7 when none is.
    static int keepFrom(const QString &text);
    /// The name and tile a watched service shows.
    static QString watchedName(MeetingPlatform platform);
    static QString watchedTile(MeetingPlatform platform);

    Settings *settings() const { return m_settings; }
    void setSettings(Settings *settings);
    QString callModeText() const;
    QStringList silenceOptions() const;
    QString silenceText() const;
    QStringList keepOptions() const;
    QString keepText() const;
    /// The watched services' names and tiles.
    static QList<WatchedService> watched();
    QAbstractListModel *watchedModel() { return &m_watched; }
    double watchedOpacity() const;

    Q_INVOKABLE void pickCallMode(const QString &text);
    Q_INVOKABLE void pickSilence(const QString &text);
    Q_INVOKABLE void pickKeep(const QString &text);

signals:
    void changed();

private:
    QPointer<Settings> m_settings;
    RowsModel<WatchedService> m_watched{{
        {"name", [](const WatchedService &w) { return QVariant(w.name); }},
        {"tile", [](const WatchedService &w) { return QVariant(w.tile); }},
    }};
};

} // namespace Velto
