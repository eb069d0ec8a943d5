// The Wayland chord and hot keys against a stand-in portal on a private
// D-Bus bus.

#include "Platform/Keys/PortalChord.h"

#include "Support/DBusShapes.h"
#include "Support/RunTask.h"

#include "Support/SystemTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QKeySequence>

namespace {
struct TriggerEntry {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &arg, const TriggerEntry &e)
{
    arg.beginStructure();
    arg << e.id << e.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, TriggerEntry &e)
{
    arg.beginStructure();
    arg >> e.id >> e.properties;
    arg.endStructure();
    return arg;
}
} // namespace

Q_DECLARE_METATYPE(TriggerEntry)

using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Offered {
    QString signature; ///< the D-Bus type the list came as
    QMap<QString, QVariantMap> shortcuts;
};

Offered readShortcuts(const QVariant &value)
{
    Offered offered;
    const QDBusArgument list = value.value<QDBusArgument>();
    offered.signature = list.currentSignature();
    list.beginArray();
    while (!list.atEnd()) {
        QString id;
        QVariantMap props;
        list.beginStructure();
        list >> id >> props;
        list.endStructure();
        offered.shortcuts.insert(id, props);
    }
    list.endArray();
    return offered;
}

// Answers CreateSession and BindShortcuts the way the portal does: a
// request handle at once, the result later as a Response signal. Like
// Plasma 5.27's it can take the shortcuts with the session and answer
// with their triggers; else they are bound by BindShortcuts.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus))
    {
        qDBusRegisterMetaType<TriggerEntry>();
        qDBusRegisterMetaType<QList<TriggerEntry>>();
    }
    // It answers on the test's portal thread: gone from the bus first.
    ~FakePortal() override
    {
        m_bus.unregisterObject(path, QDBusConnection::UnregisterTree);
        m_bus.unregisterObject(QStringLiteral("/kglobalaccel"));
        // Calls already handed to its thread (a session's Close) are
        // delivered there before it goes.
        if (thread() != QThread::currentThread())
            QMetaObject::invokeMethod(
                this, [] {}, Qt::BlockingQueuedConnection);
    }

    QStringList calls;
    /// False: a portal without a backend that binds global shortcuts (GNOME's).
    bool offersShortcuts = true;
    QString boundTrigger;
    QMap<QString, QVariantMap> bound; // every shortcut offered, by id
    QString offeredSignature;
    uint bindResponse = 0;
    /// Answers CreateSession with the shortcuts and their triggers.
    bool bindsOnCreate = false;
    /// Sent as the answers' "shortcuts" instead of the list of triggers.
    std::optional<QVariant> shortcutsAnswer;
    /// Instead of the session path: another value, or none at all (invalid).
    std::optional<QVariant> sessionHandle;
    bool oddResponse = false;    ///< CreateSession's Response is (us), not (ua{sv})
    bool secondResponse = false; ///< CreateSession's request answers twice, the second with another session
    bool silent = false;         ///< the version question waits for answerHeld()

    bool held() const
    {
        QMutexLocker lock(&m_heldMutex);
        return !m_held.isEmpty();
    }
    void answerHeld()
    {
        QMutexLocker lock(&m_heldMutex);
        for (const QDBusMessage &m : std::as_const(m_held))
            m_bus.send(m.createReply(QVariant::fromValue(QDBusVariant(1u))));
        m_held.clear();
    }
    /// The desktop's words for each id's trigger; ids missing get none.
    QMap<QString, QString> triggers{{"dictate", "Alt+Space"}, {"toggle", "Ctrl+Alt+K"}, {"listen", "Meta+Shift+\\"}};
    /// The last session made: one path for all, or, like the real portal's,
    /// one per session token (`sessionPerToken`).
    QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/velto");
    bool sessionPerToken = false;
    QStringList closed; ///< sessions closed by the client

    // kglobalaccel, which holds the keys behind Plasma's portal: a key goes
    // to the first session's component that asks for it and stays there,
    // as Plasma 5.27 does.
    bool kglobalaccel = true;
    QMap<int, QStringList> holders; ///< key → the action id holding it

    /// Whether kglobalaccel runs, and who holds `trigger` (in Qt's words)
    /// before any session asks: `action`, or no one where it is empty.
    void heldBefore(bool runs, const QString &trigger, const QStringList &action)
    {
        kglobalaccel = runs;
        holders.clear();
        if (!action.isEmpty())
            holders.insert(QKeySequence::fromString(trigger)[0].toCombined(), action);
    }

    void hold(const QString &component)
    {
        for (auto it = bound.cbegin(); it != bound.cend(); ++it) {
            const QKeySequence keys = QKeySequence::fromString(triggers.value(it.key()), QKeySequence::NativeText);
            if (!keys.isEmpty() && !holders.contains(keys[0].toCombined()))
                holders.insert(keys[0].toCombined(),
                               {component, it.key(), component, it.value().value("description").toString()});
        }
    }

    QString introspect(const QString &) const override { return {}; }

    void take(const QVariant &list)
    {
        const Offered offered = readShortcuts(list);
        offeredSignature = offered.signature;
        bound = offered.shortcuts;
        boundTrigger = bound.value("dictate").value("preferred_trigger").toString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.path() == QLatin1String("/kglobalaccel")) {
            // The active keys of an action: 0 where it holds none.
            if (!kglobalaccel || message.member() != QLatin1String("shortcut"))
                return false;
            const QStringList action = qdbus_cast<QStringList>(message.arguments().value(0));
            QList<int> keys{0};
            for (auto it = holders.cbegin(); it != holders.cend(); ++it)
                if (it.value().mid(0, 2) == action.mid(0, 2))
                    keys = {it.key()};
            connection.send(message.createReply(QVariant::fromValue(keys)));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session")) {
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const bool version = offersShortcuts && message.arguments().value(0).toString() == shortcuts
                                 && message.arguments().value(1).toString() == QLatin1String("version");
            if (silent) {
                QMutexLocker lock(&m_heldMutex);
                message.setDelayedReply(true);
                m_held << message;
                return true;
            }
            connection.send(
                version ? message.createReply(QVariant::fromValue(QDBusVariant(1u)))
                        : message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface")));
            return true;
        }
        calls << message.member();
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().last());
        QString sender = message.service();
        sender.remove(0, 1).replace(u'.', u'_');
        const QString request =
            path + QStringLiteral("/request/") + sender + u'/' + options.value("handle_token").toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        uint response = 0;
        if (message.member() == QLatin1String("CreateSession")) {
            if (sessionPerToken)
                session = path + QStringLiteral("/session/1_1/") + options.value("session_handle_token").toString();
            if (!sessionHandle)
                results.insert(QStringLiteral("session_handle"), session);
            else if (sessionHandle->isValid())
                results.insert(QStringLiteral("session_handle"), *sessionHandle);
            if (options.contains("shortcuts"))
                take(options.value("shortcuts"));
            if (bindsOnCreate) {
                results.insert(QStringLiteral("shortcuts"), shortcutsAnswer.value_or(triggerList()));
                hold(session.section(u'/', -1));
            }
            if (oddResponse) {
                QDBusMessage odd = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                              QStringLiteral("Response"));
                odd << 0u << session;
                connection.send(odd);
                return true;
            }
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            take(message.arguments().at(1));
            response = bindResponse;
            if (response == 0) {
                results.insert(QStringLiteral("shortcuts"), shortcutsAnswer.value_or(triggerList()));
                hold(session.section(u'/', -1));
            }
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
        if (secondResponse && message.member() == QLatin1String("CreateSession")) {
            results.insert(QStringLiteral("session_handle"), session + QStringLiteral("/forged"));
            QDBusMessage again = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                            QStringLiteral("Response"));
            again << 0u << results;
            connection.send(again);
        }
        return true;
    }

    // The answer's a(sa{sv}): each offered id with the trigger the desktop gave it.
    QVariant triggerList() const
    {
        QList<TriggerEntry> list;
        for (auto it = bound.cbegin(); it != bound.cend(); ++it) {
            QVariantMap props{{"description", it.value().value("description")}};
            if (triggers.contains(it.key()))
                props.insert("trigger_description", triggers.value(it.key()));
            list.append({it.key(), props});
        }
        return QVariant::fromValue(list);
    }

    void emitShortcut(bool activated, const QString &sessionPath, const QString &id = QStringLiteral("dictate"))
    {
        emitSignal(activated, QVariant::fromValue(QDBusObjectPath(sessionPath)), id);
    }
    /// Activated or Deactivated with these first two arguments, of any type.
    void emitSignal(bool activated, const QVariant &sessionArgument, const QVariant &id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, shortcuts,
                                       activated ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
        signal << sessionArgument << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    /// ShortcutsChanged with `list` as its shortcuts.
    void emitShortcutsChanged(const QVariant &list)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, shortcuts, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << list;
        m_bus.send(signal);
    }

    /// The user gave the shortcuts other triggers in the desktop's settings.
    void changeTriggers(QMap<QString, QString> now)
    {
        triggers = std::move(now);
        hold(session.section(u'/', -1));
        QDBusMessage signal = QDBusMessage::createSignal(path, shortcuts, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << triggerList();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_heldMutex;
    QList<QDBusMessage> m_held;
};

const QList<PortalHotKeys::Offer> spotterOffers{{1, "toggle", "Show or hide Spotter"},
                                                {2, "listen", "Start or stop listening"},
                                                {3, "ask", "Ask about the screen"}};

class PortalChordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon is not available");
        // A bus that starts no service: the machine's own portal, where one
        // is installed, would answer for the fake one (asking for the
        // interface's version starts it).
        ASSERT_TRUE(busFolder.isValid());
        const QString config = busFolder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
                   + busFolder.path().toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                     "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        if (!bus.waitForReadyRead(5000))
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("dbus-daemon did not start");
        address = QString::fromUtf8(bus.readLine()).trimmed();
        portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("portal")));
        clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        ASSERT_TRUE(portalBus->isConnected() && clientBus->isConnected());
        portalThread.start();
    }

    void TearDown() override
    {
        portalThread.quit();
        portalThread.wait();
        portalBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.kill();
        bus.waitForFinished();
    }

    // The portal answers from a thread of its own, as from a process of its
    // own: the client asks some things of it blocking.
    void servePortal(FakePortal &portal)
    {
        ASSERT_TRUE(portalBus->registerVirtualObject(path, &portal, QDBusConnection::SubPath));
        ASSERT_TRUE(portalBus->registerVirtualObject(QStringLiteral("/kglobalaccel"), &portal));
        portal.moveToThread(&portalThread);
        ASSERT_TRUE(portalBus->registerService(service));
        ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.kde.kglobalaccel")));
    }

    QTemporaryDir busFolder;
    QProcess bus;
    QThread portalThread;
    QString address;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<QDBusConnection> clientBus;
};

