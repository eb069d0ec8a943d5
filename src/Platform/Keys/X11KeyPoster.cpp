#include "Platform/Keys/X11KeyPoster.h"

#include "Platform/Keys/PostedKeys.h"

#include <QtCore/QChar>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QLoggingCategory>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

Q_LOGGING_CATEGORY(lcKeyPoster, "velto.keys.poster")

namespace Velto::Platform::Keys {

namespace {

// The XTEST extension's FakeInput request, written out here because the
// build has no xcb-xtest binding; the layout is the protocol's.
xcb_extension_t xtestExtension = {"XTEST", 0};
constexpr uint8_t fakeInputOpcode = 2;
struct FakeInputRequest {
    uint8_t majorOpcode; // the first four bytes are filled in by xcb
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type;
    uint8_t detail;
    uint8_t pad0[2];
    uint32_t time;
    xcb_window_t root;
    uint8_t pad1[8];
    int16_t rootX;
    int16_t rootY;
    uint8_t pad2[7];
    uint8_t deviceid;
};
static_assert(sizeof(FakeInputRequest) == 36);

} // namespace

struct X11KeyPoster::Display {
    xcb_connection_t *c = nullptr;
    int minKeycode = 0;
    int maxKeycode = 0;
    xcb_window_t root = XCB_NONE;
    QHash<quint32, int> keycodes;                   // keysym -> the first key that types it
    QHash<quint32, int> plain;                      // keysym -> a key that types it without modifiers
    QHash<quint32, int> shifted;                    // keysym -> a key that types it with Shift (and not without)
    QHash<int, std::pair<quint32, quint32>> levels; // key -> its unshifted and shifted keysyms
    int perKeycode = 0;
    std::optional<bool> capsLock;         // read once per text, forgotten when the spares go back
    QList<int> spares;                    // keys the keymap leaves empty
    QList<std::pair<int, quint32>> bound; // spare -> keysym, oldest first

    ~Display()
    {
        if (c)
            xcb_disconnect(c);
    }

    bool lost() const { return xcb_connection_has_error(c) != 0; }

    // The key of a keysym as Xlib picks it: the first key with the keysym
    // in its first column, else in its second, and so on.
    void loadKeymap()
    {
        keycodes.clear();
        const int count = maxKeycode - minKeycode + 1;
        auto cookie = xcb_get_keyboard_mapping(c, xcb_keycode_t(minKeycode), quint8(count));
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
        if (!reply)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        perKeycode = per;
        plain.clear();
        shifted.clear();
        levels.clear();
        for (int i = 0; i < count; ++i) {
            const int keycode = minKeycode + i;
            bool empty = true;
            for (int column = 0; column < per; ++column)
                empty = empty && syms[i * per + column] == 0;
            // A spare stays a spare while we bind it; one never seen empty
            // is the keyboard's.
            const bool ours =
                std::any_of(bound.cbegin(), bound.cend(), [&](const auto &b) { return b.first == keycode; });
            if (empty && !spares.contains(keycode) && keycode > 8)
                spares.append(keycode);
            if (!ours && syms[i * per] != 0 && !plain.contains(syms[i * per]))
                plain.insert(syms[i * per], keycode);
            if (!ours && per >= 2) {
                levels.insert(keycode, {syms[i * per], syms[i * per + 1]});
                if (syms[i * per + 1] != 0 && !shifted.contains(syms[i * per + 1]))
                    shifted.insert(syms[i * per + 1], keycode);
            }
        }
        // A character one key types alone never needs Shift.
        for (auto it = shifted.begin(); it != shifted.end();)
            it = plain.contains(it.key()) ? shifted.erase(it) : std::next(it);
        for (int column = 0; column < per; ++column)
            for (int i = 0; i < count; ++i)
                if (const xcb_keysym_t sym = syms[i * per + column]; sym != 0 && !keycodes.contains(sym))
                    keycodes.insert(sym, minKeycode + i);
        std::free(reply);
    }

    // The connection reads no events of its own but keymap changes (and
    // the errors of requests nobody checks), which come all the same.
    void readEvents()
    {
        bool changed = false;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            changed = changed || (e->response_type & 0x7f) == XCB_MAPPING_NOTIFY;
            std::free(e);
        }
        if (changed)
            loadKeymap();
    }

