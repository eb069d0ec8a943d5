/*
 * Replaces, reads and sets the text selection of accessible elements, in other applications
 * through blocking AT-SPI calls over D-Bus and in this process through QAccessible, and can
 * trigger another application's paste menu item. The AtspiWriter methods that reach the bus take
 * one mutex and then work through Private, which opens the connection on demand and folds errors
 * and timeouts into nullopt. Ranges enter and leave in UTF-16 units; the toolkit's name decides
 * whether they pass unchanged (Qt) or are converted to and from code points. OwnWriter uses no
 * connection, lock or conversion and resolves "own:" references to live interfaces instead.
 */
#include "Platform/Accessibility/AtspiWriter.h"

#include "Platform/Accessibility/AtspiInternal.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QAccessible>

#include <algorithm>
#include <functional>

namespace Velto::Platform::Accessibility {

namespace {

using namespace Internal;

// Upper bound for one call of the menu search; near the deadline the time left is used instead, so
// with 30 ms to go a call waits 30 ms, not 100.
constexpr int menuCallLimitMs = 100;
// Levels searched below the menu bar: the bar itself is visited with 4, its children with 3, and
// the deepest elements looked at with 0.
constexpr int menuDepth = 4;
constexpr quint32 roleMenuBar = 34;
constexpr quint32 roleMenuItem = 35;

// Code points of the first `units` UTF-16 units of a text.
qint64 codePointsOf(const QString &text, qint64 units)
{
    // A surrogate pair counts once, and a boundary that falls inside a pair counts the whole pair.
    // In "a😀b", 3 units give 2 code points, and so do 2 units. An unpaired surrogate counts as
    // one, and `units` past the end stops at the text's size.
    qint64 cps = 0;
    for (qint64 i = 0; i < units && i < text.size(); ++i, ++cps)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return cps;
}

} // namespace

// The connection and what is known about its peers. These methods don't lock: the public method
// that calls them must already hold `mutex`, and since QMutex isn't recursive by default, none of
// them may take it again.
struct AtspiWriter::Private {
    QMutex mutex;
    std::optional<QDBusConnection> bus;
    // Qt keeps connections by name for the whole process, so the object's address goes into the
    // name to keep two living writers from sharing, and closing, one connection.
    QString name = QStringLiteral("velto-a11y-writer-") + QString::number(quintptr(this), 16);

    ~Private()
    {
        if (bus)
            QDBusConnection::disconnectFromBus(name);
    }

