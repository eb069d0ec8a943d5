/*
 * Keeps the last known state of each permission and emits changed() when one moves. The
 * accessibility switch is read and set over D-Bus, and each answer or signal ends in setSwitch()
 * and setProblem() on the main thread. Sound sources are counted by SourceWatch: a pool thread
 * connects, the server's loop thread counts into atomics, and a queued sourcesChanged() brings the
 * result to the main thread. The probe and the connecting job share the SourceWatch, so the
 * destructor must call its close() to cut the way back to the probe.
 */
#include "Platform/Permissions/SystemPermissionProbe.h"

#include "Platform/DBusAnswer.h"

#include "Platform/Audio/PulseConnection.h"
#include "Platform/Keys/KeyPoster.h"
#include "Platform/Keys/KeySource.h"
#include "Platform/Keys/SessionKind.h"
#include "Platform/Screen/ScreenGrabber.h"

#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>

#include <atomic>
#include <mutex>

namespace Velto::Platform {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");

} // namespace

/// The sound server's sources, counted on the server's own loop thread and
/// counted again on every source event. Shared with the thread that
/// connects, so the probe can go while a connection is being made.
struct SystemPermissionProbe::SourceWatch {
    // Closing the connection waits for the loop thread to end, so a loop callback that wanted this
    // lock would deadlock with the thread closing it.
    std::mutex lock;      // the connection's lifetime; never taken on the loop thread
    std::mutex probeLock; // `probe`, which the loop thread reads
    PulseConnection conn;
    SystemPermissionProbe *probe = nullptr;
    bool closing = false;
    std::atomic<bool> busy{false};
    std::atomic<bool> connected{false};
    std::atomic<int> sources{0};
    std::atomic<int> monitors{0}; // sources that monitor an output
    int counting = 0;             // loop thread only
    int countingMonitors = 0;     // loop thread only

    // Callable from the loop thread or a worker. The call is only queued while probeLock is held,
    // so close() can't clear the probe halfway through, and Qt discards calls still queued for a
    // destroyed object.
    void tell()
    {
        std::lock_guard guard(probeLock);
        if (probe)
            QMetaObject::invokeMethod(probe, &SystemPermissionProbe::sourcesChanged, Qt::QueuedConnection);
    }

    // Under the loop lock.
    void count()
    {
        // These two gather the running totals while the list arrives; readers see only the
        // atomics, which are written at its end.
        counting = 0;
        countingMonitors = 0;
        pa_operation *op = pa_context_get_source_info_list(
            conn.ctx,
            [](pa_context *, const pa_source_info *info, int eol, void *self) {
                auto *watch = static_cast<SourceWatch *>(self);
                if (eol) {
                    // Both exchanges are done before the test, since a || between them would skip
                    // the second once the first had changed.
                    const bool sourcesMoved = watch->sources.exchange(watch->counting) != watch->counting;
                    const bool monitorsMoved = watch->monitors.exchange(watch->countingMonitors)
                                               != watch->countingMonitors;
                    if (sourcesMoved || monitorsMoved)
                        watch->tell();
                    return;
                }
                if (!info)
                    return;
                // An output's monitor is itself listed as a source, so it raises both counters:
                // one microphone and two monitors give 3 and 2.
                ++watch->counting;
                if (info->monitor_of_sink != PA_INVALID_INDEX)
                    ++watch->countingMonitors;
            },
            this);
        // Gives up our reference only; the request goes on and the callback still runs.
        if (op)
            pa_operation_unref(op);
    }