// Whether a portal binds keys is asked, never awaited: the chord says so
// once the bus answered.
TEST_F(PortalChordTest, NoPortalNoChord)
{
    WaylandKeySource source(*clientBus);
    EXPECT_FALSE(source.globalKeysAllowed());
    EXPECT_FALSE(source.createTap([](const RawKeyEvent &) { return true; }));
    auto chord = source.registerChord([](bool) {});
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->binding().state, ChordBinding::State::waiting);
    ASSERT_TRUE(waitUntil([&] { return chord->binding().state != ChordBinding::State::waiting; }));
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::unavailable, {}}));

    // A portal that comes later binds the key at the next arming.
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    servePortal(portal);
    chord.reset();
    chord = source.registerChord([](bool) {});
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->binding().state == ChordBinding::State::bound; }));
}

TEST_F(PortalChordTest, APortalWithoutGlobalShortcutsBindsNothing)
{
    // GNOME's portal runs, but none of its backends binds global shortcuts.
    FakePortal portal(*portalBus);
    portal.offersShortcuts = false;
    servePortal(portal);
    WaylandKeySource source(*clientBus);
    auto chord = source.registerChord([](bool) {});
    ASSERT_TRUE(chord);
    auto keys = source.createHotKeys(spotterOffers, {});
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->grab(1, 42, 0x100)) << "not known yet";
    ASSERT_TRUE(
        waitUntil([&] { return chord->binding().state != ChordBinding::State::waiting && !keys->grab(1, 42, 0x100); }));
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::unavailable, {}}));
    EXPECT_EQ(keys->desktopLabel(1), QString()) << "no key shown: the desktop bound none";
    EXPECT_TRUE(portal.calls.isEmpty()) << portal.calls.join(u',').toStdString();
}

