/*
 * Keeps a cached copy of the grants read from a permission probe and turns requests into a
 * question, a settings panel or a help text. Probe reads enter the cache through refresh(), which
 * runs on the probe's changed signal, on the one-second watch and after a screen-capture request,
 * and sends one grantsChanged however many fields moved. The system-audio requests also write the
 * remembered grant, to the user defaults first where there are some, so that the next refresh()
 * reads the same value back. allDone() and enoughToStart() judge the cache alone, so a first
 * refresh() has to come before they can be true.
 */
#include "Features/Permissions/Permissions.h"

#include "Core/Async/Tasks.h"
#include "Platform/Audio/MicPermission.h"
#include "Platform/Clock.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Permissions/PermissionProbe.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QPointer>

namespace Velto {

using Pane = Platform::PermissionProbe::Pane;

/// A probe over a microphone permission and plain checks, for holders that
/// are given no probe.
class Permissions::MicOnlyProbe final : public Platform::PermissionProbe {
public:
    MicOnlyProbe(Platform::MicPermission *mic, Opener opener) : m_mic(mic), m_opener(std::move(opener)) {}

    // Public so that setChecks() can replace the checks after construction; the reads below call
    // them afresh each time.
    Checks checks;

    bool microphone() const override { return m_mic && m_mic->status() == Platform::MicPermission::Status::authorised; }
    bool accessibility() const override { return read(checks.accessibility); }
    bool postEvents() const override { return read(checks.postEvents); }
    bool screenRecording() const override { return read(checks.screenRecording); }
    bool systemAudio() const override { return read(checks.systemAudio); }
    bool requestMicrophone() override
    {
        // Only an undetermined permission can still be asked for. False sends
        // Permissions::requestMicrophone() on to the settings, also when the microphone is already
        // authorised.
        if (!m_mic || m_mic->status() != Platform::MicPermission::Status::notDetermined)
            return false;
        // The answer shows as soon as it comes, not only at the next poll.
        spawn([](QPointer<MicOnlyProbe> self, Platform::MicPermission *mic) -> QCoro::Task<> {
            // Both pointers are parameters, not captures: parameters live in the coroutine's
            // frame, while captures would go with the temporary lambda. The probe may be destroyed
            // during this wait, so it is checked through QPointer before the signal.
            co_await mic->request();
            if (self)
                emit self->changed();
        }(this, m_mic));
        // True means the question was started, not that it was granted.
        return true;
    }
    // There is nothing to switch on here, so openAccessibility() comes down to opening the panel.
    void requestAccessibility() override {}
    bool openSettings(Pane pane) override
    {
        switch (pane) {
        case Pane::microphone: return m_opener(Panel::microphone);
        case Pane::accessibility: return m_opener(Panel::accessibility);
        // Panel has no value for system audio; false makes Permissions::openSettings() offer its
        // help text.
        case Pane::systemAudio: return false;
        }
        return false;
    }

private:
    // Calling an empty std::function throws, so an unset check has to be caught here and reads as
    // false.
    static bool read(const std::function<bool()> &check) { return check ? check() : false; }