    // Makes `bus` usable or returns false, and is cheap while the connection holds. The
    // accessibility bus is separate from the session bus, which is only asked for its address.
    bool connect()
    {
        if (bus && bus->isConnected())
            return true;
        // connectToBus hands back an existing connection if the name is still registered, so a
        // dead one has to be dropped before the same name can be opened anew.
        if (bus)
            QDBusConnection::disconnectFromBus(name);
        bus.reset();
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, callLimitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QDBusConnection connection = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), name);
        if (!connection.isConnected()) {
            // A failed attempt is registered under the name too; dropping it lets the next call
            // start afresh.
            QDBusConnection::disconnectFromBus(name);
            return false;
        }
        bus = connection;
        return true;
    }

    std::optional<QDBusMessage> call(const ElementRef &e, const char *iface, const char *method,
                                     const QVariantList &args = {}, int limitMs = callLimitMs)
    {
        // An empty bus name marks an element of this process, which can't be reached over the bus.
        // A limit of zero or less means that the caller's time is used up; passed on, -1 would
        // make Qt wait for its long default timeout.
        if (e.busName.isEmpty() || limitMs <= 0 || !connect())
            return std::nullopt;
        QDBusMessage m = QDBusMessage::createMethodCall(e.busName, e.objectPath, QString::fromLatin1(iface),
                                                        QString::fromLatin1(method));
        m.setArguments(args);
        const QDBusMessage reply = bus->call(m, QDBus::Block, limitMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply;
    }

    // The first value of the reply. A failed call and a reply without arguments both give nullopt,
    // so callers that expect a success flag must test for a value before they read it.
    std::optional<QVariant> first(const ElementRef &e, const char *iface, const char *method,
                                  const QVariantList &args = {}, int limitMs = callLimitMs)
    {
        auto reply = call(e, iface, method, args, limitMs);
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        return unwrap(reply->arguments().constFirst());
    }

    std::optional<int> caret(const ElementRef &e)
    {
        auto v = first(e, "org.freedesktop.DBus.Properties", "Get",
                       {QString::fromLatin1(textIface), QStringLiteral("CaretOffset")});
        if (!v || !v->canConvert<int>())
            return std::nullopt;
        return v->toInt();
    }

    // The selection (or the caret) in code points.
    std::optional<std::pair<int, int>> selection(const ElementRef &e)
    {
        // A selection wins over the caret. If there is none, or it can't be read, the caret stands
        // in as an empty range (c, c).
        if (auto n = first(e, textIface, "GetNSelections"); n && n->toInt() > 0)
            if (auto sel = call(e, textIface, "GetSelection", {0}); sel && sel->arguments().size() >= 2) {
                const int a = sel->arguments().at(0).toInt(), b = sel->arguments().at(1).toInt();
                // Negative offsets are no position. The pair is sorted, so callers may rely on
                // first <= second even when the selection was made backwards.
                if (a >= 0 && b >= 0)
                    return std::pair{std::min(a, b), std::max(a, b)};
            }
        if (auto c = caret(e); c && *c >= 0)
            return std::pair{*c, *c};
        return std::nullopt;
    }

    std::optional<QList<ElementRef>> children(const ElementRef &e, int limitMs)
    {
        auto reply = call(e, accessibleIface, "GetChildren", {}, limitMs);
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        return refsFrom(reply->arguments().constFirst());
    }

    // The toolkit behind a bus name ("Qt", "GTK", "gail", ...), kept.
    QHash<QString, QString> toolkits;
    // Takes up to three round trips the first time: the element's application, then that
    // application's ToolkitName. An empty name is possible and puts callers on the path for
    // toolkits other than Qt.
    QString toolkitOf(const ElementRef &e)
    {
        if (auto it = toolkits.constFind(e.busName); it != toolkits.cend())
            return *it;
        QString name;
        if (auto reply = call(e, accessibleIface, "GetApplication"); reply && !reply->arguments().isEmpty()) {
            if (auto app = refFrom(reply->arguments().constFirst()))
                if (auto tk = first(*app, "org.freedesktop.DBus.Properties", "Get",
                                    {QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName")}))
                    name = tk->toString();
        }
        toolkits.insert(e.busName, name);
        return name;
    }

    // Asks the bus daemon, not the application, so the answer doesn't depend on the application
    // responding.
    std::optional<qint32> pidOf(const QString &busName)
    {
        if (!connect())
            return std::nullopt;
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("GetConnectionUnixProcessID"));
        m << busName;
        const QDBusMessage reply = bus->call(m, QDBus::Block, callLimitMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return qint32(reply.arguments().constFirst().toUInt());
    }
};

AtspiWriter::AtspiWriter() : d(std::make_unique<Private>()) {}

AtspiWriter::~AtspiWriter() = default;

bool AtspiWriter::isCtrlV(const QString &binding)
{
    // GTK: "<Control>v"; Qt: "<Control>V" or "Ctrl+V"; some add the
    // mnemonic first, separated by ";".
    const QStringList parts = binding.split(QLatin1Char(';'));
    // One matching alternative is enough, but it must match as a whole: "Ctrl + V" becomes
    // "ctrl+v" and matches, while "Ctrl+Shift+V" becomes "ctrl+shift+v" and doesn't.
    for (QString part : parts) {
        part = part.trimmed().toLower();
        part.remove(QLatin1Char(' '));
        if (part == QLatin1String("<control>v") || part == QLatin1String("<ctrl>v") || part == QLatin1String("ctrl+v")
            || part == QLatin1String("<primary>v"))
            return true;
    }
    return false;
}

// Puts `text` in place of the selection, or at the caret if nothing is selected; an empty text
// only deletes. False doesn't mean that nothing changed, as the deletion comes before the
// insertion.
bool AtspiWriter::setSelectedText(const ElementRef &element, const QString &text)
{
    QMutexLocker lock(&d->mutex);
    const auto sel = d->selection(element);
    if (!sel)
        return false;
    const auto [start, end] = *sel;
    if (end > start) {
        auto deleted = d->first(element, editableIface, "DeleteText", {start, end});
        if (!deleted || !deleted->toBool())
            return false;
    }
    // The length argument is read in the toolkit's own unit: Qt cuts the
    // text to that many UTF-16 units, ATK toolkits take UTF-8 bytes.
    // Qt also counts its offsets in UTF-16 units, where others count
    // characters.
    const bool qt = d->toolkitOf(element).compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0;
    // `length` moves the caret and `sentLength` goes to InsertText. For "né😀" Qt gets 4 for both,
    // while others get 3 characters and 7 bytes; with start 5 the caret then goes to 9 or 8.
    const int length = qt ? int(text.size()) : int(text.toUcs4().size());
    const int sentLength = qt ? int(text.size()) : int(text.toUtf8().size());
    if (text.isEmpty()) {
        // Only deleting: the caret stands where the selection began.
        d->call(element, textIface, "SetCaretOffset", {start});
        return true;
    }
    auto inserted = d->first(element, editableIface, "InsertText", {start, text, sentLength});
    if (!inserted || !inserted->toBool())
        return false;
    // Reading the text before the caret is how the write is checked: the
    // caret must stand right behind it.
    d->call(element, textIface, "SetCaretOffset", {start + length});
    return true;
}

// Selects `range`, given in UTF-16 units, and reports success only if the toolkit then shows that
// very range. A length of zero places the caret.
bool AtspiWriter::setSelectedRange(const ElementRef &element, TextRange range)
{
    if (range.location < 0 || range.length < 0)
        return false;
    QMutexLocker lock(&d->mutex);
    // The whole text is needed twice: to refuse a range that reaches past its end, and to turn
    // UTF-16 units into characters.
    auto whole = d->first(element, textIface, "GetText", {0, -1});
    if (!whole || whole->userType() != QMetaType::QString)
        return false;
    const QString text = whole->toString();
    if (range.location + range.length > text.size())
        return false;
    // Qt counts its offsets in UTF-16 units, other toolkits in characters.
    const bool qt = d->toolkitOf(element).compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0;
    // For the "b" in "a😀b", location 3 and length 1, Qt gets 3 to 4 and other toolkits get 2 to 3.
    const int start = qt ? int(range.location) : int(codePointsOf(text, range.location));
    const int end = qt ? int(range.location + range.length) : int(codePointsOf(text, range.location + range.length));
    if (end == start) {
        // A selection left standing would be found before the caret when the result is read back.
        if (auto n = d->first(element, textIface, "GetNSelections"); n && n->toInt() > 0)
            d->call(element, textIface, "RemoveSelection", {0});
        auto ok = d->first(element, textIface, "SetCaretOffset", {start});
        if (!ok || !ok->toBool())
            return false;
    } else {
        // An existing selection is changed in place; AddSelection on top of it would ask for a
        // second one.
        auto n = d->first(element, textIface, "GetNSelections");
        auto ok = n && n->toInt() > 0 ? d->first(element, textIface, "SetSelection", {0, start, end})
                                      : d->first(element, textIface, "AddSelection", {start, end});
        if (!ok || !ok->toBool())
            return false;
    }
    // A toolkit may answer true without having done what was asked, so the selection is read
    // again. Both sides are in the toolkit's own unit here, so no conversion is needed.
    const auto back = d->selection(element);
    return back && back->first == start && back->second == end;
}

std::optional<TextRange> AtspiWriter::selectedRange(const ElementRef &element)
{
    QMutexLocker lock(&d->mutex);
    const auto sel = d->selection(element);
    if (!sel)
        return std::nullopt;
    if (d->toolkitOf(element).compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0)
        return TextRange{sel->first, sel->second - sel->first};
    // The text up to the selection's end is enough to convert both offsets, since nothing behind
    // it affects them.
    auto prefix = d->first(element, textIface, "GetText", {0, sel->second});
    if (!prefix || prefix->userType() != QMetaType::QString)
        return std::nullopt;
    const QString text = prefix->toString();
    // The reverse of codePointsOf. With "a😀b" and a selection from 2 to 3, the offsets become 3
    // and 4, so the result is location 3, length 1.
    auto units = [&](int codePoints) {
        qint64 u = 0;
        for (int cp = 0; cp < codePoints && u < text.size(); ++cp)
            u += text.at(u).isHighSurrogate() && u + 1 < text.size() ? 2 : 1;
        return u;
    };
    const qint64 from = units(sel->first);
    return TextRange{from, units(sel->second) - from};
}

// Finds the application by process id, then its menu bar, then the item bound to Ctrl+V, and
// triggers that item's action. Each stage returns false if it finds nothing.
bool AtspiWriter::pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline)
{
    QMutexLocker lock(&d->mutex);
    const QDeadlineTimer timer(deadline);
    // Gives 0 once the time is up, which Private::call refuses without sending anything.
    auto left = [&] { return int(std::min<qint64>(menuCallLimitMs, timer.remainingTime())); };
    const ElementRef root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    const auto apps = d->children(root, left());
    if (!apps)
        return false;
    std::optional<ElementRef> app;
    // The registry root's children are the running applications. One whose process id can't be
    // read compares unequal to `pid` and is passed over.
    for (const ElementRef &candidate : *apps)
        if (d->pidOf(candidate.busName) == pid) {
            app = candidate;
            break;
        }
    if (!app)
        return false;
    // nullopt equals no role, so an element that doesn't answer is neither a menu bar nor a menu
    // item.
    auto roleOf = [&](const ElementRef &e) -> std::optional<quint32> {
        auto v = d->first(e, accessibleIface, "GetRole", {}, left());
        if (!v)
            return std::nullopt;
        return v->toUInt();
    };
    // The menu bar: breadth first under the application's windows.
    std::optional<ElementRef> bar;
    QList<ElementRef> level{*app};
    for (int depth = 0; depth < 4 && !bar && !level.isEmpty() && !timer.hasExpired(); ++depth) {
        QList<ElementRef> next;
        for (const ElementRef &e : std::as_const(level)) {
            if (timer.hasExpired())
                return false;
            // Level 0 is the application itself, so roles are tested on levels 1 to 3 only.
            if (depth > 0 && roleOf(e) == roleMenuBar) {
                bar = e;
                break;
            }
            // An element that doesn't give its children is skipped, and the search goes on with
            // its siblings.
            if (auto kids = d->children(e, left()))
                next += *kids;
        }
        level = next;
    }
    if (!bar)
        return false;
    // Depth first below it, earlier menus before later ones.
    std::function<std::optional<ElementRef>(const ElementRef &, int)> search =
        [&](const ElementRef &e, int depth) -> std::optional<ElementRef> {
        if (depth < 0 || timer.hasExpired())
            return std::nullopt;
        // An item without the right binding isn't the end of its branch: its children are searched
        // too, which reaches submenus.
        if (roleOf(e) == roleMenuItem) {
            auto binding = d->first(e, actionIface, "GetKeyBinding", {0}, left());
            if (binding && isCtrlV(binding->toString()))
                return e;
        }
        const auto kids = d->children(e, left());
        if (!kids)
            return std::nullopt;
        for (const ElementRef &kid : *kids) {
            if (timer.hasExpired())
                return std::nullopt;
            if (auto found = search(kid, depth - 1))
                return found;
        }
        return std::nullopt;
    };
    const auto item = search(*bar, menuDepth);
    // Tested once more so that no paste is started after the caller's deadline.
    if (!item || timer.hasExpired())
        return false;
    // Action 0 is the one whose key binding was matched above. A reply that comes after the limit
    // counts as false.
    auto pressed = d->first(*item, actionIface, "DoAction", {0}, left());
    return pressed && pressed->toBool();
}

// --- This process's own windows ---

namespace {

// Resolves references of the form "own:<id>" with an empty bus name: "own:12" gives id 12. A
// malformed id, an unknown one or an element whose object is gone gives null. Qt owns the
// interface, so callers must not delete it.
QAccessibleInterface *ownIface(const ElementRef &ref)
{
    if (!ref.busName.isEmpty() || !ref.objectPath.startsWith(QLatin1String("own:")))
        return nullptr;
    bool ok = false;
    const auto id = QAccessible::Id(ref.objectPath.mid(4).toUInt(&ok));
    QAccessibleInterface *iface = ok ? QAccessible::accessibleInterface(id) : nullptr;
    return iface && iface->isValid() ? iface : nullptr;
}

} // namespace

// Fails before any change unless the element offers both reading and editing of text.
bool OwnWriter::setSelectedText(const ElementRef &element, const QString &text)
{
    QAccessibleInterface *iface = ownIface(element);
    QAccessibleTextInterface *t = iface ? iface->textInterface() : nullptr;
    QAccessibleEditableTextInterface *edit = iface ? iface->editableTextInterface() : nullptr;
    if (!t || !edit)
        return false;
    // The caret serves as an empty range, and selection() overwrites both ends if something is
    // selected.
    int start = t->cursorPosition(), end = start;
    if (t->selectionCount() > 0)
        t->selection(0, &start, &end);
    // A selection is replaced in a single call, with no separate deletion as in AtspiWriter.
    if (end > start)
        edit->replaceText(start, end, text);
    else
        edit->insertText(start, text);
    // QAccessible counts in UTF-16 units, as QString does, so the size can be added directly:
    // start 5 and 4 units give 9.
    t->setCursorPosition(start + int(text.size()));
    return true;
}

bool OwnWriter::setSelectedRange(const ElementRef &element, TextRange range)
{
    QAccessibleInterface *iface = ownIface(element);
    QAccessibleTextInterface *t = iface ? iface->textInterface() : nullptr;
    // The range must lie within the text; one that ends exactly at characterCount() is still
    // accepted.
    if (!t || range.location < 0 || range.length < 0 || range.location + range.length > t->characterCount())
        return false;
    const int start = int(range.location), end = int(range.location + range.length);
    if (end == start) {
        if (t->selectionCount() > 0)
            t->removeSelection(0);
        t->setCursorPosition(start);
    } else if (t->selectionCount() > 0) {
        t->setSelection(0, start, end);
    } else {
        t->addSelection(start, end);
    }
    // Read back as in AtspiWriter: with nothing selected, both ends are the caret, which is what
    // an empty range must match.
    int a = t->cursorPosition(), b = a;
    if (t->selectionCount() > 0)
        t->selection(0, &a, &b);
    return a == start && b == end;
}

std::optional<TextRange> OwnWriter::selectedRange(const ElementRef &element)
{
    QAccessibleInterface *iface = ownIface(element);
    QAccessibleTextInterface *t = iface ? iface->textInterface() : nullptr;
    if (!t)
        return std::nullopt;
    int a = t->cursorPosition(), b = a;
    if (t->selectionCount() > 0)
        t->selection(0, &a, &b);
    // The ends may come in reverse order; without the swap, 7 and 3 would give a length of -4
    // instead of location 3, length 4.
    if (a > b)
        std::swap(a, b);
    return TextRange{a, b - a};
}

bool OwnWriter::pressPasteMenuItem(qint32, std::chrono::milliseconds)
{
    // Our own windows take a paste through their own key handling.
    return false;
}

} // namespace Velto::Platform::Accessibility