// A portal that never answers the question whether it binds keys keeps the
// key waiting, and Velto's own thread free.
TEST_F(PortalChordTest, ASilentPortalKeepsTheChordWaitingWithoutHoldingTheThread)
{
    FakePortal portal(*portalBus);
    portal.silent = true;
    servePortal(portal);
    auto chord = PortalChord::create(*clientBus, [](bool) {});
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->binding().state, ChordBinding::State::waiting);
    // The portal answers only once the test (this thread) lets it.
    ASSERT_TRUE(waitUntil([&] { return portal.held(); }));
    portal.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return chord->bound(); }));
}

// Whoever owns the portal's name may answer in any shape: only a session
// handle that is one of the portal's session paths makes a session, a
// Response of another shape ends the request, and only a request's first
// Response counts.
TEST_F(PortalChordTest, AnswersOfAnotherShapeBindNothing)
{
    struct Case {
        const char *name;
        std::function<void(FakePortal &)> answer;
        bool bound;
    };
    FakePortal portal(*portalBus);
    QList<Case> cases{
        {"a Response of another signature", [](FakePortal &p) { p.oddResponse = true; }, false},
        {"a second Response with another session", [](FakePortal &p) { p.secondResponse = true; }, true},
    };
    for (const Velto::Testing::SessionHandleShape &shape : Velto::Testing::sessionHandleShapes(portal.session))
        cases.append({shape.name, [value = shape.value](FakePortal &p) { p.sessionHandle = value; }, shape.names});
    portal.bindsOnCreate = true;
    servePortal(portal);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.sessionHandle.reset();
        portal.oddResponse = portal.secondResponse = false;
        c.answer(portal);
        QList<bool> presses;
        auto chord = PortalChord::create(*clientBus, [&](bool pressed) { presses << pressed; });
        ASSERT_TRUE(chord);
        ASSERT_TRUE(waitUntil([&] { return chord->binding().state != ChordBinding::State::waiting; }))
            << "still setting up the key";
        EXPECT_EQ(chord->bound(), c.bound);
        if (!c.bound)
            continue;
        // Presses count from the first answer's session only.
        portal.emitShortcut(true, portal.session + QStringLiteral("/forged"));
        portal.emitShortcut(true, portal.session);
        ASSERT_TRUE(waitUntil([&] { return !presses.isEmpty(); }));
        EXPECT_EQ(presses, QList<bool>{true});
    }
}