    Platform::MicPermission *m_mic = nullptr;
    Opener m_opener;
};

namespace {

bool openDesktopPanel(Permissions::Panel panel)
{
    using Platform::Keys::SettingsPanel;
    return Platform::Keys::openDesktopSettings(panel == Permissions::Panel::microphone ? SettingsPanel::microphone
                                                                                       : SettingsPanel::accessibility);
}

// Key and values are what the user defaults hold. Renaming one would make a saved grant unknown to
// storedGrant(), which then reads it as unasked.
const QString grantKey = QStringLiteral("systemAudioGrant");
const QString unasked = QStringLiteral("unasked");
const QString asked = QStringLiteral("asked");

// A missing or unknown value counts as unasked: a stored "maybe" lets requestSystemAudio() ask
// again.
QString storedGrant(const Platform::UserDefaults *defaults)
{
    static const QStringList known{unasked, asked, QStringLiteral("allowed"), QStringLiteral("denied")};
    const auto value = defaults ? defaults->stringValue(grantKey) : std::nullopt;
    return value && known.contains(*value) ? *value : unasked;
}

} // namespace

Permissions::Permissions(Platform::PermissionProbe *probe, SystemAudio audio, QObject *parent)
    : QObject(parent), m_probe(probe), m_audio(std::move(audio))
{
    // An answer the probe learns between ticks shows at once.
    if (m_probe)
        connect(m_probe, &Platform::PermissionProbe::changed, this, &Permissions::refresh);
}

Permissions::Permissions(Platform::PermissionProbe *probe, QObject *parent) : Permissions(probe, SystemAudio(), parent)
{
}

// MicOnlyProbe calls its opener without testing it, so an empty one is replaced by
// openDesktopPanel() here.
Permissions::Permissions(Platform::MicPermission *mic, Opener opener, QObject *parent)
    : QObject(parent),
      m_ownProbe(std::make_unique<MicOnlyProbe>(mic, opener ? std::move(opener) : Opener(openDesktopPanel)))
{
    // The rest of the class reaches either kind of probe through m_probe; m_ownProbe holds the
    // ownership and tells setChecks() that checks apply.
    m_probe = m_ownProbe.get();
    connect(m_probe, &Platform::PermissionProbe::changed, this, &Permissions::refresh);
}

// Defined here because destroying the unique_ptr needs the complete MicOnlyProbe, which the header
// only declares.
Permissions::~Permissions() = default;

// Does nothing for a holder built over a given probe. New checks show from the next refresh() on,
// as none is run here.
void Permissions::setChecks(Checks checks)
{
    if (m_ownProbe)
        m_ownProbe->checks = std::move(checks);
}

void Permissions::requestMicrophone()
{
    if (m_probe && m_probe->requestMicrophone())
        return;
    openSettings(QStringLiteral("Privacy_Microphone"));
}

void Permissions::requestAccessibility()
{
    if (m_probe)
        m_probe->requestAccessibility();
}

void Permissions::openAccessibility()
{
    requestAccessibility();
    openSettings(QStringLiteral("Privacy_Accessibility"));
}

bool Permissions::openSettings(const QString &pane)
{
    struct Entry {
        const char *pane;
        Pane target;
        const char *help;
    };
    // Names are matched exactly, and the first match decides. Each entry pairs the panel to open
    // with the text shown when it can't be opened.
    static const Entry entries[] = {
        {"Privacy_Microphone", Pane::microphone,
         "Open your desktop's Settings and allow the microphone under Privacy, then check that it isn't muted "
         "in the sound settings."},
        {"Privacy_Accessibility", Pane::accessibility,
         "Open your desktop's Settings and turn on an accessibility feature, such as the screen reader, so Velto "
         "can read other applications."},
        {"Privacy_AudioCapture", Pane::systemAudio,
         "Velto hears this computer's sound through the sound server, which asks nothing. If calls come out "
         "silent, check the output in your desktop's sound settings."},
    };
    for (const Entry &entry : entries) {
        if (pane != QLatin1String(entry.pane))
            continue;
        // An opened panel also clears the help that an earlier failed request left behind.
        if (m_probe && m_probe->openSettings(entry.target)) {
            setHelp({});
            return true;
        }
        setHelp(QString::fromUtf8(entry.help));
        return false;
    }
    // An unknown name never reaches the probe and gets this general text.
    setHelp(QStringLiteral("Open your desktop's Settings to allow this."));
    return false;
}

void Permissions::requestScreenCapture()
{
    // Nothing asks the user for screen grabs here: they work in an X11
    // session and nowhere else.
    refresh();
    // Comes after refresh(), which brings m_screenRecording up to date and may itself put an
    // accessibility problem into the help; this text, or the empty one, replaces it.
    setHelp(m_screenRecording ? QString()
                              : QStringLiteral("Spotter reads your screen in an X11 session. Choose an X11 (Xorg) "
                                               "session when you log in to let it see your screen."));
}

// Changes the cached grant only. Callers write the user defaults themselves, before calling this.
void Permissions::setGrant(const QString &grant)
{
    if (m_systemAudioGrant == grant)
        return;
    m_systemAudioGrant = grant;
    emit grantsChanged();
}

void Permissions::openSystemAudio()
{
    openSettings(QStringLiteral("Privacy_AudioCapture"));
    // The stored grant wins over the cached one, since another holder may have changed it. With
    // "denied" stored and "unasked" cached, nothing is written and the cache becomes "denied".
    QString grant = m_audio.defaults ? storedGrant(m_audio.defaults) : m_systemAudioGrant;
    if (grant == unasked) {
        grant = asked;
        if (m_audio.defaults)
            m_audio.defaults->set(grantKey, grant);
    }
    setGrant(grant);
}

void Permissions::requestSystemAudio()
{
    const QString current = m_audio.defaults ? storedGrant(m_audio.defaults) : m_systemAudioGrant;
    // Asked, allowed and denied all end here, so the question isn't put a second time.
    if (current != unasked) {
        openSystemAudio();
        return;
    }
    // Recorded before the question starts, so a second press while it runs opens the settings
    // instead of asking again. The grant becomes asked even when no `ask` was given.
    if (m_audio.defaults)
        m_audio.defaults->set(grantKey, asked);
    setGrant(asked);
    if (m_audio.ask)
        spawn(m_audio.ask());
}

void Permissions::refresh()
{
    bool changed = false;
    // Notes a change without signalling, so listeners hear of it once all the fields are up to
    // date.
    const auto update = [&changed](auto &field, auto value) {
        if (field == value)
            return;
        field = std::move(value);
        changed = true;
    };
    if (m_probe) {
        update(m_microphone, m_probe->microphone());
        update(m_accessibility, m_probe->accessibility());
        update(m_postEvents, m_probe->postEvents());
        update(m_screenRecording, m_probe->screenRecording());
        update(m_systemAudio, m_probe->systemAudio());
    }
    if (m_audio.defaults) // without them the grant lives only here
        update(m_systemAudioGrant, storedGrant(m_audio.defaults));
    if (m_probe) {
        // A request that did not hold says why where help shows; the words
        // go once it holds.
        const QString problem = m_accessibility ? QString() : m_probe->accessibilityProblem();
        // Help is touched only when the problem changes. Otherwise each tick of the watch would
        // overwrite the help of a later request with the same old problem.
        if (problem != m_accessibilityProblem) {
            // An ended problem clears the help only if its own words still stand there. If a
            // failed microphone request has replaced them since, that text stays.
            if (!problem.isEmpty())
                setHelp(problem);
            else if (m_help == m_accessibilityProblem)
                setHelp({});
            // Stored last, because the comparison with m_help above needs the previous problem.
            m_accessibilityProblem = problem;
            changed = true;
        }
    }
    if (changed)
        emit grantsChanged();
}

// A denied system-audio grant counts as done too: the user has only to have been asked. Whether
// sound can be captured, m_systemAudio, plays no part.
bool Permissions::allDone() const
{
    return m_microphone && m_accessibility && m_systemAudioGrant != unasked;
}

// With the microphone on, accessibility off, keys postable and the grant "asked", this is true
// while allDone() is false.
bool Permissions::enoughToStart() const
{
    // Without the accessibility bus words are still typed where keys can be
    // posted: only reading fields is missing, which holds nothing back.
    return m_microphone && (m_accessibility || m_postEvents) && m_systemAudioGrant != unasked;
}

void Permissions::startWatching(Platform::Clock *clock)
{
    // Reads at once, as the loop sleeps before its first read and the values would otherwise be a
    // second late.
    refresh();
    m_watch = start([self = QPointer<Permissions>(this), clock](CancelToken token) -> QCoro::Task<> {
        while (self && !token.isCancelled()) {
            co_await clock->sleep(std::chrono::seconds(1), token);
            // The object may have gone or the watch been stopped during the sleep, so the loop's
            // condition is tested again before `self` is used.
            if (!self || token.isCancelled())
                co_return;
            self->refresh();
        }
    });
}

// Holds the last values read and leaves out both the system-audio read and its grant.
QList<std::pair<QString, bool>> Permissions::asDictionary() const
{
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

#include "moc_Permissions.cpp"
