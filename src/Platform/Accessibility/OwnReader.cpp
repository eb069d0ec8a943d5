/*
 * Answers the accessibility questions about this process's own interface directly from Qt's
 * QAccessible objects, with no bus call. An element leaves as an ElementRef that holds only an id,
 * and every later call looks that id up again, so no interface pointer is kept between calls. A
 * reference that no longer resolves gives nullopt or false. The focus functions start from
 * QGuiApplication's current focus, so all of this belongs on the GUI thread.
 */
#include "Platform/Accessibility/AtspiInternal.h"

#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace Velto::Platform::Accessibility::Internal {

namespace {

// Own elements carry no bus name; the path holds QAccessible's id.
ElementRef refOf(QAccessibleInterface *iface)
{
    // uniqueId registers the interface with Qt when it has no id yet, which is what lets ifaceOf
    // find it again by number.
    return ElementRef{QString(), QStringLiteral("own:") + QString::number(QAccessible::uniqueId(iface))};
}

// Reverses refOf. Null for a reference with a bus name, another prefix or a malformed number, and
// for an object that has since gone.
QAccessibleInterface *ifaceOf(const ElementRef &ref)
{
    if (!ref.busName.isEmpty() || !ref.objectPath.startsWith(QLatin1String("own:")))
        return nullptr;
    bool ok = false;
    // Qt hands out ids above INT_MAX, so they need the unsigned parse: "own:2147483649" loses its
    // four-character prefix and gives 2147483649.
    const auto id = QAccessible::Id(ref.objectPath.mid(4).toUInt(&ok));
    if (!ok)
        return nullptr;
    QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
    // An interface can outlast the object it describes; isValid tells the two apart.
    return iface && iface->isValid() ? iface : nullptr;
}

// Every element handed out passes through here, so callers may give it a null interface.
std::optional<ElementRef> optionalRef(QAccessibleInterface *iface)
{
    if (!iface || !iface->isValid())
        return std::nullopt;
    return refOf(iface);
}

// A role without a mapping gives an empty string, which text() passes on as an answer, not as
// nullopt.
QString roleOf(QAccessibleInterface *iface)
{
    const QAccessible::State state = iface->state();
    switch (iface->role()) {
    case QAccessible::EditableText:
        // Tested before multiLine, so a password field is never reported as plain text or an
        // entry.
        if (state.passwordEdit)
            return QString(Roles::passwordText);
        return state.multiLine ? QString(Roles::text) : QString(Roles::entry);
    case QAccessible::ComboBox: return QString(Roles::comboBox);
    case QAccessible::Document:
    case QAccessible::WebDocument: return QString(Roles::documentWeb);
    case QAccessible::Window:
    case QAccessible::Dialog: return QString(Roles::frame);
    case QAccessible::Grouping:
    case QAccessible::Pane:
    case QAccessible::Section: return QString(Roles::panel);
    case QAccessible::StaticText: return QString(Roles::label);
    case QAccessible::Button: return QString(Roles::pushButton);
    case QAccessible::Application: return QString(Roles::application);
    default: return QString();
    }
}

} // namespace

std::optional<ElementRef> OwnReader::applicationElement(qint32)
{
    return optionalRef(QAccessible::queryAccessibleInterface(qApp));
}

std::optional<ElementRef> OwnReader::focusedWindow(const ElementRef &)
{
    QWindow *window = QGuiApplication::focusWindow();
    return window ? optionalRef(QAccessible::queryAccessibleInterface(window)) : std::nullopt;
}

std::optional<ElementRef> OwnReader::focusedElement()
{
    QObject *object = QGuiApplication::focusObject();
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    // A container may hold the focus for a child (a view's editor).
    for (int depth = 0; iface && depth < 8; ++depth) {
        // Follows the focus down at most eight levels. An interface that names itself as its focus
        // child ends the walk, as does one that names none.
        QAccessibleInterface *child = iface->focusChild();
        if (!child || child == iface)
            break;
        iface = child;
    }
    return optionalRef(iface);
}

std::optional<ElementRef> OwnReader::focusedElementOf(const ElementRef &)
{
    return focusedElement();
}

std::optional<QString> OwnReader::text(const ElementRef &element, Attribute attribute)
{
    QAccessibleInterface *iface = ifaceOf(element);
    if (!iface)
        return std::nullopt;
    switch (attribute) {
    case Attribute::role: return roleOf(iface);
    case Attribute::title: return iface->text(QAccessible::Name);
    case Attribute::description: return iface->text(QAccessible::Description);
    // Only elements with a text interface have a value; an empty field gives an empty string, not
    // nullopt.
    case Attribute::value:
        if (QAccessibleTextInterface *text = iface->textInterface())
            return text->text(0, text->characterCount());
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<ElementRef> OwnReader::parent(const ElementRef &element)
{
    QAccessibleInterface *iface = ifaceOf(element);
    return iface ? optionalRef(iface->parent()) : std::nullopt;
}

// Qt's text interface counts UTF-16 units, as the probe does.
std::optional<TextRange> OwnReader::selectedRange(const ElementRef &element)
{
    QAccessibleInterface *iface = ifaceOf(element);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    if (!text)
        return std::nullopt;
    if (text->selectionCount() > 0) {
        int start = 0, end = 0;
        text->selection(0, &start, &end);
        // The two ends may come in either order: 7 and 3 become location 3, length 4. Only the
        // first selection is reported.
        return TextRange{std::min(start, end), std::abs(end - start)};
    }
    return TextRange{text->cursorPosition(), 0};
}

bool OwnReader::isSettable(const ElementRef &element, Settable what)
{
    QAccessibleInterface *iface = ifaceOf(element);
    if (!iface || !iface->textInterface())
        return false;
    // Selecting needs no write access, so read-only text qualifies too.
    if (what == Settable::selectedRange)
        return true;
    return iface->editableTextInterface() && !iface->state().readOnly;
}

std::optional<qint64> OwnReader::characterCount(const ElementRef &element)
{
    QAccessibleInterface *iface = ifaceOf(element);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    return text ? std::optional<qint64>(text->characterCount()) : std::nullopt;
}

std::optional<QString> OwnReader::stringForRange(const ElementRef &element, TextRange range)
{
    QAccessibleInterface *iface = ifaceOf(element);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    if (!text || range.location < 0 || range.length < 0 || range.location > text->characterCount())
        return std::nullopt;
    // Qt wants an end offset, not a length, and the end is clipped to the text: location 8, length
    // 5 in ten characters reads 8 to 10. A location right at the end gives an empty string.
    return text->text(int(range.location),
                      int(std::min<qint64>(range.location + range.length, text->characterCount())));
}

} // namespace Velto::Platform::Accessibility::Internal