TEST_F(PortalChordTest, OffersTheChordWithTheSessionBindsItAndHoldsFromActivatedToDeactivated)
{
    FakePortal portal(*portalBus);
    servePortal(portal);
    WaylandKeySource source(*clientBus);
    QList<bool> presses;
    auto chord = source.registerChord([&](bool pressed) { presses << pressed; });
    ASSERT_TRUE(chord);
    auto *portalChord = static_cast<PortalChord *>(chord.get());
    int changes = 0;
    chord->setBindingChanged([&] { ++changes; });
    EXPECT_EQ(chord->binding().state, ChordBinding::State::waiting);
    ASSERT_TRUE(waitUntil([&] { return portalChord->bound(); }));
    // A portal that answers the session without the shortcuts is asked to bind them.
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "BindShortcuts"}));
    EXPECT_EQ(portal.offeredSignature, "a(sa{sv})");
    EXPECT_EQ(portal.boundTrigger, "ALT+space");
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::bound, "Alt+Space"}));
    EXPECT_GE(changes, 1);

    portal.emitShortcut(true, "/some/other/session");
    portal.emitShortcut(true, portal.session, "other");
    portal.emitShortcut(false, portal.session); // not held: nothing
    // Held: the portal repeats Activated with the keyboard's repeat, timestamps 0.
    for (int repeat = 0; repeat < 5; ++repeat)
        portal.emitShortcut(true, portal.session);
    portal.emitShortcut(false, portal.session);
    portal.emitShortcut(true, portal.session);
    portal.emitShortcut(false, portal.session);
    portal.emitShortcut(true, portal.session, "sentinel");
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 4; }));
    // Signals arrive in order; let the last one through before judging.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(presses, (QList<bool>{true, false, true, false}));
}