    // Caps Lock inverts the case a letter key types, with or without Shift.
    bool capsLocked()
    {
        if (!capsLock) {
            xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
            capsLock = reply && (reply->mask & XCB_MOD_MASK_LOCK) != 0;
            std::free(reply);
        }
        return *capsLock;
    }

    // Whether Caps Lock acts on the key: its two levels are a letter in
    // lower and upper case.
    bool lockActsOn(int keycode) const
    {
        const auto it = levels.constFind(keycode);
        if (it == levels.constEnd())
            return false;
        const auto scalar = [](quint32 sym) -> char32_t {
            if (sym >= 0x01000000u)
                return char32_t(sym - 0x01000000u);
            return sym < 0x100 ? char32_t(sym) : 0;
        };
        const char32_t lower = scalar(it->first), upper = scalar(it->second);
        return lower != 0 && lower != upper && QChar::isLower(lower) && QChar::toUpper(lower) == upper;
    }

    // The spare bound to `keysym`, else one bound to it now: a free one,
    // else the least recently bound whose character `keep` doesn't need.
    // 0 when no spare can be had.
    int spareFor(quint32 keysym, const QSet<quint32> &keep)
    {
        for (const auto &[spare, sym] : std::as_const(bound))
            if (sym == keysym)
                return spare;
        if (spares.isEmpty())
            return 0;
        int keycode = 0;
        if (bound.size() < spares.size()) {
            for (int spare : std::as_const(spares))
                if (std::none_of(bound.cbegin(), bound.cend(), [&](const auto &b) { return b.first == spare; })) {
                    keycode = spare;
                    break;
                }
        } else {
            qsizetype oldest = 0;
            while (oldest < bound.size() - 1 && keep.contains(bound[oldest].second))
                ++oldest;
            keycode = bound.takeAt(oldest).first;
        }
        bound.append({keycode, keysym});
        bind(keycode, keysym);
        return keycode;
    }

    void bind(int keycode, quint32 keysym)
    {
        QList<xcb_keysym_t> syms(qMax(perKeycode, 2), 0);
        syms[0] = keysym;
        syms[1] = keysym;
        xcb_change_keyboard_mapping(c, 1, xcb_keycode_t(keycode), quint8(syms.size()), syms.constData());
        xcb_flush(c);
    }

    void fakeKey(int keycode, bool press)
    {
        FakeInputRequest request{};
        request.type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        request.detail = uint8_t(keycode);
        send(request);
    }

    // An absolute pointer movement on the root window.
    void fakeMotion(QPoint at)
    {
        FakeInputRequest request{};
        request.type = XCB_MOTION_NOTIFY;
        request.detail = 0;
        request.root = root;
        request.rootX = int16_t(at.x());
        request.rootY = int16_t(at.y());
        send(request);
    }

    void send(FakeInputRequest request)
    {
        request.time = XCB_CURRENT_TIME;
        const xcb_protocol_request_t info = {2, &xtestExtension, fakeInputOpcode, 1};
        iovec parts[4] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        xcb_send_request(c, 0, parts + 2, &info);
        xcb_flush(c);
    }
};

X11KeyPoster::X11KeyPoster(PostedKeys &posted) : X11KeyPoster(posted, Options{}) {}

X11KeyPoster::X11KeyPoster(PostedKeys &posted, Options options) : m_posted(posted), m_options(std::move(options)) {}

X11KeyPoster::~X11KeyPoster() = default;

