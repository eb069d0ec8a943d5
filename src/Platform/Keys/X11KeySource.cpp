/*
 * Delivers system-wide keys from an X display in three forms: a tap that watches all keys, the
 * Alt+Space chord, and combinations grabbed by id. Each form owns a private Connection, which
 * reads its socket through the event loop, reloads the keymap when it changes and hands other
 * events to the owner's handler. The tap merges raw XInput events with the core events its own
 * grabs cause, and drops keys that PostedKeys claims. Handlers must be set before startReading(),
 * and requests made through check() schedule another drain, because waiting for an answer can
 * queue events unseen by the socket.
 */
#include "Platform/Keys/X11KeySource.h"

#include "Platform/Keys/HotKeys.h"
#include "Platform/Keys/ShortcutCodes.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <vector>

Q_LOGGING_CATEGORY(lcX11Keys, "velto.keys.x11")

namespace Velto::Platform::Keys {

namespace {

struct FreeEvent {
    void operator()(xcb_generic_event_t *e) const { std::free(e); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

// One private display connection served on the main thread.
class Connection final : public QObject {
public:
    // `next` is the event after this one in the same batch, null for the last; both live only
    // until the batch is done.
    std::function<void(const xcb_generic_event_t *event, const xcb_generic_event_t *next)> onEvent;
    std::function<void()> onLost;

    // Null when the display can't be reached or lacks the screen asked for. An empty name leaves
    // the choice to $DISPLAY.
    static std::unique_ptr<Connection> open(const QByteArray &display)
    {
        int screenIndex = 0;
        xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex);
        if (!c || xcb_connection_has_error(c)) {
            // A failed xcb_connect still returns an object, which has to be released with
            // xcb_disconnect.
            if (c)
                xcb_disconnect(c);
            return nullptr;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // xcb_connect took the screen number from the display name: ":0.1" gives 1, so one step
        // reaches the second screen.
        for (int i = 0; i < screenIndex && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            return nullptr;
        }
        auto conn = std::unique_ptr<Connection>(new Connection(c, it.data->root));
        conn->loadKeymap();
        return conn;
    }

    ~Connection() override
    {
        // The notifier goes before xcb closes the socket it watches.
        delete m_notifier;
        xcb_disconnect(m_c);
    }

    xcb_connection_t *c() const { return m_c; }
    xcb_window_t root() const { return m_root; }
    bool lost() const { return m_lost; }

    // The key logic's key (KeyEvent.h) of an X key code, and back.
    Key keyOf(int keycode) const { return m_keys.value(keycode, Key::other); }
    QList<int> keycodesOf(Key key) const
    {
        QList<int> out;
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
            if (it.value() == key)
                out << it.key();
        return out;
    }

    // The X key codes whose unshifted symbol is `keysym`.
    QList<int> keycodesOfKeysym(quint32 keysym) const { return m_keysyms.keys(keysym); }

    void startReading()
    {
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
        // Events that came during the set-up requests may already wait in xcb's queue, where the
        // socket won't announce them.
        drainSoon();
    }

    // Replies read by a request can leave events queued without waking the
    // socket, so every request is followed by a drain on the next turn.
    void drainSoon()
    {
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    }

    // Waits for the server's verdict, so `cookie` must come from a _checked request. True means no
    // error; the error itself is freed and not reported further.
    bool check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t *error = xcb_request_check(m_c, cookie);
        drainSoon();
        if (!error)
            return true;
        std::free(error);
        return false;
    }

private:
    Connection(xcb_connection_t *c, xcb_window_t root) : m_c(c), m_root(root) {}

    // Reads the first column of the keymap, the unshifted symbols, into both maps. They are
    // cleared only once a reply is here, so a failed request leaves the earlier keymap in use.
    void loadKeymap()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(m_c, xcb_keycode_t(first), quint8(count));
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(m_c, cookie, nullptr);
        if (!reply)
            return;
        m_keys.clear();
        m_keysyms.clear();
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        for (int i = 0; i < count && per > 0; ++i) {
            if (syms[i * per])
                m_keysyms.insert(first + i, syms[i * per]);
            const Key key = keyOfKeysym(syms[i * per]);
            if (key != Key::other)
                m_keys.insert(first + i, key);
        }
        std::free(reply);
    }