TEST_F(PortalChordTest, APortalThatTakesTheShortcutsWithTheSessionIsNeverAskedToBindThem)
{
    // Plasma 5.27: the triggers come in CreateSession's answer, and
    // BindShortcuts would open the desktop's Shortcuts settings.
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    portal.triggers = {{"dictate", "Meta+D"}};
    servePortal(portal);
    auto chord = PortalChord::create(*clientBus, [](bool) {});
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->bound(); }));
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession"}));
    EXPECT_EQ(portal.offeredSignature, "a(sa{sv})");
    EXPECT_EQ(portal.bound.value("dictate").value("description"), "Dictate");
    EXPECT_EQ(chord->binding().label, "Meta+D") << "the desktop's own words, not the trigger asked for";
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession"}));
}

TEST_F(PortalChordTest, AnAnswerThatNamesNoTriggerLeavesTheChordUnboundUntilTheUserGivesItOne)
{
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    portal.triggers = {{"dictate", ""}};
    servePortal(portal);
    auto chord = PortalChord::create(*clientBus, [](bool) {});
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->binding().state != ChordBinding::State::waiting; }));
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::unbound, {}}));
    EXPECT_FALSE(chord->bound());
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession"})) << "no settings module opened unasked";

    int changes = 0;
    chord->setBindingChanged([&] { ++changes; });
    portal.changeTriggers({{"dictate", "Ctrl+Alt+D"}});
    // The named trigger waits for kglobalaccel to say the key is the
    // session's, an answer of its own that may come a moment later.
    ASSERT_TRUE(waitUntil([&] { return changes > 0 && chord->binding().state != ChordBinding::State::waiting; }));
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::bound, "Ctrl+Alt+D"}));
}

TEST_F(PortalChordTest, ARefusedBindingStaysUnbound)
{
    FakePortal portal(*portalBus);
    portal.bindResponse = 1;
    servePortal(portal);
    QList<bool> presses;
    auto chord = PortalChord::create(*clientBus, [&](bool pressed) { presses << pressed; });
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->binding().state == ChordBinding::State::unbound; }));
    EXPECT_EQ(portal.calls.size(), 2);
    EXPECT_FALSE(chord->bound());
}

TEST_F(PortalChordTest, HotKeysBindEveryActionOnceWithTheStoredCombinationsAndCountOnlyHeldOnes)
{
    FakePortal portal(*portalBus);
    servePortal(portal);
    WaylandKeySource source(*clientBus);
    // What the user stored: toggle moved to Ctrl+Alt+K; ask has none.
    auto keys = source.createHotKeys(spotterOffers, [](int id) -> std::optional<std::pair<int, quint32>> {
        if (id == 1)
            return std::pair{40, quint32(0x1800)};
        if (id == 2)
            return std::pair{42, quint32(0x300)};
        return std::nullopt;
    });
    ASSERT_TRUE(keys);
    EXPECT_FALSE(keys->session()); // nothing asked of the portal before the first grab
    QList<int> presses;
    keys->setPressed([&](int id) { presses << id; });
    EXPECT_TRUE(keys->grab(1, 40, 0x1800));
    EXPECT_TRUE(keys->grab(2, 42, 0x300));
    EXPECT_FALSE(keys->grab(4, 15, 0x100)); // not offered: the panel's own key
    ASSERT_TRUE(waitUntil([&] { return keys->session()->bound(); }));
    EXPECT_EQ(portal.bound.keys(), (QStringList{"ask", "listen", "toggle"}));
    EXPECT_EQ(portal.bound.value("toggle").value("preferred_trigger"), "CTRL+ALT+k");
    EXPECT_EQ(portal.bound.value("listen").value("preferred_trigger"), "SHIFT+LOGO+backslash");
    EXPECT_FALSE(portal.bound.value("ask").contains("preferred_trigger"));
    EXPECT_EQ(portal.bound.value("ask").value("description"), "Ask about the screen");
    // The labels are the desktop's, once kglobalaccel says it delivers
    // them; ask got no trigger.
    ASSERT_TRUE(waitUntil([&] { return !keys->triggerDescription(1).isEmpty(); }));
    EXPECT_EQ(keys->triggerDescription(1), "Ctrl+Alt+K");
    EXPECT_EQ(keys->triggerDescription(3), "");

    // Ask is not held while the panel is hidden: its presses are ignored.
    portal.emitShortcut(true, portal.session, "ask");
    portal.emitShortcut(false, portal.session, "ask");
    portal.emitShortcut(true, portal.session, "toggle");
    portal.emitShortcut(true, portal.session, "toggle"); // key repeat: one press
    portal.emitShortcut(false, portal.session, "toggle");
    portal.emitShortcut(true, "/some/other/session", "listen");
    ASSERT_TRUE(waitUntil([&] { return !presses.isEmpty(); }));
    EXPECT_TRUE(keys->grab(3, 36, 0x100)); // the panel shows
    keys->release(1);
    portal.emitShortcut(true, portal.session, "toggle");
    portal.emitShortcut(true, portal.session, "ask");
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 2; }));
    keys->releaseAll();
    portal.emitShortcut(true, portal.session, "listen");
    portal.emitShortcut(true, portal.session, "sentinel");
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(presses, (QList<int>{1, 3}));
    // Grabbing and releasing never bind again.
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "BindShortcuts"}));
}

