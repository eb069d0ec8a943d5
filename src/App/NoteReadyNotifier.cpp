/*
 * Each note passes through two sets: watchUpload() puts an id in the watched set, and
 * notesChanged() moves it to the told set when a later list shows it ready, which also posts the
 * notice. Clicks travel the other way, from the notification center to the screen, once start()
 * has connected them. The in-app banner decision goes through shouldBanner(), which weighs the
 * note being presented and the notes open on the screen.
 */
#include "App/NoteReadyNotifier.h"

#include "Platform/Notifications/Notifications.h"

namespace Velto {

namespace {
const QString noteIdKey = QStringLiteral("noteId");
}

NoteReadyNotifier::NoteReadyNotifier(Platform::Notifications *center, NoteScreen *screen, QObject *parent)
    : QObject(parent), m_center(center), m_screen(screen)
{
}

bool NoteReadyNotifier::available() const
{
    return m_center && m_center->available();
}

void NoteReadyNotifier::start()
{
    // An unavailable center leaves the started flag unset, so a later call can still connect.
    if (!available() || m_started)
        return;
    m_started = true;
    QPointer<NoteReadyNotifier> self(this);
    // The center holds this handler, so it captures a guarded pointer instead of a bare `this`.
    // Notices without a string note id are let through, since shouldBanner() can't judge them.
    m_center->willPresent = [self](const QVariantMap &userInfo) {
        const QVariant id = userInfo.value(noteIdKey);
        if (!self || id.typeId() != QMetaType::QString)
            return true;
        return self->shouldBanner(id.toString());
    };
    connect(m_center, &Platform::Notifications::received, this, [this](const QVariantMap &userInfo) {
        const QVariant id = userInfo.value(noteIdKey);
        if (id.typeId() == QMetaType::QString && m_screen)
            m_screen->openNote(id.toString());
    });
}

QCoro::Task<> NoteReadyNotifier::askIfNeeded()
{
    if (!available())
        co_return;
    // Only this local is used after the wait, because the notifier itself may be gone by then.
    QPointer<Platform::Notifications> center = m_center;
    const auto status = co_await center->authorizationStatus();
    if (status != Platform::NotificationAuthorization::notDetermined || !center)
        co_return;
    co_await center->requestAuthorization();
}

void NoteReadyNotifier::watchUpload(const QString &id)
{
    if (!m_told.contains(id))
        m_watching.insert(id);
}

QStringList NoteReadyNotifier::notesChanged(const QList<NoteSummary> &notes, const QSet<QString> &unheard)
{
    QStringList ready;
    if (m_watching.isEmpty())
        return ready;
    // Unheard ids leave the watch without counting as told, so watchUpload() accepts them again.
    m_watching -= unheard;
    for (const NoteSummary &note : notes) {
        if (!m_watching.contains(note.id))
            continue;
        const auto status = noteStatusFromRaw(note.status);
        if (status == NoteStatus::ready) {
            // Removing the id first means a duplicate later in the list is skipped and gives no
            // second notice.
            m_watching.remove(note.id);
            m_told.insert(note.id);
            ready << note.id;
            post(note);
        } else if (status == NoteStatus::failed) {
            m_watching.remove(note.id);
        }
    }
    return ready;
}

void NoteReadyNotifier::setShowing(std::optional<QString> id)
{
    if (m_showing == id)
        return;
    m_showing = std::move(id);
    emit showingChanged();
}

bool NoteReadyNotifier::shouldBanner(const QString &id) const
{
    if (m_showing == id)
        return false;
    if (!m_screen)
        return true;
    return !m_screen->noteOpen(id);
}

void NoteReadyNotifier::post(const NoteSummary &note)
{
    if (!available())
        return;
    Platform::NotificationRequest request;
    request.identifier = QStringLiteral("note-ready-") + note.id;
    request.title = QStringLiteral("Your note is ready");
    request.body = note.displayTitle() + QStringLiteral(" · ") + note.meta();
    request.userInfo.insert(noteIdKey, note.id);
    m_center->add(request);
}

} // namespace Velto

#include "moc_NoteReadyNotifier.cpp"
