/*
 * Tracks which permissions are granted and sends the user to where they can be changed. refresh()
 * reads all sources into cached fields and emits one grantsChanged() if anything differs; the
 * getters and allDone() only look at those fields. startWatching() repeats that read each second,
 * which is how a change made outside the program gets noticed. Requests go through openSettings(),
 * which sets or clears the help text, while the system-audio grant is also written to the user
 * defaults when they are set.
 */
#include "Features/Onboarding/Permissions.h"

#include "Core/Async/Tasks.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Clock.h"

#include <QtCore/QPointer>
#include "Platform/UserDefaults.h"
#include "Platform/Keys/SessionKind.h"

namespace Velto {

namespace {

bool openDesktopPanel(Permissions::Panel panel)
{
    using Platform::Keys::SettingsPanel;
    return Platform::Keys::openDesktopSettings(panel == Permissions::Panel::microphone ? SettingsPanel::microphone
                                                                                        : SettingsPanel::accessibility);
}

} // namespace

// An empty `opener` tests false and is replaced by openDesktopPanel, so m_opener can be called
// without a check.
Permissions::Permissions(Platform::MicPermission *mic, Opener opener, QObject *parent)
    : QObject(parent), m_mic(mic), m_opener(opener ? std::move(opener) : Opener(openDesktopPanel))
{
}

void Permissions::requestMicrophone()
{
    // Without a microphone object, or once the user has decided, there is nothing to ask and the
    // settings open instead.
    if (m_mic && m_mic->status() == Platform::MicPermission::Status::notDetermined) {
        // The answer shows as soon as it comes, not only at the next poll.
        spawn([](QPointer<Permissions> self, Platform::MicPermission *mic) -> QCoro::Task<> {
            // `self` and `mic` are parameters, not captures: parameters are kept in the coroutine
            // frame, while the temporary lambda is gone when the coroutine resumes.
            co_await mic->request();
            if (self)
                self->refresh();
        }(this, m_mic));
        return;
    }
    openSettings(QStringLiteral("Privacy_Microphone"));
}

bool Permissions::openSettings(const QString &pane)
{
    if (pane == QLatin1String("Privacy_Microphone")) {
        if (m_opener(Panel::microphone)) {
            // Clears the advice left by an earlier failed request.
            setHelp({});
            return true;
        }
        setHelp(QStringLiteral("Open your desktop's Settings and allow the microphone under Privacy, "
                               "then check that it isn't muted in the sound settings."));
        return false;
    }
    if (pane == QLatin1String("Privacy_Accessibility")) {
        if (m_opener(Panel::accessibility)) {
            setHelp({});
            return true;
        }
        setHelp(QStringLiteral("Open your desktop's Settings and turn on an accessibility feature, such as the "
                               "screen reader, so Velto can read other applications."));
        return false;
    }
    // Any other pane ends here without trying the opener, "Privacy_AudioCapture" from
    // openSystemAudio() included.
    setHelp(QStringLiteral("Open your desktop's Settings to allow this."));
    return false;
}

namespace {

const QString grantKey = QStringLiteral("systemAudioGrant");

QString storedGrant(const Platform::UserDefaults *defaults)
{
    static const QStringList known{QStringLiteral("unasked"), QStringLiteral("asked"), QStringLiteral("allowed"),
                                   QStringLiteral("denied")};
    const auto value = defaults ? defaults->stringValue(grantKey) : std::nullopt;
    // Missing defaults, a missing value and an unknown word all read as "unasked", so callers
    // handle just the four known states.
    return value && known.contains(*value) ? *value : QStringLiteral("unasked");
}

} // namespace

void Permissions::openSystemAudio()
{
    openSettings(QStringLiteral("Privacy_AudioCapture"));
    // Without defaults the member is the only record of the grant.
    QString grant = m_audio.defaults ? storedGrant(m_audio.defaults) : m_systemAudioGrant;
    // Only "unasked" moves on; a stored "denied" or "allowed" is kept and merely copied to the
    // member.
    if (grant == QLatin1String("unasked")) {
        grant = QStringLiteral("asked");
        if (m_audio.defaults)
            m_audio.defaults->set(grantKey, grant);
    }
    if (m_systemAudioGrant != grant) {
        m_systemAudioGrant = grant;
        emit grantsChanged();
    }
}

void Permissions::requestSystemAudio()
{
    if (storedGrant(m_audio.defaults) != QLatin1String("unasked")) {
        openSystemAudio();
        return;
    }
    // Stored before the question is put, so the next request finds "asked" and opens the settings.
    if (m_audio.defaults)
        m_audio.defaults->set(grantKey, QStringLiteral("asked"));
    if (m_systemAudioGrant != QLatin1String("asked")) {
        m_systemAudioGrant = QStringLiteral("asked");
        emit grantsChanged();
    }
    // Comes last because the task starts running at once; a grant it stored straight away would
    // otherwise be overwritten with "asked".
    if (m_audio.ask)
        spawn(m_audio.ask());
}

void Permissions::refresh()
{
    const auto read = [](const std::function<bool()> &check) { return check ? check() : false; };
    bool changed = false;
    // Collects changes instead of emitting, so listeners hear one signal after all fields are up
    // to date, even if three grants changed.
    const auto update = [&changed](auto &field, auto value) {
        if (field == value)
            return;
        field = std::move(value);
        changed = true;
    };
    update(m_microphone, m_mic && m_mic->status() == Platform::MicPermission::Status::authorised);
    update(m_accessibility, read(m_checks.accessibility));
    update(m_postEvents, read(m_checks.postEvents));
    update(m_screenRecording, read(m_checks.screenRecording));
    update(m_systemAudio, read(m_checks.systemAudio));
    // storedGrant() gives "unasked" for null defaults, so reading it regardless would undo an
    // "asked" set by a request and turn allDone() false again.
    if (m_audio.defaults) // without them the grant lives only here
        update(m_systemAudioGrant, storedGrant(m_audio.defaults));
    if (changed)
        emit grantsChanged();
}

bool Permissions::allDone() const
{
    // "denied" passes too: the user has to have been asked, not to have agreed.
    return m_microphone && m_accessibility && m_systemAudioGrant != QLatin1String("unasked");
}

void Permissions::startWatching(Platform::Clock *clock)
{
    refresh();
    // Assigning the new handle drops the earlier one, so a single watch remains. `clock` is held
    // as a plain pointer and must outlive the watch.
    m_watch = start([self = QPointer<Permissions>(this), clock](CancelToken token) -> QCoro::Task<> {
        while (self && !token.isCancelled()) {
            co_await clock->sleep(std::chrono::seconds(1), token);
            // Both may have changed during the sleep: the object can be destroyed or the watch
            // stopped.
            if (!self || token.isCancelled())
                co_return;
            self->refresh();
        }
    });
}

QList<std::pair<QString, bool>> Permissions::asDictionary() const
{
    // A list of pairs keeps this order, which a map would not. System audio is left out although
    // refresh() reads it.
    return {{QStringLiteral("microphone"), m_microphone},
            {QStringLiteral("accessibility"), m_accessibility},
            {QStringLiteral("postEvents"), m_postEvents},
            {QStringLiteral("screenRecording"), m_screenRecording}};
}

void Permissions::setHelp(const QString &help)
{
    if (m_help == help)
        return;
    m_help = help;
    emit helpChanged();
}

} // namespace Velto