TEST_F(PortalChordTest, HotKeysTheDesktopRefusedStayUnheld)
{
    FakePortal portal(*portalBus);
    portal.bindResponse = 2;
    servePortal(portal);
    auto keys = PortalHotKeys::create(*clientBus, spotterOffers, {});
    ASSERT_TRUE(keys);
    QList<int> presses;
    keys->setPressed([&](int id) { presses << id; });
    EXPECT_TRUE(keys->grab(1, 42, 0x100)); // not answered yet
    ASSERT_TRUE(waitUntil([&] { return !keys->grab(1, 42, 0x100); }));
    EXPECT_FALSE(keys->session()->bound());
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession", "BindShortcuts"}));
    EXPECT_TRUE(portal.bound.value("toggle").value("preferred_trigger").isNull());
}

// Whoever owns the portal's name may answer with any type: none may crash
// Velto, and none counts as an answer.
TEST_F(PortalChordTest, AnswersOfAnotherTypeBindNothing)
{
    FakePortal portal(*portalBus);
    servePortal(portal);
    for (const bool withSession : {true, false}) {
        for (const Velto::Testing::DBusShape &shape : Velto::Testing::dbusShapes()) {
            if (shape.signature == std::string_view("a(sa{sv})"))
                continue;
            SCOPED_TRACE(std::string(shape.signature)
                         + (withSession ? " in CreateSession's answer" : " in BindShortcuts'"));
            portal.bindsOnCreate = withSession;
            portal.shortcutsAnswer = shape.value;
            auto chord = PortalChord::create(*clientBus, [](bool) {});
            ASSERT_TRUE(chord);
            ASSERT_TRUE(waitUntil([&] { return chord->binding().state != ChordBinding::State::waiting; }));
            EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::unbound, {}}));
        }
    }
}

TEST_F(PortalChordTest, SignalsOfAnotherTypeChangeNothing)
{
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    servePortal(portal);
    QList<bool> presses;
    auto chord = PortalChord::create(*clientBus, [&](bool pressed) { presses << pressed; });
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->bound(); }));
    int changes = 0;
    chord->setBindingChanged([&] { ++changes; });
    for (const Velto::Testing::DBusShape &shape : Velto::Testing::dbusShapes()) {
        if (shape.signature != std::string_view("a(sa{sv})"))
            portal.emitShortcutsChanged(shape.value);
        if (shape.signature != std::string_view("o"))
            portal.emitSignal(true, shape.value, QStringLiteral("dictate"));
        if (shape.signature != std::string_view("s"))
            portal.emitSignal(true, QVariant::fromValue(QDBusObjectPath(portal.session)), shape.value);
    }
    // The last one is well formed: once it came, every other one did.
    portal.emitShortcut(true, portal.session);
    ASSERT_TRUE(waitUntil([&] { return !presses.isEmpty(); }));
    EXPECT_EQ(presses, QList<bool>{true});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::bound, "Alt+Space"}));
}

