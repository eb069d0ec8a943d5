#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace Velto {

/// The one recording player of the app. Playback is not built yet: the
/// player is made with nothing loaded and stays so.
class AudioPlayer : public QObject {
    Q_OBJECT
    /// The id of the note whose recording is loaded; empty when none.
    Q_PROPERTY(QString noteId READ noteId NOTIFY loadedChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
public:
    explicit AudioPlayer(QObject *parent = nullptr);

    QString noteId() const { return m_noteId; }
    bool playing() const { return m_playing; }

signals:
    void loadedChanged();
    void playingChanged();

private:
    QString m_noteId;
    bool m_playing = false;
};

} // namespace Velto
