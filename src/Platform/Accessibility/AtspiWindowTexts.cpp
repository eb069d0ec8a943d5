#include "Platform/Accessibility/AtspiInternal.h"

#include "Platform/DBusAnswer.h"

#include <QtDBus/QDBusPendingCall>

#include <array>
#include <vector>

namespace Velto::Platform::Accessibility::Internal {

namespace {

// AtspiStateType bits.
constexpr int stateShowing = 25;
constexpr int stateVisible = 30;
// Questions go out in batches of this many elements, each batch waited for
// as a whole: a toolkit answers them one after the other, so a batch may
// take a while, but the round trips overlap.
constexpr int batchElements = 256;
constexpr int batchLimitMs = 2000;
// A window with more elements than this is read no further.
constexpr int walkLimit = 20000;
constexpr uint screenCoordinates = 0;

// Calls sent at once on one connection; answers read in any order.
class Batch {
public:
    explicit Batch(QDBusConnection bus) : m_bus(std::move(bus)) {}

    int add(const ElementRef &e, const char *interface, const char *method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(e.busName, e.objectPath, QString::fromLatin1(interface),
                                                        QString::fromLatin1(method));
        m.setArguments(args);
        m_calls.push_back(m_bus.asyncCall(m, batchLimitMs));
        return int(m_calls.size()) - 1;
    }

    /// The first argument of answer `i`; none for an error or no answer.
    std::optional<QVariant> answer(int i)
    {
        QDBusPendingCall &call = m_calls[size_t(i)];
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (call.error().type() == QDBusError::NoReply || call.error().type() == QDBusError::Timeout)
                m_stalled = true;
            return std::nullopt;
        }
        return reply.arguments().constFirst();
    }

    bool stalled() const { return m_stalled; }

private:
    QDBusConnection m_bus;
    std::vector<QDBusPendingCall> m_calls;
    bool m_stalled = false;
};

std::optional<quint64> stateOf(const std::optional<QVariant> &v)
{
    return v ? stateFrom(*v) : std::nullopt;
}

std::optional<QRect> extentsOf(const std::optional<QVariant> &v)
{
    const auto arg = v ? DBus::container(*v, "(iiii)") : std::nullopt;
    if (!arg)
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    arg->beginStructure();
    *arg >> x >> y >> w >> h;
    arg->endStructure();
    return QRect(x, y, w, h);
}

} // namespace

std::optional<QRect> AtspiReader::extents(const ElementRef &element)
{
    auto reply = call(element, "org.a11y.atspi.Component", "GetExtents", {screenCoordinates});
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    return extentsOf(reply->arguments().constFirst());
}