// The desktop's words for a key become its label on one line: a few dozen
// characters at most, with no line breaks or direction marks.
TEST_F(PortalChordTest, TheDesktopsWordsForAKeyAreShownOnOneShortLine)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("  Meta+D "), QStringLiteral("Meta+D")},
        {QStringLiteral("Ctrl+\nAlt+\tD"), QStringLiteral("Ctrl+ Alt+ D")},
        {QStringLiteral("Alt+\u202eSpace"), QStringLiteral("Alt+Space")},
        {QString(8 << 20, u'W'), QString(39, u'W') + QChar(0x2026)},
        // Cut between characters, never inside one's two halves.
        {QStringLiteral("Meta+") + QString::fromUcs4(U"\U0001F600").repeated(40),
         QStringLiteral("Meta+") + QString::fromUcs4(U"\U0001F600").repeated(34) + QChar(0x2026)},
    };
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    portal.kglobalaccel = false; // the label waits for a press, shown
    servePortal(portal);
    for (const auto &[words, label] : cases) {
        portal.triggers = {{"dictate", words}};
        auto chord = PortalChord::create(*clientBus, [](bool) {});
        ASSERT_TRUE(chord);
        ASSERT_TRUE(waitUntil([&] { return !chord->binding().label.isEmpty(); }));
        const QString shown = chord->binding().label;
        EXPECT_EQ(shown, label) << shown.left(60).toStdString();
    }
}

// Plasma 5.27 leaves a key with the session that first took it, even once
// that session is closed, and later sessions get none although the portal
// names the trigger. Re-arming the key (each "Allow") keeps the one session.
TEST_F(PortalChordTest, ReArmingKeepsTheOneSessionAndItsKey)
{
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    portal.sessionPerToken = true;
    servePortal(portal);
    WaylandKeySource source(*clientBus);
    QList<int> presses;
    auto chord = source.registerChord([&](bool pressed) { presses << (pressed ? 1 : 0); });
    ASSERT_TRUE(chord);
    ASSERT_TRUE(waitUntil([&] { return chord->binding().state == ChordBinding::State::bound; }));
    const QString first = portal.session;
    for (int allow = 1; allow <= 2; ++allow) {
        SCOPED_TRACE(allow);
        chord.reset();
        chord = source.registerChord([&, allow](bool pressed) { presses << (pressed ? 10 * allow + 1 : 10 * allow); });
        ASSERT_TRUE(chord);
        EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::bound, "Alt+Space"}));
    }
    portal.emitShortcut(true, first);
    portal.emitShortcut(false, first);
    ASSERT_TRUE(waitUntil([&] { return presses.size() >= 2; }));
    EXPECT_EQ(presses, (QList<int>{21, 20})) << "the key still dictates, to the chord armed last";
    EXPECT_EQ(portal.calls, (QStringList{"CreateSession"}));
    EXPECT_EQ(portal.session, first);
    EXPECT_TRUE(portal.closed.isEmpty()) << portal.closed.join(u' ').toStdString();
}

// A key counts as bound once the desktop delivers it: kglobalaccel gives it
// to this session, or its first press comes; never on the portal's word.
TEST_F(PortalChordTest, AKeyIsBoundOnceTheDesktopDeliversIt)
{
    struct Case {
        const char *name;
        bool kglobalaccel;
        QStringList heldBy; ///< who holds Alt+Space before the session asks; empty: no one
        ChordBinding beforePress;
    };
    const QList<Case> cases{
        {"kglobalaccel gives the key to this session", true, {}, {ChordBinding::State::bound, "Alt+Space"}},
        {"another session of Velto's keeps the key",
         true,
         {"velto_session_0", "dictate", "velto_session_0", "Dictate"},
         {ChordBinding::State::unbound, {}}},
        {"another program holds the key",
         true,
         {"kwin", "Walk Through Windows", "KWin", "Walk"},
         {ChordBinding::State::unbound, {}}},
        {"no kglobalaccel: the portal's word alone", false, {}, {ChordBinding::State::waiting, "Alt+Space"}},
    };
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    servePortal(portal);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.heldBefore(c.kglobalaccel, QStringLiteral("Alt+Space"), c.heldBy);
        QList<bool> presses;
        auto chord = PortalChord::create(*clientBus, [&](bool pressed) { presses << pressed; });
        ASSERT_TRUE(chord);
        int changes = 0;
        chord->setBindingChanged([&] { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return changes > 0 && chord->binding() == c.beforePress; }))
            << "binding: " << int(chord->binding().state) << " " << chord->binding().label.toStdString();
        if (!c.kglobalaccel) // the question kglobalaccel can't answer is asked all the same
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(chord->binding(), c.beforePress);
        // A press proves the key works, whatever was said before.
        portal.emitShortcut(true, portal.session);
        ASSERT_TRUE(waitUntil([&] { return !presses.isEmpty(); }));
        EXPECT_EQ(chord->binding(), (ChordBinding{ChordBinding::State::bound, "Alt+Space"}));
    }
}

