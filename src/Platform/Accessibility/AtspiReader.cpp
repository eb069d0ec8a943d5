/*
 * Answers questions about other applications' elements by blocking calls on the accessibility bus,
 * where an error or a timeout becomes no answer. Focus events leave their element in FocusTracker;
 * focusedElementOf() tries that one, then the find of an earlier search, and only then searches
 * the active window. Remembered elements have their state read again before they are returned.
 * Text offsets arrive in code points and become UTF-16 units by fetching the text in front of
 * them. The bus handle, the caches and the tracker are each guarded by a mutex, and none is held
 * during a bus call.
 */
#include "Platform/Accessibility/AtspiInternal.h"

#include <QtCore/QRegularExpression>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace Velto::Platform::Accessibility::Internal {

namespace {

// AtspiStateType bits.
constexpr int stateEditable = 7;
constexpr int stateFocused = 12;
constexpr int stateMultiLine = 17;

// Above this many characters offsets are not converted (the text before an
// offset would have to be fetched whole); they count code points there.
constexpr qint64 convertLimit = 50000;
// Elements looked at when searching a window for the focus.
constexpr int searchLimit = 2000;

// The UTF-16 length of the first `codePoints` code points of a text.
qint64 unitsOf(const QString &text, qint64 codePoints)
{
    // A surrogate pair is one code point but two units: in a text of "a", an emoji and "b", two
    // code points give 1 + 2 = 3 units. A lone surrogate counts as one, and a count past the end
    // stops at the text's size.
    qint64 units = 0;
    for (qint64 cp = 0; cp < codePoints && units < text.size(); ++cp)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return units;
}

} // namespace

std::optional<ElementRef> FocusTracker::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_last;
}

std::optional<ElementRef> FocusTracker::found(const QString &busName) const
{
    QMutexLocker lock(&m_mutex);
    if (auto it = m_found.constFind(busName); it != m_found.constEnd())
        return *it;
    return std::nullopt;
}

// Holds one element for each bus name, so a newer find replaces the older. Clearing everything
// once more than 64 names are held keeps the table bounded; a dropped entry only costs another
// search.
void FocusTracker::remember(const ElementRef &element)
{
    QMutexLocker lock(&m_mutex);
    if (m_found.size() > 64)
        m_found.clear();
    m_found.insert(element.busName, element);
}

void FocusTracker::onStateChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // Only a gain of focus is kept. A loss (value 0) leaves the old element in place, which is why
    // readers check its focused state before using it.
    if (args.size() < 2 || args.at(0).toString() != QLatin1String("focused") || args.at(1).toInt() != 1)
        return;
    QMutexLocker lock(&m_mutex);
    // For a received signal, service and path name the sender, which is the element itself.
    m_last = ElementRef{message.service(), message.path()};
}

void FocusTracker::onFocus(const QDBusMessage &message)
{
    QMutexLocker lock(&m_mutex);
    m_last = ElementRef{message.service(), message.path()};
}

void AtspiReader::setBus(const QDBusConnection &bus)
{
    QMutexLocker lock(&m_busMutex);
    m_bus = bus;
}

// Returns a copy, so the lock is released before the caller starts a blocking call and setBus()
// never waits for one.
QDBusConnection AtspiReader::bus() const
{
    QMutexLocker lock(&m_busMutex);
    return m_bus;
}

