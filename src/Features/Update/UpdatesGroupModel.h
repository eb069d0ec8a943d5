#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <optional>

namespace Velto {

class Settings;
class UpdateStore;
namespace Platform {
class Clock;
}

/// What the settings' Updates group shows: the release on offer, the
/// automatic-check switch, the running version with a note on the last
/// check. Keeps nothing; every read asks the store and the settings afresh.
class UpdatesGroupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root object")
    /// "Velto <version> is ready" ("is available" for a copy that can't
    /// install itself), empty with nothing on offer.
    Q_PROPERTY(QString offerTitle READ offerTitle NOTIFY changed)
    Q_PROPERTY(QString versionTitle READ versionTitle CONSTANT)
    /// The version row's note; empty: no note.
    Q_PROPERTY(QString checkNote READ checkNoteText NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY changed)
public:
    /// `running`: the running copy's version label ("2.4.0 (812)").
    UpdatesGroupModel(UpdateStore *store, Settings *settings, Platform::Clock *clock, QString running,
                      QObject *parent = nullptr);

    QString offerTitle() const;
    QString versionTitle() const { return QStringLiteral("Velto ") + m_running; }
    std::optional<QString> checkNote() const;
    QString checkNoteText() const { return checkNote().value_or(QString()); }
    bool checking() const;
    bool autoUpdate() const;
    void setAutoUpdate(bool on);

    Q_INVOKABLE void open();
    Q_INVOKABLE void check();
    /// Asks the view to read everything again (the relative time is worked
    /// out at each read and refreshed only then).
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void changed();

private:
    QPointer<UpdateStore> m_store;
    QPointer<Settings> m_settings;
    Platform::Clock *m_clock;
    QString m_running;
};

} // namespace Velto