bool X11KeyPoster::open()
{
    if (m_opened)
        return m_display && !m_display->lost();
    m_opened = true;
    auto display = std::make_unique<Display>();
    display->c = xcb_connect(m_options.display.isEmpty() ? nullptr : m_options.display.constData(), nullptr);
    if (display->lost()) {
        qCWarning(lcKeyPoster) << "no X display to post keys to";
        return false;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(display->c, &xtestExtension);
    if (!xtest || !xtest->present) {
        qCWarning(lcKeyPoster) << "the X display has no XTest";
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(display->c);
    display->minKeycode = setup->min_keycode;
    display->root = xcb_setup_roots_iterator(setup).data->root;
    display->maxKeycode = setup->max_keycode;
    display->loadKeymap();
    m_display = std::move(display);
    return true;
}

bool X11KeyPoster::canPost()
{
    return open();
}

bool X11KeyPoster::post(PostKey key, bool press)
{
    return postKey(key, press, false);
}

bool X11KeyPoster::postAsUser(PostKey key, bool press)
{
    return postKey(key, press, true);
}

bool X11KeyPoster::postKey(PostKey key, bool press, bool asUser)
{
    if (!open())
        return false;
    Display &d = *m_display;
    d.readEvents();
    const int keycode = key.keysym != 0 ? d.keycodes.value(key.keysym, 0) : key.keycode;
    if (keycode < d.minKeycode || keycode > d.maxKeycode)
        return false;
    if (!asUser)
        m_posted.record(keycode, press);
    d.fakeKey(keycode, press);
    if (d.lost()) {
        qCWarning(lcKeyPoster) << "display connection lost";
        return false;
    }
    return true;
}

} // namespace Velto::Platform::Keys

namespace Velto::Platform::Keys {

bool X11KeyPoster::typeScalar(char32_t scalar)
{
    if (!open())
        return false;
    Display &d = *m_display;
    d.readEvents();
    const quint32 keysym = Keysym::ofScalar(scalar);
    // A key of the keyboard first, with Shift where it types the character
    // only shifted: a spare changes the keymap, which a browser may read
    // too late for the key.
    int keycode = d.plain.value(keysym, 0);
    bool shift = false;
    const int shiftKey = d.keycodes.value(Keysym::shiftL, 0);
    if (keycode == 0 && shiftKey != 0) {
        keycode = d.shifted.value(keysym, 0);
        shift = keycode != 0;
    }
    if (keycode != 0 && d.lockActsOn(keycode) && d.capsLocked()) {
        if (shiftKey == 0)
            keycode = 0;
        else
            shift = !shift;
    }
    if (keycode == 0) {
        shift = false;
        // The least recently bound spare; its earlier character was read
        // before this mapping change reaches the target, as X keeps order.
        keycode = d.spareFor(keysym, {});
        if (keycode == 0)
            return false;
    }
    if (shift) {
        m_posted.record(shiftKey, true);
        d.fakeKey(shiftKey, true);
    }
    m_posted.record(keycode, true);
    d.fakeKey(keycode, true);
    m_posted.record(keycode, false);
    d.fakeKey(keycode, false);
    if (shift) {
        m_posted.record(shiftKey, false);
        d.fakeKey(shiftKey, false);
    }
    return !d.lost();
}

void X11KeyPoster::prepareScalars(const QList<char32_t> &scalars)
{
    if (!open())
        return;
    Display &d = *m_display;
    d.readEvents();
    d.capsLock.reset();
    const bool shiftable = d.keycodes.contains(Keysym::shiftL);
    QSet<quint32> needed;
    QList<quint32> order;
    for (char32_t scalar : scalars) {
        const quint32 keysym = Keysym::ofScalar(scalar);
        if (d.plain.contains(keysym) || (shiftable && d.shifted.contains(keysym)) || needed.contains(keysym))
            continue;
        needed.insert(keysym);
        order.append(keysym);
    }
    if (order.isEmpty())
        return;
    // As many as there are spares; the rest are bound as they are typed.
    for (qsizetype i = 0; i < order.size() && i < d.spares.size(); ++i)
        d.spareFor(order[i], needed);
    // One round trip: the keymap has changed at the server before the
    // text's first key goes out.
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr);
    std::free(reply);
}

bool X11KeyPoster::warpPointer(QPoint at)
{
    if (!open())
        return false;
    xcb_warp_pointer(m_display->c, XCB_NONE, m_display->root, 0, 0, 0, 0, int16_t(at.x()), int16_t(at.y()));
    xcb_flush(m_display->c);
    return !m_display->lost();
}

bool X11KeyPoster::postMotion(QPoint at)
{
    if (!open())
        return false;
    m_display->fakeMotion(at);
    return !m_display->lost();
}

std::optional<QPoint> X11KeyPoster::pointerPosition()
{
    if (!open())
        return std::nullopt;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(m_display->c, xcb_query_pointer(m_display->c, m_display->root), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint at(reply->root_x, reply->root_y);
    std::free(reply);
    return at;
}

void X11KeyPoster::releaseSpares()
{
    if (!m_display || m_display->lost())
        return;
    Display &d = *m_display;
    for (const auto &b : std::as_const(d.bound))
        d.bind(b.first, 0);
    d.bound.clear();
    d.capsLock.reset();
}

} // namespace Velto::Platform::Keys
