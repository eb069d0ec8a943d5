#include "Features/Dictation/Focus/FocusReading.h"

#include "Features/Dictation/Focus/EditorPanes.h"
#include "Models/Dictation/DictationText.h"
#include "Platform/Accessibility/Accessibility.h"

#include <QtCore/QSet>

namespace Velto {

namespace Roles = Platform::Accessibility::Roles;

using Platform::Accessibility::Attribute;
using Platform::Accessibility::Settable;
using Platform::Accessibility::TextRange;

namespace {

// Units [from, to) of a text; a surrogate half cut off at either end becomes
// U+FFFD.
QString unitsRepaired(const QString &text, qint64 from, qint64 to)
{
    QString out = text.mid(from, to - from);
    if (!out.isEmpty() && out.front().isLowSurrogate())
        out[0] = QChar::ReplacementCharacter;
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out[out.size() - 1] = QChar::ReplacementCharacter;
    return out;
}

bool valueFallbackAllowed(std::optional<qint64> count)
{
    return !count || *count <= FocusReading::wholeValueLimit;
}

std::optional<QString> nonEmptyStringForRange(FocusReading::Reader &reader, const FocusReading::ElementRef &element,
                                              qint64 location, qint64 length)
{
    auto text = reader.stringForRange(element, TextRange{location, length});
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

PaneNode paneNode(FocusReading::Reader &reader, const FocusReading::ElementRef &element)
{
    PaneNode node;
    node.role = reader.text(element, Attribute::role);
    node.subrole = reader.text(element, Attribute::subrole);
    node.roleDescription = reader.text(element, Attribute::roleDescription);
    node.identifier = reader.text(element, Attribute::identifier);
    node.domIdentifier = reader.text(element, Attribute::domIdentifier);
    node.domClassList = reader.domClassList(element);
    node.describedAs = reader.text(element, Attribute::description);
    node.title = reader.text(element, Attribute::title);
    node.placeholder = reader.text(element, Attribute::placeholder);
    return node;
}

} // namespace

const QSet<QString> &FocusReading::textRoles()
{
    static const QSet<QString> roles{QString(Roles::text), QString(Roles::entry), QString(Roles::comboBox),
                                     QString(Roles::searchEntry)};
    return roles;
}

FocusReading::ElementRef FocusReading::refOf(const AccessibleElement &element)
{
    return ElementRef{element.ref().busName, element.ref().objectPath};
}

AccessibleElement FocusReading::elementOf(const ElementRef &ref)
{
    return AccessibleElement(AccessibleElement::Ref{ref.busName, ref.objectPath});
}

std::optional<QString> FocusReading::textBefore(Reader &reader, const ElementRef &element, qint64 caret, qint64 limit,
                                                std::optional<qint64> count)
{
    if (caret < 0)
        return std::nullopt;
    const qint64 n = std::min(caret, limit);
    if (n == 0 && count && *count == 0)
        return QString();
    // A zero-length question is asked as one unit: some fields answer an
    // empty range with an error although the field can be read.
    if (auto text = reader.stringForRange(element, TextRange{caret - n, n == 0 ? 1 : n}))
        return n > 0 ? *text : QString();
    if (!valueFallbackAllowed(count))
        return std::nullopt;
    const auto value = reader.text(element, Attribute::value);
    if (!value || value->size() < caret)
        return std::nullopt;
    return unitsRepaired(*value, caret - n, caret);
}

std::pair<std::optional<QString>, std::optional<QString>> FocusReading::textAround(Reader &reader,
                                                                                   const ElementRef &element,
                                                                                   qint64 location, qint64 length,
                                                                                   std::optional<qint64> count)
{
    if (location < 0 || length < 0)
        return {};
    const qint64 end = location + length;
    const qint64 afterLength = count ? std::max<qint64>(0, std::min(afterLimit, *count - end)) : afterLimit;
    const qint64 selectedLength = std::min(length, selectedLimit);
    std::optional<QString> selected = length > 0 ? nonEmptyStringForRange(reader, element, location, selectedLength)
                                                 : std::nullopt;
    std::optional<QString> after = afterLength > 0 ? nonEmptyStringForRange(reader, element, end, afterLength)
                                                   : std::nullopt;
    const bool missingSelected = length > 0 && !selected;
    const bool missingAfter = afterLength > 0 && !after;
    if ((!missingSelected && !missingAfter) || !valueFallbackAllowed(count))
        return {selected, after};
    const auto value = reader.text(element, Attribute::value);
    if (!value || value->size() < end)
        return {selected, after};
    if (missingSelected)
        selected = unitsRepaired(*value, location, location + selectedLength);
    if (missingAfter) {
        const QString rest = unitsRepaired(*value, end, std::min<qint64>(end + afterLimit, value->size()));
        after = rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
    }
    return {selected, after};
}

std::optional<FocusReading::ElementRef> FocusReading::webArea(Reader &reader, const ElementRef &element)
{
    const QString webRole = QString(Roles::documentWeb);
    if (reader.text(element, Attribute::role) == webRole)
        return element;
    ElementRef current = element;
    for (int i = 0; i < webAreaDepth; ++i) {
        auto parent = reader.parent(current);
        if (!parent)
            return std::nullopt;
        if (reader.text(*parent, Attribute::role) == webRole)
            return parent;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<QUrl> FocusReading::pageUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    QUrl page;
    page.setScheme(scheme);
    page.setHost(url.host());
    page.setPath(url.path());
    return page;
}

std::optional<QUrl> FocusReading::pageUrlOf(Reader &reader, const ElementRef &area)
{
    auto address = reader.text(area, Attribute::url);
    if (!address)
        address = reader.text(area, Attribute::document);
    return address ? pageUrl(*address) : std::nullopt;
}

PaneSignals FocusReading::paneSignals(Reader &reader, const ElementRef &element,
                                      const std::optional<QString> &windowTitle)
{
    PaneSignals out;
    out.windowTitle = windowTitle;
    std::optional<ElementRef> node = element;
    for (int i = 0; i < paneChainLength && node; ++i) {
        out.chain.push_back(paneNode(reader, *node));
        if (i + 1 < paneChainLength)
            node = reader.parent(*node);
    }
    return out;
}

FocusTarget FocusReading::inspect(Reader &reader, const Platform::Accessibility::Frontmost &frontmost,
                                  std::optional<AppClass> known, FocusTarget target, const Wake &wake)
{
    const auto app = reader.applicationElement(frontmost.pid);
    if (app)
        if (auto window = reader.focusedWindow(*app))
            target.windowTitle = reader.text(*window, Attribute::title);

    std::optional<ElementRef> element = reader.focusedElement();
    // Chromium-like trees are switched on before every read; any other
    // application only when its focus can't be seen.
    if ((known && known->isChromiumLike()) || !element) {
        if (wake)
            wake(frontmost.pid, known && *known == AppClass::electron);
        auto again = reader.focusedElement();
        if (!again && app)
            again = reader.focusedElementOf(*app);
        if (again)
            element = again;
    }
    if (!element)
        return target;

    target.element = elementOf(*element);
    const QString role = reader.text(*element, Attribute::role).value_or(QString());
    const QString subrole = reader.text(*element, Attribute::subrole).value_or(QString());
    target.role = role;
    const QString secureRole = QString(Roles::passwordText);
    if (role == secureRole || subrole == secureRole)
        target.secure = true;

    const auto range = reader.selectedRange(*element);
    target.rangeSettable = range && reader.isSettable(*element, Settable::selectedRange);
    const bool selectedTextSettable = reader.isSettable(*element, Settable::selectedText);
    const auto count = reader.characterCount(*element);

    // The text of a secure field stays in the field: neither the text before
    // the caret nor the selection or what follows is read.
    if (range && !target.secure) {
        target.before = textBefore(reader, *element, range->location, beforeLimit, count);
        target.readable = target.before.has_value();
        target.charBefore = target.before ? lastCharacter(*target.before) : std::nullopt;
    }
    if (count)
        target.fieldEmpty = *count == 0;
    else
        target.fieldEmpty = !target.before || target.before->isEmpty();

    if (range && !target.secure) {
        auto [selected, after] = textAround(reader, *element, range->location, range->length, count);
        target.selected = selected;
        target.after = after;
        target.charAfter = after ? firstCharacter(*after) : std::nullopt;
    }

    bool foundWebArea = false;
    if (!target.secure && (!known || *known == AppClass::webkit || *known == AppClass::chromium)) {
        if (auto area = webArea(reader, *element)) {
            foundWebArea = true;
            target.url = pageUrlOf(reader, *area);
        }
    }

    const bool textRole = textRoles().contains(role);
    if (!known) {
        if (textRole && target.rangeSettable)
            target.appClass = AppClass::native;
        else if (foundWebArea)
            target.appClass = AppClass::webkit;
    }

    if (AppClass::codeEditors().contains(frontmost.appId)) {
        target.paneSignals = paneSignals(reader, *element, target.windowTitle);
        target.pane = EditorPanes::classify(*target.paneSignals).pane;
    }

    if (role == Roles::documentWeb || role == Roles::frame)
        target.hasField = false;
    else if (role == Roles::panel)
        target.hasField = selectedTextSettable;
    else if (textRole || selectedTextSettable)
        target.hasField = true;
    else
        target.hasField = target.readable && target.rangeSettable;
    return target;
}

std::optional<FieldRead> FocusReading::readField(Reader &reader, const FocusTarget &target)
{
    if (!target.element || target.secure)
        return std::nullopt;
    const ElementRef element = refOf(*target.element);
    const auto range = reader.selectedRange(element);
    if (!range)
        return std::nullopt;
    const auto count = reader.characterCount(element);
    auto text = textBefore(reader, element, range->location, fieldReadLimit, count);
    if (!text)
        return std::nullopt;
    return FieldRead{*text, range->location};
}

std::optional<QString> FocusReading::readValue(Reader &reader, const FocusTarget &target)
{
    if (!target.element || target.secure)
        return std::nullopt;
    const ElementRef element = refOf(*target.element);
    const auto count = reader.characterCount(element);
    if (count && *count > wholeValueLimit)
        return std::nullopt;
    return reader.text(element, Attribute::value);
}

std::optional<PaneSignals> FocusReading::readPaneSignals(Reader &reader, const FocusTarget &target)
{
    if (!target.element)
        return std::nullopt;
    return paneSignals(reader, refOf(*target.element), target.windowTitle);
}

} // namespace Velto