    // On a worker thread: connects, subscribes and counts once.
    void connect()
    {
        std::unique_lock guard(lock);
        if (closing)
            return;
        // Clears away what a lost connection left behind before opening anew.
        conn.close();
        if (!conn.open("Velto permissions").isEmpty()) {
            conn.close();
            guard.unlock();
            // Both counters must be zeroed, so the first exchange is stored rather than put in the
            // ||. A first attempt that fails finds them at 0 already and tells nobody.
            const bool hadSources = sources.exchange(0) != 0;
            if ((monitors.exchange(0) != 0) || hadSources)
                tell();
            return;
        }
        // The loop thread is running by now; its lock keeps callbacks out until both are installed
        // and the first count is asked for.
        pa_threaded_mainloop_lock(conn.loop);
        pa_context_set_state_callback(
            conn.ctx,
            [](pa_context *ctx, void *self) {
                auto *watch = static_cast<SourceWatch *>(self);
                // Wakes whoever waits on the loop for a change of the context's state.
                pa_threaded_mainloop_signal(watch->conn.loop, 0);
                if (PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx)))
                    return;
                // The server went away: no source until a request connects again.
                watch->connected = false;
                const bool hadSources = watch->sources.exchange(0) != 0;
                if ((watch->monitors.exchange(0) != 0) || hadSources)
                    watch->tell();
            },
            this);
        pa_context_set_subscribe_callback(
            conn.ctx,
            [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) {
                // Runs on the loop thread, which holds the loop lock during callbacks, as count()
                // requires. The kind of event doesn't matter, because the whole list is asked for
                // again.
                static_cast<SourceWatch *>(self)->count();
            },
            this);
        if (pa_operation *op = pa_context_subscribe(conn.ctx, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
            pa_operation_unref(op);
        // Set under the loop lock: the state callback that clears it can't run until the unlock,
        // so its false is never overwritten here.
        connected = true;
        count();
        pa_threaded_mainloop_unlock(conn.loop);
    }

    // Main thread: counts again, connecting first when not connected.
    void recheck(const std::shared_ptr<SourceWatch> &self)
    {
        // `connected` is read before the lock is taken, so the loop and context are checked again
        // once it is held.
        if (connected) {
            std::lock_guard guard(lock);
            if (conn.loop && conn.ctx) {
                pa_threaded_mainloop_lock(conn.loop);
                count();
                pa_threaded_mainloop_unlock(conn.loop);
            }
            return;
        }
        // One connection attempt at a time: a request made meanwhile returns at once and relies on
        // the count that attempt makes.
        if (busy.exchange(true))
            return;
        // Connecting may block, so it runs on a pool thread. The captured shared_ptr keeps this
        // object alive should the probe go first.
        QThreadPool::globalInstance()->start([self] {
            self->connect();
            self->busy = false;
        });
    }

    // The probe is cleared first, so callbacks that run while the connection closes reach nobody.
    // probeLock is released before conn.close(), since the loop thread may be waiting for it in
    // tell().
    void close()
    {
        {
            std::lock_guard guard(probeLock);
            probe = nullptr;
        }
        std::lock_guard guard(lock);
        closing = true;
        conn.close();
        connected = false;
    }
};

SystemPermissionProbe::SystemPermissionProbe(Keys::KeySource *keys, Keys::KeyPoster *poster, ScreenGrabber *grabber,
                                             QDBusConnection bus, QObject *parent)
    : PermissionProbe(parent), m_keys(keys), m_poster(poster), m_grabber(grabber), m_bus(std::move(bus)),
      m_sources(std::make_shared<SourceWatch>())
{
    // Set before any other thread knows this object, so probeLock isn't needed yet.
    m_sources->probe = this;
    m_sources->recheck(m_sources);

    // The switch is read when the bus launcher appears and followed through
    // its change signal; a launcher that leaves takes reading with it.
    auto *watcher =
        new QDBusServiceWatcher(busService, m_bus,
                                QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
                                this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &SystemPermissionProbe::readSwitch);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setSwitch(false); });
    m_bus.connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onProperties(QDBusMessage)));
    // The watchers report only later changes, so the present state is asked for once, after they
    // are in place to catch a change in between.
    readSwitch();
}

SystemPermissionProbe::~SystemPermissionProbe()
{
    m_sources->close();
}

bool SystemPermissionProbe::microphone() const
{
    return m_microphone;
}

bool SystemPermissionProbe::accessibility() const
{
    return m_a11yOn;
}

// Asked once, then remembered; without a poster the remembered answer is false.
bool SystemPermissionProbe::postEvents() const
{
    // Whether XTest answers does not change within a session.
    if (!m_canPost)
        m_canPost = m_poster && m_poster->canPost();
    return *m_canPost;
}

bool SystemPermissionProbe::systemAudio() const
{
    return m_systemAudio;
}

// Asked of the grabber on each call, unlike postEvents(); false without one.
bool SystemPermissionProbe::screenRecording() const
{
    return m_grabber && m_grabber->preflight();
}

bool SystemPermissionProbe::requestMicrophone()
{
    // Nothing asks the user here; looking again is all a request can do.
    m_sources->recheck(m_sources);
    return false;
}

bool SystemPermissionProbe::atspiInstalled()
{
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("dbus-1/services/org.a11y.Bus.service"))
                .isEmpty();
}

// Puts the cause first, then what still works, then the remedy for an installed bus; without
// at-spi2-core the remedy is already part of the first sentence.
QString SystemPermissionProbe::noBusText(bool installed, bool typesWithout)
{
    // Said of the desktop session, never "sign in": that reads as Velto's own.
    QString text =
        installed
            ? QStringLiteral("at-spi2-core is installed, but this desktop session didn't start its accessibility bus.")
            : QStringLiteral("No accessibility bus on this computer: install at-spi2-core, then log out of the desktop "
                             "and back in.");
    if (typesWithout)
        text += QStringLiteral(" Words are still typed, by keys; without the bus Velto can't read fields, so "
                               "corrections are off.");
    if (installed)
        text += QStringLiteral(" Desktops such as GNOME and KDE start the bus; elsewhere run "
                               "/usr/libexec/at-spi-bus-launcher in your session's startup.");
    return text;
}

QString SystemPermissionProbe::noBusText() const
{
    return noBusText(atspiInstalled(), postEvents());
}

QString SystemPermissionProbe::refusedText(const QString &why)
{
    return QStringLiteral("This desktop refused to turn accessibility on (%1). Turn on an accessibility feature, such "
                          "as the screen reader, in your desktop's Settings.")
        .arg(why);
}