std::optional<QDBusMessage> AtspiReader::call(const ElementRef &element, const char *interface, const char *method,
                                              const QVariantList &args)
{
    // A reference without a bus name has no application to ask.
    if (element.busName.isEmpty())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(element.busName, element.objectPath,
                                                          QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(args);
    const QDBusMessage reply = bus().call(message, QDBus::Block, callLimitMs);
    // Error replies, among them the one QtDBus makes when the time limit passes, end here; callers
    // can't tell them from an element that is gone.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

std::optional<QVariant> AtspiReader::property(const ElementRef &element, const char *interface, const char *name)
{
    auto reply = call(element, "org.freedesktop.DBus.Properties", "Get",
                      {QString::fromLatin1(interface), QString::fromLatin1(name)});
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps its value in a variant, which has to come off before callers check the
    // type.
    return unwrap(reply->arguments().constFirst());
}

// Asks the bus daemon itself, not the application, so even an application that hangs gets its
// process named. Failures are not cached and are asked again next time.
std::optional<qint32> AtspiReader::pidOf(const QString &busName)
{
    {
        QMutexLocker lock(&m_cacheMutex);
        if (auto it = m_pids.constFind(busName); it != m_pids.constEnd())
            return *it;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
    message << busName;
    const QDBusMessage reply = bus().call(message, QDBus::Block, callLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const qint32 pid = qint32(reply.arguments().constFirst().toUInt());
    QMutexLocker lock(&m_cacheMutex);
    m_pids.insert(busName, pid); // unique names are never reused
    return pid;
}

std::optional<quint64> AtspiReader::state(const ElementRef &element)
{
    auto reply = call(element, accessibleIface, "GetState");
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return stateFrom(reply->arguments().constFirst());
}

std::optional<QList<ElementRef>> AtspiReader::children(const ElementRef &element)
{
    auto reply = call(element, accessibleIface, "GetChildren");
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return refsFrom(reply->arguments().constFirst());
}

// Goes through the applications registered under the registry's root. One whose process can't be
// found compares unequal to any pid and is passed over.
std::optional<ElementRef> AtspiReader::applicationElement(qint32 pid)
{
    const ElementRef root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    const auto apps = children(root);
    if (!apps)
        return std::nullopt;
    for (const ElementRef &app : *apps)
        if (pidOf(app.busName) == pid)
            return app;
    return std::nullopt;
}

std::optional<ElementRef> AtspiReader::focusedWindow(const ElementRef &app)
{
    const auto windows = children(app);
    if (!windows)
        return std::nullopt;
    // The first child marked active wins; a window whose state can't be read is skipped.
    for (const ElementRef &window : *windows)
        if (auto s = state(window); s && has(*s, stateActive))
            return window;
    return std::nullopt;
}

std::optional<ElementRef> AtspiReader::focusedElement()
{
    // The last focus event, while its element still holds the focus.
    auto last = m_tracker.last();
    if (!last)
        return std::nullopt;
    // Costs one bus call for each read. An element that has closed gives no state and so counts as
    // unfocused.
    if (auto s = state(*last); s && has(*s, stateFocused))
        return last;
    return std::nullopt;
}

// Lets the application do the search in a single call, instead of one or more calls for each
// element. None means either no match or no Collection interface, and the caller then walks the
// tree itself.
std::optional<ElementRef> AtspiReader::collectionSearch(const ElementRef &window)
{
    // MatchRule (aiia{ss}iaiiasib): the focused state, everything else left
    // open; match type 1 is "all", sort order 1 "canonical".
    constexpr int matchAll = 1;
    QDBusArgument rule;
    rule.beginStructure();
    // The state set goes out as two 32-bit words: the focused bit 12 makes the low word 4096, and
    // the high word is 0.
    rule << QList<int>{int(1u << stateFocused), 0} << matchAll;
    // The empty map and lists must still be written with their types, because the signature of the
    // rule is built from what is streamed in.
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << matchAll << QList<int>() << matchAll << QStringList() << matchAll << false;
    rule.endStructure();
    auto reply = call(window, "org.a11y.atspi.Collection", "GetMatches", {QVariant::fromValue(rule), uint(1), 1, true});
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    const auto matches = refsFrom(reply->arguments().constFirst());
    if (!matches)
        return std::nullopt;
    // The window itself is no useful answer, as the caller wants the element inside it.
    for (const ElementRef &ref : *matches)
        if (ref != window)
            return ref;
    return std::nullopt;
}

std::optional<ElementRef> AtspiReader::focusedElementOf(const ElementRef &app)
{
    // The last event may belong to another application, so the bus name has to match too.
    if (auto last = focusedElement(); last && last->busName == app.busName)
        return last;
    // Serves applications whose focus was found by searching: while that element keeps the focus,
    // one state call replaces the whole search.
    if (auto earlier = m_tracker.found(app.busName))
        if (auto s = state(*earlier); s && has(*s, stateFocused))
            return earlier;
    const auto window = focusedWindow(app);
    if (!window)
        return std::nullopt;
    if (auto match = collectionSearch(*window)) {
        m_tracker.remember(*match);
        return match;
    }
    // Toolkits without a Collection interface (Qt's): breadth-first through
    // the active window, bounded.
    QList<ElementRef> queue{*window};
    int visited = 0;
    // The limit counts elements taken from the queue, not those waiting in it. Each can cost two
    // calls, one for its state and one for its children.
    while (!queue.isEmpty() && visited < searchLimit) {
        const ElementRef next = queue.takeFirst();
        ++visited;
        // An element that gives no state is still expanded, since its children may answer.
        const auto s = state(next);
        if (s && has(*s, stateFocused) && next != *window) {
            m_tracker.remember(next);
            return next;
        }
        if (auto kids = children(next))
            queue += *kids;
    }
    return std::nullopt;
}

std::optional<QString> AtspiReader::text(const ElementRef &element, Attribute attribute)
{
    auto stringProperty = [&](const char *iface, const char *name) -> std::optional<QString> {
        auto v = property(element, iface, name);
        // An empty string is an answer here; only a missing property or another type gives none.
        if (!v || v->userType() != QMetaType::QString)
            return std::nullopt;
        return v->toString();
    };
    auto objectAttribute = [&](const char *key) -> std::optional<QString> {
        auto reply = call(element, accessibleIface, "GetAttributes");
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        const auto map = attributesFrom(reply->arguments().constFirst());
        if (!map)
            return std::nullopt;
        if (auto it = map->constFind(QString::fromLatin1(key)); it != map->constEnd())
            return *it;
        return std::nullopt;
    };
    switch (attribute) {
    case Attribute::role: {
        auto reply = call(element, accessibleIface, "GetRole");
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        const quint32 role = reply->arguments().constFirst().toUInt();
        QString name = roleName(role);
        // Plain text serves single- and multi-line fields alike; only
        // multi-line ones say so (Qt sets no single-line state).
        if (role == 61 /* TEXT */)
            if (auto s = state(element); s && !has(*s, stateMultiLine))
                name = QString(Roles::entry);
        return name;
    }
    case Attribute::subrole: return std::nullopt;
    case Attribute::roleDescription: {
        auto reply = call(element, accessibleIface, "GetLocalizedRoleName");
        if (!reply || reply->arguments().isEmpty())
            return std::nullopt;
        return reply->arguments().constFirst().toString();
    }
    case Attribute::identifier: return stringProperty(accessibleIface, "AccessibleId");
    case Attribute::domIdentifier: return objectAttribute("id");
    case Attribute::description: return stringProperty(accessibleIface, "Description");
    case Attribute::title: return stringProperty(accessibleIface, "Name");
    case Attribute::placeholder: return objectAttribute("placeholder-text");
    // An end offset of -1 stands for the end of the text.
    case Attribute::value: return textRange(element, 0, -1);
    case Attribute::url: {
        auto reply = call(element, "org.a11y.atspi.Document", "GetAttributeValue", {QStringLiteral("DocURL")});
        // An empty address counts as none, unlike the string properties above.
        if (reply && !reply->arguments().isEmpty() && !reply->arguments().constFirst().toString().isEmpty())
            return reply->arguments().constFirst().toString();
        return std::nullopt;
    }
    case Attribute::document: return objectAttribute("url");
    }
    return std::nullopt;
}

QStringList AtspiReader::domClassList(const ElementRef &element)
{
    auto reply = call(element, accessibleIface, "GetAttributes");
    if (!reply || reply->arguments().isEmpty())
        return {};
    const auto map = attributesFrom(reply->arguments().constFirst());
    if (!map)
        return {};
    // Without a class attribute the value is an empty string, which splits into an empty list.
    // Runs of blanks leave no empty names: " btn  primary " gives "btn" and "primary".
    return map->value(QStringLiteral("class")).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::optional<ElementRef> AtspiReader::parent(const ElementRef &element)
{
    auto v = property(element, accessibleIface, "Parent");
    return v ? refFrom(*v) : std::nullopt;
}

// Offsets are code points, as the bus counts them; converting to units is left to the callers.
std::optional<QString> AtspiReader::textRange(const ElementRef &element, qint64 startCp, qint64 endCp)
{
    auto reply = call(element, textIface, "GetText", {int(startCp), int(endCp)});
    if (!reply || reply->arguments().isEmpty() || reply->arguments().constFirst().userType() != QMetaType::QString)
        return std::nullopt;
    return reply->arguments().constFirst().toString();
}

// Reads the first selection, or the caret as an empty range when there is none. With an emoji
// selected between "a" and "b", code points 1 to 2 become location 1 and length 2.
std::optional<TextRange> AtspiReader::selectedRange(const ElementRef &element)
{
    qint64 start = -1, end = -1;
    if (auto n = call(element, textIface, "GetNSelections");
        n && !n->arguments().isEmpty() && n->arguments().constFirst().toInt() > 0) {
        if (auto sel = call(element, textIface, "GetSelection", {0}); sel && sel->arguments().size() >= 2) {
            start = sel->arguments().at(0).toInt();
            end = sel->arguments().at(1).toInt();
        }
    }
    // Also reached when a selection was reported but couldn't be read, as start is then still -1.
    if (start < 0) {
        auto caret = property(element, textIface, "CaretOffset");
        if (!caret || !caret->canConvert<int>())
            return std::nullopt;
        start = end = caret->toInt();
    }
    if (start < 0)
        return std::nullopt;
    // Put in order first, because the length must not be negative and the prefix fetched below
    // must reach the larger offset.
    if (end < start)
        std::swap(start, end);
    if (end > convertLimit)
        return TextRange{start, end - start};
    // One fetch up to the end serves both offsets. If it fails, the range is returned in code
    // points rather than dropped.
    const auto prefix = textRange(element, 0, end);
    if (!prefix)
        return TextRange{start, end - start};
    const qint64 from = unitsOf(*prefix, start);
    return TextRange{from, unitsOf(*prefix, end) - from};
}

std::optional<QStringList> AtspiReader::interfaces(const ElementRef &element)
{
    // Neither a bus name nor an object path can contain a space, so two elements never share a
    // key.
    const QString key = element.busName + u' ' + element.objectPath;
    {
        QMutexLocker lock(&m_cacheMutex);
        if (auto it = m_interfaces.constFind(key); it != m_interfaces.constEnd())
            return *it;
    }
    auto reply = call(element, accessibleIface, "GetInterfaces");
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    const QStringList list = reply->arguments().constFirst().toStringList();
    QMutexLocker lock(&m_cacheMutex);
    // Emptied whole once more than 512 elements are held, which bounds the memory; the lists are
    // simply asked for again.
    if (m_interfaces.size() > 512)
        m_interfaces.clear();
    m_interfaces.insert(key, list);
    return list;
}

bool AtspiReader::isSettable(const ElementRef &element, Settable what)
{
    const auto found = interfaces(element);
    if (!found)
        return false;
    const QStringList &interfaces = *found;
    // Moving a selection needs only the Text interface, so read-only text qualifies.
    if (what == Settable::selectedRange)
        return interfaces.contains(QLatin1String(textIface));
    if (!interfaces.contains(QLatin1String("org.a11y.atspi.EditableText")))
        return false;
    // The interface alone is not enough: an element may offer it while being read-only. The state
    // can change, so it is read each time and not cached like the interfaces.
    const auto s = state(element);
    return s && has(*s, stateEditable);
}

std::optional<qint64> AtspiReader::characterCount(const ElementRef &element)
{
    auto v = property(element, textIface, "CharacterCount");
    if (!v || !v->canConvert<int>())
        return std::nullopt;
    const qint64 codePoints = v->toInt();
    // Zero is the same in both units and needs no fetch; above the limit the count stays in code
    // points.
    if (codePoints == 0 || codePoints > convertLimit)
        return codePoints;
    // The size of the fetched text is its length in units: "a", an emoji and "b" are 3 code points
    // but give 4.
    if (auto whole = textRange(element, 0, -1))
        return whole->size();
    return codePoints;
}

std::optional<QString> AtspiReader::stringForRange(const ElementRef &element, TextRange range)
{
    if (range.location < 0 || range.length < 0)
        return std::nullopt;
    const qint64 end = range.location + range.length;
    // Past the limit the range is taken as code points and passed on unchanged.
    if (end > convertLimit)
        return textRange(element, range.location, end);
    // Code points never outnumber units, so the first `end` code points cover
    // the first `end` units.
    const auto prefix = textRange(element, 0, end);
    // A start exactly at the end of the text gives an empty string, one beyond it gives none. A
    // range that runs past the end is cut short by mid().
    if (!prefix || prefix->size() < range.location)
        return std::nullopt;
    return prefix->mid(range.location, range.length);
}

} // namespace Velto::Platform::Accessibility::Internal
