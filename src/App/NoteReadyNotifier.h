#pragma once

#include "Models/NoteSummary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <optional>

namespace Velto {

namespace Platform {
class Notifications;
}

/// Where a note-ready notice's note opens: the main window's notes page.
class NoteScreen {
public:
    virtual ~NoteScreen() = default;
    /// Shows note `id` (a click on its notice).
    virtual void openNote(const QString &id) = 0;
    /// Whether note `id` is on screen now.
    virtual bool noteOpen(const QString &id) const = 0;
};

/// Tells the user once when a note whose recording this process uploaded
/// becomes ready: "Your note is ready". Clicking the notification opens the
/// note; one that arrives while that very note is on screen is not shown.
class NoteReadyNotifier : public QObject {
    Q_OBJECT
    /// The note an in-app screen is presenting as ready (first-run flow).
    Q_PROPERTY(QString showing READ showingText NOTIFY showingChanged)
public:
    /// A click on a notice opens its note on `screen`; none: nothing opens.
    explicit NoteReadyNotifier(Platform::Notifications *center, NoteScreen *screen = nullptr,
                               QObject *parent = nullptr);

    bool available() const;
    /// Where a clicked notice's note opens; none: nowhere.
    NoteScreen *screen() const { return m_screen; }
    /// Starts listening to clicks; a second call changes nothing.
    void start();
    /// Asks for permission to notify, once: only while never asked.
    QCoro::Task<> askIfNeeded();
    /// Posts what became ready; returns the ids that did, in list order.
    QStringList notesChanged(const QList<NoteSummary> &notes, const QSet<QString> &unheard);

    std::optional<QString> showing() const { return m_showing; }
    QString showingText() const { return m_showing.value_or(QString()); }
    void setShowing(std::optional<QString> id);

    /// Watches note `id`, whose recording this process uploaded, until it
    /// is ready or failed; one already told of is not watched again.
    void watchUpload(const QString &id);
    /// Stops watching every note (leaving the user); those told of stay told.
    void forgetWatched() { m_watching.clear(); }
    /// The notes watched, and those already told of.
    const QSet<QString> &watched() const { return m_watching; }
    const QSet<QString> &toldOf() const { return m_told; }

    /// Whether a notification for `id` is shown while the app is active.
    bool shouldBanner(const QString &id) const;

signals:
    void showingChanged();

private:
    void post(const NoteSummary &note);

    QPointer<Platform::Notifications> m_center;
    NoteScreen *m_screen = nullptr;
    std::optional<QString> m_showing;
    QSet<QString> m_watching;
    QSet<QString> m_told;
    bool m_started = false;
};

} // namespace Velto