QString SystemPermissionProbe::resetText()
{
    return QStringLiteral("This desktop turned accessibility off again. Turn on an accessibility feature, such as the "
                          "screen reader, in your desktop's Settings.");
}

// Sends the switch and returns. An error reply is turned into a problem text; a success is checked
// by readBack(), since accepting the call doesn't prove the value held.
void SystemPermissionProbe::requestAccessibility()
{
    // Set before the call goes out, so that a signal switching it off again is already taken as a
    // reset by onProperties(). It stays set for the probe's life.
    m_asked = true;
    // GTK and Qt applications that read the desktop's toolkit setting at
    // start-up follow it; the switch on the bus is what answers now.
    if (const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings")); !gsettings.isEmpty())
        QProcess::startDetached(gsettings, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                            QStringLiteral("toolkit-accessibility"), QStringLiteral("true")});
    QDBusMessage message =
        QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant; a bare bool would give the call the wrong
    // signature.
    message << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            // These five mean that nothing answers for the bus. Anything else is a refusal, quoted
            // by its message or, when that is empty, by the error's name.
            switch (error.type()) {
            case QDBusError::ServiceUnknown:
            case QDBusError::NoServer:
            case QDBusError::Disconnected:
            case QDBusError::UnknownObject:
            case QDBusError::UnknownInterface: setProblem(noBusText()); break;
            default: setProblem(refusedText(error.message().isEmpty() ? error.name() : error.message())); break;
            }
            setSwitch(false);
            return;
        }
        readBack();
    });
}

// The caller connects to `finished` and deletes the watcher there. The signal comes from the event
// loop, so connecting after this returns misses nothing.
QDBusPendingCallWatcher *SystemPermissionProbe::askSwitch()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    message << statusInterface << QStringLiteral("IsEnabled");
    return new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
}

void SystemPermissionProbe::readBack()
{
    connect(askSwitch(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        const bool on = DBus::variantReply<bool>(done->reply()).value_or(false);
        // Three outcomes: on clears the text, an error reply means no bus, and an answer of off or
        // of another type reads as a reset. The text is set before the switch, so it is current
        // when the switch's own change is told.
        setProblem(on ? QString() : (reply.isError() ? noBusText() : resetText()));
        setSwitch(on);
    });
}

bool SystemPermissionProbe::openSettings(Pane pane)
{
    using Keys::SettingsPanel;
    switch (pane) {
    case Pane::microphone:
    // Both kinds of sound capture share one settings panel.
    case Pane::systemAudio: return Keys::openDesktopSettings(SettingsPanel::microphone);
    case Pane::accessibility: return Keys::openDesktopSettings(SettingsPanel::accessibility);
    }
    return false;
}

void SystemPermissionProbe::readSwitch()
{
    connect(askSwitch(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // An error or an answer that isn't a bool counts as off. No problem text is set here, as
        // the user may not have asked for anything.
        setSwitch(DBus::variantReply<bool>(done->reply()).value_or(false));
    });
}

void SystemPermissionProbe::onProperties(const QDBusMessage &signal)
{
    // Read only in the signal's own types: a change of another shape is none.
    const auto interface = DBus::argument<QString>(signal, 0);
    const auto changed = DBus::argument<QVariantMap>(signal, 1);
    const auto invalidated = DBus::argument<QStringList>(signal, 2);
    // Other interfaces can announce their properties from the same object path.
    if (!interface || !changed || !invalidated || *interface != statusInterface)
        return;
    const auto it = changed->constFind(QStringLiteral("IsEnabled"));
    if (it != changed->constEnd()) {
        const auto on = DBus::read<bool>(*it);
        if (!on)
            return;
        // Switched off after the user asked for it: the desktop reset it.
        if (m_asked)
            setProblem(*on ? QString() : resetText());
        // When the signal names the property without its value, the branch below asks the bus for
        // it.
        setSwitch(*on);
    } else if (invalidated->contains(QStringLiteral("IsEnabled")))
        readSwitch();
}

void SystemPermissionProbe::setProblem(const QString &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit changed();
}

void SystemPermissionProbe::setSwitch(bool on)
{
    // Done before the comparison, so an old problem goes away even when the switch was already
    // known to be on.
    if (on)
        setProblem({});
    if (m_a11yOn == on)
        return;
    m_a11yOn = on;
    emit changed();
}

void SystemPermissionProbe::sourcesChanged()
{
    const bool microphone = m_sources->sources.load() > 0;
    const bool systemAudio = m_sources->monitors.load() > 0;
    // Only the step between none and some matters: monitors going from 1 to 2 changes nothing,
    // from 1 to 0 does. Both members are stored before the signal, so a listener sees them in
    // step.
    if (microphone == m_microphone && systemAudio == m_systemAudio)
        return;
    m_microphone = microphone;
    m_systemAudio = systemAudio;
    emit changed();
}

} // namespace Velto::Platform

#include "moc_SystemPermissionProbe.cpp"