// Spotter's keys follow the dictation chord's rule: a key is named only
// once the desktop delivers it, never on the portal's word.
TEST_F(PortalChordTest, AHotKeyIsNamedOnceTheDesktopDeliversIt)
{
    struct Case {
        const char *name;
        bool kglobalaccel;
        QStringList heldBy; ///< who holds Ctrl+Alt+K before the session asks; empty: no one
        QString beforePress;
    };
    const QList<Case> cases{
        {"kglobalaccel gives the key to this session", true, {}, "Ctrl+Alt+K"},
        {"another session of Velto's keeps the key",
         true,
         {"velto_session_0", "toggle", "velto_session_0", "Show"},
         ""},
        {"another program holds the key", true, {"kwin", "Walk Through Windows", "KWin", "Walk"}, ""},
        {"no kglobalaccel: the portal's word alone", false, {}, ""},
    };
    FakePortal portal(*portalBus);
    portal.bindsOnCreate = true;
    servePortal(portal);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal.heldBefore(c.kglobalaccel, QStringLiteral("Ctrl+Alt+K"), c.heldBy);
        auto keys = PortalHotKeys::create(*clientBus, spotterOffers, {});
        ASSERT_TRUE(keys);
        int changes = 0;
        keys->setLabelsChanged([&] { ++changes; });
        QList<int> presses;
        keys->setPressed([&](int id) { presses << id; });
        ASSERT_TRUE(keys->grab(1, 40, 0x1800));
        // The portal named the trigger; kglobalaccel's answer, where one
        // comes, is the last word before a press.
        ASSERT_TRUE(waitUntil([&] { return keys->session()->bound(); }));
        if (c.kglobalaccel) {
            ASSERT_TRUE(
                waitUntil([&] { return keys->session()->delivery("toggle") != PortalShortcuts::Delivery::unknown; }));
        }
        EXPECT_EQ(keys->desktopLabel(1), std::optional<QString>(c.beforePress));
        EXPECT_EQ(keys->desktopLabel(4), std::nullopt); // not offered
        // A press proves the key works, whatever was said before.
        const int before = changes;
        portal.emitShortcut(true, portal.session, "toggle");
        ASSERT_TRUE(waitUntil([&] { return !presses.isEmpty(); }));
        EXPECT_EQ(keys->desktopLabel(1), std::optional<QString>("Ctrl+Alt+K"));
        EXPECT_EQ(changes > before, c.beforePress.isEmpty()) << "the label's change is told";
    }
}

TEST(PortalShortcuts, TriggersNameTheModifiersAndTheKeysKeysym)
{
    EXPECT_EQ(PortalShortcuts::trigger(42, 0x100), "LOGO+backslash");
    EXPECT_EQ(PortalShortcuts::trigger(36, 0x100), "LOGO+Return");
    EXPECT_EQ(PortalShortcuts::trigger(15, 0x1000 | 0x800 | 0x200 | 0x100), "CTRL+ALT+SHIFT+LOGO+r");
    EXPECT_EQ(PortalShortcuts::trigger(123, 0x800), "ALT+Left");
    EXPECT_EQ(PortalShortcuts::trigger(49, 0x800), "ALT+space");
    EXPECT_EQ(PortalShortcuts::trigger(52, 0x100), ""); // no key has that code
}

} // namespace