    void drain()
    {
        // The whole batch is read before any event is handled, so that each can be passed with its
        // successor.
        std::vector<EventPtr> events;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c))
            events.emplace_back(e);
        // A handler may destroy the connection along with its owner. The batch is a local and
        // stays valid, but after that no member may be touched, hence the check of `self` after
        // each call.
        QPointer<Connection> self(this);
        for (size_t i = 0; i < events.size(); ++i) {
            const xcb_generic_event_t *e = events[i].get();
            if ((e->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
                // Reading the new keymap's reply queues the events that
                // came with it, which the socket will not announce again.
                loadKeymap();
                drainSoon();
                continue;
            }
            if (onEvent)
                onEvent(e, i + 1 < events.size() ? events[i + 1].get() : nullptr);
            if (!self)
                return;
        }
        // m_lost is set before onLost runs, so a later drain won't report the loss again. The
        // notifier is switched off because a dead socket would keep waking it.
        if (!m_lost && xcb_connection_has_error(m_c)) {
            m_lost = true;
            if (m_notifier)
                m_notifier->setEnabled(false);
            qCWarning(lcX11Keys) << "display connection lost";
            if (onLost)
                onLost();
        }
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, Key> m_keys;
    QHash<int, quint32> m_keysyms;
    bool m_lost = false;
};

// Alt+Space with and without Caps Lock and Num Lock, which X11 treats as
// distinct modifier states.
const uint16_t altSpaceMasks[] = {
    XCB_MOD_MASK_1,
    XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK,
    XCB_MOD_MASK_1 | XCB_MOD_MASK_2,
    XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2,
};

// Grabs or releases the keys on the root window and reports whether all requests went through; an
// empty list counts as failure, since nothing would be held.
bool grabKeys(Connection &conn, const QList<int> &keycodes, bool grab, bool altSpace)
{
    bool ok = !keycodes.isEmpty();
    for (int keycode : keycodes) {
        // Other keys use AnyModifier. On release that clears each state of the key, so it also
        // undoes the single-state grabs of grabEveryState().
        const auto masks = altSpace ? std::vector<uint16_t>(std::begin(altSpaceMasks), std::end(altSpaceMasks))
                                    : std::vector<uint16_t>{XCB_MOD_MASK_ANY};
        for (uint16_t mask : masks) {
            const auto cookie = grab ? xcb_grab_key_checked(conn.c(), 1, conn.root(), mask, xcb_keycode_t(keycode),
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                     : xcb_ungrab_key_checked(conn.c(), xcb_keycode_t(keycode), conn.root(), mask);
            ok = conn.check(cookie) && ok;
        }
    }
    return ok;
}

// A key with every modifier state. One grab with AnyModifier fails whole
// when another client (a window manager binding Alt+Escape, say) holds any
// one state of the key; then each state is grabbed on its own, all sent
// before the first answer is read, and only the taken ones stay out.
bool grabEveryState(Connection &conn, const QList<int> &keycodes)
{
    bool ok = !keycodes.isEmpty();
    for (int keycode : keycodes) {
        const auto whole = xcb_grab_key_checked(conn.c(), 1, conn.root(), XCB_MOD_MASK_ANY, xcb_keycode_t(keycode),
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (conn.check(whole))
            continue;
        std::vector<xcb_void_cookie_t> cookies;
        // The eight modifier bits give 256 states, 0 to 255. The index of a cookie is its mask,
        // which the loop below relies on.
        for (uint16_t mask = 0; mask <= 0xff; ++mask)
            cookies.push_back(xcb_grab_key_checked(conn.c(), 1, conn.root(), mask, xcb_keycode_t(keycode),
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        int taken = 0;
        bool plain = false;
        for (size_t mask = 0; mask < cookies.size(); ++mask) {
            const bool mine = conn.check(cookies[mask]);
            taken += mine ? 0 : 1;
            plain = plain || (mask == 0 && mine);
        }
        // If another client holds one state, say Alt with the key, `taken` ends at 1, the log says
        // 255 and the key still counts as grabbed.
        qCInfo(lcX11Keys) << "key" << keycode << "grabbed in" << (256 - taken)
                          << "modifier states; another client holds" << taken;
        ok = ok && plain; // the plain key is what matters
    }
    return ok;
}

// Watches the keyboard through raw events, which leave the keys with other windows, and grabs only
// what has to be swallowed. m_wanted holds the owner's wish, m_grabbed what was last requested
// from the server.
class X11Tap final : public KeyTap {
public:
    X11Tap(std::unique_ptr<Connection> conn, KeySource::TapCallback callback, quint8 xiOpcode, QSet<int> injectors,
           PostedKeys &posted)
        : m_conn(std::move(conn)), m_callback(std::move(callback)), m_xiOpcode(xiOpcode),
          m_injectors(std::move(injectors)), m_posted(posted)
    {
        m_conn->onEvent = [this](const xcb_generic_event_t *e, const xcb_generic_event_t *) { onEvent(e); };
        // The server dropped the grabs with the connection, so they are just forgotten here. The
        // callback is called directly, as deliver() passes nothing once the tap is off.
        m_conn->onLost = [this] {
            m_enabled = false;
            m_grabbed = {};
            if (m_callback)
                m_callback(RawKeyEvent{EventType::TapLost});
        };
        m_conn->startReading();
    }

    ~X11Tap() override
    {
        if (!m_conn->lost())
            applyGrabs(Swallow{});
    }

    bool isEnabled() const override { return m_enabled && !m_conn->lost(); }

    // Disabling gives the grabbed keys back to other windows but keeps m_wanted, so enabling
    // restores the same grabs. After a loss the tap can't be enabled again.
    void setEnabled(bool enabled) override
    {
        if (m_conn->lost())
            return;
        m_enabled = enabled;
        applyGrabs(m_enabled ? m_wanted : Swallow{});
    }

    void setSwallow(Swallow swallow) override
    {
        m_wanted = swallow;
        if (isEnabled())
            applyGrabs(swallow);
    }

private:
    // Sends requests just for what differs from m_grabbed. Escape is wanted in every modifier
    // state, Space with Alt alone or with Alt and the locks.
    void applyGrabs(Swallow target)
    {
        const QList<int> escapes = m_conn->keycodesOf(Key::escape);
        if (target.escape != m_grabbed.escape
            && !(target.escape ? grabEveryState(*m_conn, escapes) : grabKeys(*m_conn, escapes, false, false)))
            qCWarning(lcX11Keys) << "could not" << (target.escape ? "grab" : "release") << "Escape";
        if (target.altSpace != m_grabbed.altSpace
            && !grabKeys(*m_conn, m_conn->keycodesOf(Key::space), target.altSpace, true))
            qCWarning(lcX11Keys) << "could not" << (target.altSpace ? "grab" : "release") << "Alt+Space";
        // Recorded even when a grab failed in part, so that the later release covers the states
        // that were taken.
        m_grabbed = target;
    }

    // Raw events carry no modifier state, so it is worked out from the held keys. Two keys giving
    // the same modifier count separately: releasing one leaves it held.
    Modifiers heldModifiers() const
    {
        Modifiers held;
        for (int keycode : m_held)
            held |= modifiersOf(m_conn->keyOf(keycode));
        return held;
    }

    void onEvent(const xcb_generic_event_t *e)
    {
        const int type = e->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            // While one of our grabs is active the server sends us the core
            // events of the keyboard instead of raw ones. They do not name
            // their device, so a posted key still waiting is taken as this
            // one; its raw twin, if any came first, already used it up.
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(e);
            onKey(key->detail, type == XCB_KEY_PRESS, key->time, Road::core, true);
            return;
        }
        if (e->response_type != XCB_GE_GENERIC)
            return;
        const auto *ge = reinterpret_cast<const xcb_ge_generic_event_t *>(e);
        // The server assigns the opcode at run time, so it is compared with the one createTap()
        // asked for.
        if (ge->extension != m_xiOpcode)
            return;
        const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(e);
        switch (ge->event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            if (raw->detail == 1)
                deliver(RawKeyEvent{EventType::PointerPressed, Key::other, heldModifiers()});
            return;
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE:
            // `sourceid` names the device behind the master keyboard, which is how XTest keys are
            // told from the user's.
            onKey(int(raw->detail), ge->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->time, Road::raw,
                  m_injectors.contains(raw->sourceid));
            return;
        default: return;
        }
    }

    enum class Road { raw, core };

    // Turns one press or release into a RawKeyEvent in three steps: drop the twin from the other
    // road, drop the program's own key, then update m_held and deliver.
    void onKey(int keycode, bool press, quint32 time, Road road, bool mayBePosted)
    {
        // The same press can come both raw and as a core event of a grab;
        // it carries the same server time on both roads. Two presses on
        // one road are two presses, even within the same millisecond (as
        // posted keys can be).
        Seen &seen = (press ? m_pressSeen : m_releaseSeen)[keycode];
        // A press raw at time 5000 and then core at 5000 is one press: the second is dropped and
        // the entry marked paired. A third event at 5000 finds it paired and counts as new.
        if (seen.valid && !seen.paired && seen.time == time && seen.road != road) {
            seen.paired = true;
            return;
        }
        // Stored before the claim, so the twin of a posted key is dropped above and can't use up a
        // second posted entry.
        seen = {true, false, time, road};
        // The program's own keys are left out altogether, as if never typed.
        if (mayBePosted && m_posted.claim(keycode, press))
            return;

        // Claimed keys don't get this far, so a modifier the program posted doesn't show up as
        // held. A press of a key already in m_held is a repeat.
        const bool wasHeld = m_held.contains(keycode);
        if (press)
            m_held.insert(keycode);
        else
            m_held.remove(keycode);
        RawKeyEvent out;
        out.key = m_conn->keyOf(keycode);
        out.nativeCode = out.key == Key::other ? keycode : 0;
        // Taken after m_held changed: pressing Shift reports it held, releasing the only Shift
        // doesn't.
        out.modifiers = heldModifiers();
        if (isModifier(out.key)) {
            if (press && wasHeld)
                return; // a modifier's repeat changes nothing
            out.type = EventType::ModifierChanged;
        } else {
            out.type = press ? EventType::KeyDown : EventType::KeyUp;
            out.autoRepeat = press && wasHeld;
        }
        deliver(out);
    }

    void deliver(const RawKeyEvent &event)
    {
        // Key tracking runs while the tap is disabled too, so the held keys are right when it is
        // enabled again.
        if (isEnabled() && m_callback)
            m_callback(event);
    }

    std::unique_ptr<Connection> m_conn;
    KeySource::TapCallback m_callback;
    quint8 m_xiOpcode;
    // Ids of the XTest devices; raw keys from elsewhere are not compared with the posted ones.
    QSet<int> m_injectors;
    PostedKeys &m_posted;
    QSet<int> m_held;
    // The last event of each key and direction, to tell its twin.
    struct Seen {
        bool valid = false;
        bool paired = false;
        quint32 time = 0;
        Road road = Road::raw;
    };
    QHash<int, Seen> m_pressSeen;
    QHash<int, Seen> m_releaseSeen;
    bool m_enabled = true;
    Swallow m_wanted;
    Swallow m_grabbed;
};

class X11Chord final : public ChordHotKey {
public:
    X11Chord(std::unique_ptr<Connection> conn, KeySource::ChordCallback callback)
        : m_conn(std::move(conn)), m_callback(std::move(callback))
    {
        m_conn->onEvent = [this](const xcb_generic_event_t *e, const xcb_generic_event_t *next) { onEvent(e, next); };
        m_conn->startReading();
    }
    ~X11Chord() override
    {
        if (!m_conn->lost())
            grabKeys(*m_conn, m_conn->keycodesOf(Key::space), false, true);
    }
    Connection &connection() { return *m_conn; }

private:
    void onEvent(const xcb_generic_event_t *e, const xcb_generic_event_t *next)
    {
        const int type = e->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(e);
        // While Space is down its grab is active and brings the other keys here too.
        if (m_conn->keyOf(key->detail) != Key::space)
            return;
        if (type == XCB_KEY_RELEASE && next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
            // Auto-repeat arrives as a release and a press with the same time.
            const auto *again = reinterpret_cast<const xcb_key_press_event_t *>(next);
            // The release is dropped and the press after it still calls back, so holding the chord
            // gives true several times and false at the real release.
            if (again->detail == key->detail && again->time == key->time)
                return;
        }
        if (m_callback)
            m_callback(type == XCB_KEY_PRESS);
    }

    std::unique_ptr<Connection> m_conn;
    KeySource::ChordCallback m_callback;
};

// System-wide combinations grabbed on the root window, each with and
// without Caps Lock and Num Lock, which X11 treats as other states.
class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(std::unique_ptr<Connection> conn) : m_conn(std::move(conn))
    {
        m_conn->onEvent = [this](const xcb_generic_event_t *e, const xcb_generic_event_t *) { onEvent(e); };
        m_conn->startReading();
    }
    ~X11HotKeys() override { releaseAll(); }

    void setPressed(Pressed pressed) override { m_pressed = std::move(pressed); }

    // An earlier combination of `id` is given up first, so after a failure the id holds nothing.
    // One key code held in all lock states is enough for true.
    bool grab(int id, int keyCode, quint32 modifiers) override
    {
        release(id);
        const quint32 keysym = keysymOfShortcutCode(keyCode);
        if (!keysym || m_conn->lost())
            return false;
        // For example 0x1200 gives Shift and Control, 0x01 | 0x04 = 0x05. Bits not tested here are
        // ignored.
        uint16_t mask = 0;
        if (modifiers & 0x100)
            mask |= XCB_MOD_MASK_4; // command: Super
        if (modifiers & 0x200)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & 0x800)
            mask |= XCB_MOD_MASK_1; // Alt
        if (modifiers & 0x1000)
            mask |= XCB_MOD_MASK_CONTROL;
        Held held;
        held.mask = mask;
        for (int keycode : m_conn->keycodesOfKeysym(keysym)) {
            // All four states or none: a half-held combination would fire
            // only with Caps Lock off, say.
            std::vector<xcb_void_cookie_t> cookies;
            for (uint16_t extra : lockStates)
                cookies.push_back(xcb_grab_key_checked(m_conn->c(), 1, m_conn->root(), mask | extra,
                                                       xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
            bool all = true;
            for (const auto &cookie : cookies)
                all = m_conn->check(cookie) && all;
            if (all) {
                held.keycodes << keycode;
            } else {
                // Releases all four states, as some of them may have been granted; the server
                // ignores those not held.
                ungrab(keycode, mask);
                qCInfo(lcX11Keys) << "another client holds key" << keycode << "with modifiers" << mask;
            }
        }
        if (held.keycodes.isEmpty())
            return false;
        m_held.insert(id, held);
        return true;
    }

    void release(int id) override
    {
        const auto it = m_held.constFind(id);
        if (it == m_held.constEnd())
            return;
        for (int keycode : it->keycodes)
            ungrab(keycode, it->mask);
        m_held.remove(id);
    }

    void releaseAll() override
    {
        // A copy of the ids, because release() removes entries from m_held.
        const auto ids = m_held.keys();
        for (int id : ids)
            release(id);
    }

private:
    struct Held {
        QList<int> keycodes;
        uint16_t mask = 0;
    };
    // With Alt (0x08) these give 0x08, 0x0a, 0x18 and 0x1a.
    static constexpr uint16_t lockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

    void ungrab(int keycode, uint16_t mask)
    {
        if (m_conn->lost())
            return;
        for (uint16_t extra : lockStates)
            m_conn->check(xcb_ungrab_key_checked(m_conn->c(), xcb_keycode_t(keycode), m_conn->root(), mask | extra));
    }

    void onEvent(const xcb_generic_event_t *e)
    {
        if ((e->response_type & 0x7f) != XCB_KEY_PRESS)
            return;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(e);
        // Takes out the locks, and with 0xff the mouse buttons above the modifiers: Control with
        // Num Lock and button 1 is 0x114 and becomes 0x04, equal to the stored mask.
        const uint16_t state = key->state & ~uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
        for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
            if (it->mask == state && it->keycodes.contains(key->detail)) {
                // The handler may release this very grab.
                const int id = it.key();
                if (m_pressed)
                    m_pressed(id);
                return;
            }
        }
    }

    std::unique_ptr<Connection> m_conn;
    QMap<int, Held> m_held;
    Pressed m_pressed;
};

} // namespace

std::unique_ptr<HotKeys> X11KeySource::createHotKeys()
{
    auto conn = Connection::open(m_options.display);
    if (!conn)
        return nullptr;
    return std::make_unique<X11HotKeys>(std::move(conn));
}

X11KeySource::X11KeySource(PostedKeys &posted) : X11KeySource(posted, Options{}) {}

X11KeySource::X11KeySource(PostedKeys &posted, Options options) : m_posted(posted), m_options(std::move(options)) {}

bool X11KeySource::globalKeysAllowed() const
{
    return !m_options.display.isEmpty() || qEnvironmentVariableIsSet("DISPLAY");
}

std::unique_ptr<KeyTap> X11KeySource::createTap(TapCallback callback)
{
    auto conn = Connection::open(m_options.display);
    if (!conn)
        return nullptr;
    xcb_connection_t *c = conn->c();
    // xcb keeps this reply with the connection, so it is not freed here, unlike the others.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present)
        return nullptr;
    // 2.1 or later delivers raw events whoever holds a grab.
    xcb_input_xi_query_version_reply_t *version =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    const bool recent = version
                        && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recent)
        return nullptr;

    // The XTest devices, where the poster's keys come from.
    QSet<int> injectors;
    xcb_input_xi_query_device_reply_t *devices =
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
    if (devices) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it)) {
            const QByteArray name(xcb_input_xi_device_info_name(it.data),
                                  xcb_input_xi_device_info_name_length(it.data));
            if (name.contains("XTEST"))
                injectors.insert(it.data->deviceid);
        }
        std::free(devices);
    }

    // The request wants the mask words straight after the header; the 1 in the header says there
    // is one.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                    | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // Selected on the masters, so a key comes once and not again from the device behind it.
    if (!conn->check(xcb_input_xi_select_events_checked(c, conn->root(), 1, &selection.head)))
        return nullptr;
    const quint8 opcode = ext->major_opcode;
    return std::make_unique<X11Tap>(std::move(conn), std::move(callback), opcode, std::move(injectors), m_posted);
}

std::unique_ptr<ChordHotKey> X11KeySource::registerChord(ChordCallback callback)
{
    auto conn = Connection::open(m_options.display);
    if (!conn)
        return nullptr;
    const QList<int> spaces = conn->keycodesOf(Key::space);
    if (!grabKeys(*conn, spaces, true, true)) {
        // Some of the states may have been granted although another failed, so all are released.
        grabKeys(*conn, spaces, false, true);
        return nullptr;
    }
    return std::make_unique<X11Chord>(std::move(conn), std::move(callback));
}

} // namespace Velto::Platform::Keys