std::optional<QList<TextPiece>> AtspiReader::windowTexts(const DesktopWindow &window)
{
    if (window.pid <= 0)
        return std::nullopt;
    const auto app = applicationElement(window.pid);
    if (!app)
        return std::nullopt;
    const auto frames = children(*app);
    if (!frames || frames->isEmpty())
        return std::nullopt;

    // The application's frame that covers the window most; without a place
    // on the screen to go by (Wayland), its active frame.
    Batch looks(bus());
    std::vector<std::pair<int, int>> asked;
    for (const ElementRef &frame : *frames)
        asked.emplace_back(looks.add(frame, "org.a11y.atspi.Component", "GetExtents", {screenCoordinates}),
                           looks.add(frame, accessibleIface, "GetState"));
    std::optional<ElementRef> chosen;
    QRect area;
    qint64 best = 0;
    for (qsizetype i = 0; i < frames->size(); ++i) {
        const auto extents = extentsOf(looks.answer(asked[size_t(i)].first));
        const auto state = stateOf(looks.answer(asked[size_t(i)].second));
        if (!state || !has(*state, stateShowing) || !extents)
            continue;
        const QRect overlap = extents->intersected(window.frame);
        const qint64 covered = window.frame.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (covered > best || (best == 0 && !chosen && window.frame.isEmpty() && has(*state, stateActive))) {
            best = covered;
            chosen = (*frames)[i];
            area = *extents;
        }
    }
    if (!chosen)
        return std::nullopt;
    if (area.width() <= 0 || area.height() <= 0)
        area = window.frame;
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;

    // Level by level under the frame, in three rounds of questions per
    // batch: what each element is, then its children (or a label's name and
    // place), then the text of the text objects. What isn't visible is left
    // out with everything under it (a hidden page of tabs, a closed pane).
    QList<TextPiece> pieces;
    auto keep = [&](const QString &value, const QRect &extents) {
        if (value.trimmed().isEmpty())
            return;
        const double w = area.width(), h = area.height();
        pieces << TextPiece{QRectF((extents.x() - area.x()) / w, 1.0 - (extents.y() - area.y() + extents.height()) / h,
                                   extents.width() / w, extents.height() / h),
                            value};
    };
    struct Seen {
        ElementRef element;
        bool showing = false;
        bool label = false; // a label: its text may be only its name (Qt)
        std::optional<QRect> extents;
    };
    QList<ElementRef> level{*chosen};
    int walked = 0;
    while (!level.isEmpty() && walked < walkLimit) {
        QList<ElementRef> next;
        for (qsizetype from = 0; from < level.size() && walked < walkLimit; from += batchElements) {
            const QList<ElementRef> part = level.mid(from, batchElements);
            walked += int(part.size());

            Batch kinds(bus());
            std::vector<std::array<int, 2>> kindIds;
            for (const ElementRef &e : part)
                kindIds.push_back(
                    {kinds.add(e, accessibleIface, "GetRole"), kinds.add(e, accessibleIface, "GetState")});
            QList<Seen> visible;
            for (qsizetype i = 0; i < part.size(); ++i) {
                const auto role = kinds.answer(kindIds[size_t(i)][0]);
                const auto state = stateOf(kinds.answer(kindIds[size_t(i)][1]));
                if (!state || !has(*state, stateVisible))
                    continue;
                const QString kind = role ? roleName(role->toUInt()) : QString();
                // Password fields show only bullets, and what they hold
                // must never leave this computer anyway.
                if (kind == Roles::passwordText)
                    continue;
                visible << Seen{part[i], has(*state, stateShowing), kind == Roles::label, {}};
            }
            if (kinds.stalled())
                return pieces; // the application stopped answering: what came so far

            // A label's own text covers what lies under it; anything else
            // gives its children and whether it has a text of its own.
            Batch looks(bus());
            std::vector<std::array<int, 2>> lookIds;
            for (const Seen &seen : std::as_const(visible)) {
                if (seen.label && seen.showing)
                    lookIds.push_back(
                        {looks.add(seen.element, "org.freedesktop.DBus.Properties", "Get",
                                   {QString::fromLatin1(accessibleIface), QStringLiteral("Name")}),
                         looks.add(seen.element, "org.a11y.atspi.Component", "GetExtents", {screenCoordinates})});
                else if (!seen.label)
                    lookIds.push_back({looks.add(seen.element, accessibleIface, "GetChildren"),
                                       looks.add(seen.element, accessibleIface, "GetInterfaces")});
                else
                    lookIds.push_back({-1, -1});
            }
            QList<Seen> textual;
            for (qsizetype i = 0; i < visible.size(); ++i) {
                Seen seen = visible[i];
                const auto [first, second] = lookIds[size_t(i)];
                if (first < 0)
                    continue;
                if (seen.label) {
                    const auto name = looks.answer(first);
                    seen.extents = extentsOf(looks.answer(second));
                    const QString text = name ? unwrap(*name).toString() : QString();
                    if (!seen.extents)
                        continue;
                    if (!text.trimmed().isEmpty())
                        keep(text, *seen.extents);
                    else
                        textual << seen; // a label whose text is only in its text
                    continue;
                }
                if (const auto kids = looks.answer(first))
                    next << refsFrom(*kids).value_or(QList<ElementRef>{});
                const auto interfaces = looks.answer(second);
                if (seen.showing && interfaces && interfaces->toStringList().contains(QLatin1String(textIface)))
                    textual << seen;
            }
            if (looks.stalled())
                return pieces;

            Batch reads(bus());
            std::vector<std::array<int, 2>> readIds;
            for (const Seen &seen : std::as_const(textual))
                readIds.push_back({reads.add(seen.element, textIface, "GetText", {0, -1}),
                                   seen.extents ? -1
                                                : reads.add(seen.element, "org.a11y.atspi.Component", "GetExtents",
                                                            {screenCoordinates})});
            for (qsizetype i = 0; i < textual.size(); ++i) {
                const auto text = reads.answer(readIds[size_t(i)][0]);
                const auto extents = textual[i].extents ? textual[i].extents
                                                        : extentsOf(reads.answer(readIds[size_t(i)][1]));
                if (text && extents)
                    keep(text->toString(), *extents);
            }
            if (reads.stalled())
                return pieces;
        }
        level = next;
    }
    return pieces;
}

} // namespace Velto::Platform::Accessibility::Internal
