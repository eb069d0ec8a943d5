/*
 * Plays a desktop in memory: scripted applications, elements and windows answer accessibility
 * queries, and writes change those same elements. Queries about a single element pass through
 * visit(), which logs them and plays the element's delay. Typed text, pastes and accessibility
 * writes end in applyLocked(), backspaces in deleteLocked(). Input that a field shows late waits
 * in m_pending, and only the reader's selectedRange() moves that queue on, so late text appears as
 * the selection is read again. m_mutex is not recursive: the helpers ending in Locked, and
 * pendingFor(), expect the caller to hold it already.
 */
#include "Platform/Sim/FakeDesktop.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace Velto::Platform::Sim {

using Accessibility::ElementRef;
using Accessibility::TextRange;

namespace {
// One bus name serves every element, so references are told apart by their object path, which
// carries the element id or "app:" and a pid.
const QString fakeBus = QStringLiteral(":fake");
// Longest wait for an element's answer, in milliseconds: a delay of 250 still answers, 251 does
// not.
constexpr int answerLimitMs = 250;
} // namespace

// Logged calls are compared with this thread. Without a QCoreApplication, the constructing thread
// counts as the main one.
FakeDesktop::FakeDesktop()
    : m_mainThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread())
{
}

void FakeDesktop::addApp(const Accessibility::Frontmost &info)
{
    QMutexLocker lock(&m_mutex);
    // Adding a known pid again replaces only its info; its focus and paste menu settings stay.
    m_apps[info.pid].info = info;
}

FakeDesktop::App &FakeDesktop::app(qint32 pid)
{
    // An unknown pid gets an empty application here, which the readers then treat as existing. The
    // reference stays valid while others are added, as std::map does not move its nodes.
    return m_apps[pid];
}

FakeDesktop::Element &FakeDesktop::add(Element element)
{
    QMutexLocker lock(&m_mutex);
    const QString id = element.id;
    // An element with the same id is replaced whole. The returned reference lets a test go on
    // changing the stored element.
    return m_elements[id] = std::move(element);
}

FakeDesktop::Element &FakeDesktop::element(const QString &id)
{
    // Throws std::out_of_range for an unknown id, where app() would create an entry.
    return m_elements.at(id);
}

void FakeDesktop::setFrontmost(std::optional<qint32> pid)
{
    QMutexLocker lock(&m_mutex);
    m_front = pid;
}

void FakeDesktop::setFocusedWindow(qint32 pid, quint32 window)
{
    QMutexLocker lock(&m_mutex);
    m_apps[pid].info.window = window;
}

void FakeDesktop::setFocus(const QString &elementId, bool systemWideVisible)
{
    QMutexLocker lock(&m_mutex);
    m_focus = elementId;
    m_focusVisible = systemWideVisible;
    // The owning application remembers the focus too, so focusedElementOf() finds it even while it
    // is hidden desktop-wide. An empty or unknown id leaves what the applications remember
    // unchanged.
    if (auto it = m_elements.find(elementId); it != m_elements.end())
        m_apps[it->second.pid].focusedElement = elementId;
}

void FakeDesktop::setWoken(bool woken)
{
    QMutexLocker lock(&m_mutex);
    m_woken = woken;
}

void FakeDesktop::setWindows(const QList<Window> &windows)
{
    QMutexLocker lock(&m_mutex);
    m_windows = windows;
}

void FakeDesktop::setAccessibilityOn(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_accessibilityOn = on;
}

bool FakeDesktop::allowed()
{
    QMutexLocker lock(&m_mutex);
    return m_busAnswers && m_accessibilityOn;
}

QList<Accessibility::DesktopWindow> FakeDesktop::windows()
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({QStringLiteral("windows"), {}, QThread::currentThread() == m_mainThread});
    QList<Accessibility::DesktopWindow> out;
    for (const Window &window : std::as_const(m_windows))
        out << window.info;
    return out;
}

std::optional<QList<Accessibility::TextPiece>> FakeDesktop::texts(const Accessibility::DesktopWindow &window)
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({QStringLiteral("texts"), QString::number(window.id), QThread::currentThread() == m_mainThread});
    // Id and process must both match. An unreadable window and one that is gone give the caller
    // the same empty answer.
    for (const Window &w : std::as_const(m_windows))
        if (w.info.id == window.id && w.info.pid == window.pid)
            return w.unreadable ? std::nullopt : std::optional(w.texts);
    return std::nullopt; // closed since it was listed
}

QList<FakeDesktop::Call> FakeDesktop::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void FakeDesktop::clearCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

int FakeDesktop::callCount(const QString &what) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Call &call : m_calls)
        n += call.what == what ? 1 : 0;
    return n;
}

std::optional<Accessibility::Frontmost> FakeDesktop::frontmost()
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({QStringLiteral("frontmost"), {}, QThread::currentThread() == m_mainThread});
    if (!m_front)
        return std::nullopt;
    // The front pid can be set without such an application having been added; that reads as no
    // frontmost application.
    auto it = m_apps.find(*m_front);
    if (it == m_apps.end())
        return std::nullopt;
    return it->second.info;
}

ElementRef FakeDesktop::refOf(const QString &id) const
{
    return ElementRef{fakeBus, id};
}

// The call is logged even when the element is unknown or too slow. The mutex is released before
// the delay, so other threads can use the desktop meanwhile. The pointer still refers to the
// element after that, since std::map keeps its nodes in place and nothing here erases one.
const FakeDesktop::Element *FakeDesktop::visit(const QString &what, const ElementRef &ref)
{
    int delay = 0;
    const Element *found = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_calls.push_back({what, ref.objectPath, QThread::currentThread() == m_mainThread});
        if (auto it = m_elements.find(ref.objectPath); it != m_elements.end()) {
            found = &it->second;
            delay = found->delayMs;
        }
    }
    if (delay > 0) {
        // A slow application: the answer comes late, or not within the limit.
        QThread::msleep(std::min(delay, answerLimitMs));
        // A delay of 400 makes the caller wait 250 ms and get nothing; a delay of 100 costs 100 ms
        // and gives the element.
        if (delay > answerLimitMs)
            return nullptr;
    }
    return found;
}

std::optional<ElementRef> FakeDesktop::TreeReader::applicationElement(qint32 pid)
{
    QMutexLocker lock(&m_desktop.m_mutex);
    m_desktop.m_calls.push_back({QStringLiteral("applicationElement"), QString::number(pid),
                                 QThread::currentThread() == m_desktop.m_mainThread});
    if (m_desktop.m_apps.find(pid) == m_desktop.m_apps.end())
        return std::nullopt;
    // focusedWindow() and focusedElementOf() take this path apart again, so its prefix must stay
    // four characters long.
    return ElementRef{fakeBus, QStringLiteral("app:") + QString::number(pid)};
}

std::optional<ElementRef> FakeDesktop::TreeReader::focusedWindow(const ElementRef &app)
{
    QMutexLocker lock(&m_desktop.m_mutex);
    m_desktop.m_calls.push_back(
        {QStringLiteral("focusedWindow"), app.objectPath, QThread::currentThread() == m_desktop.m_mainThread});
    // Skips "app:", so "app:42" gives 42. A path with no number there gives 0.
    const qint32 pid = app.objectPath.mid(4).toInt();
    auto it = m_desktop.m_apps.find(pid);
    if (it == m_desktop.m_apps.end() || it->second.focusedWindow.isEmpty())
        return std::nullopt;
    return m_desktop.refOf(it->second.focusedWindow);
}

std::optional<ElementRef> FakeDesktop::TreeReader::focusedElement()
{
    QMutexLocker lock(&m_desktop.m_mutex);
    m_desktop.m_calls.push_back(
        {QStringLiteral("focusedElement"), {}, QThread::currentThread() == m_desktop.m_mainThread});
    if (m_desktop.m_focus.isEmpty() || !m_desktop.m_focusVisible || (m_desktop.m_focusNeedsWake && !m_desktop.m_woken))
        return std::nullopt;
    return m_desktop.refOf(m_desktop.m_focus);
}

std::optional<ElementRef> FakeDesktop::TreeReader::focusedElementOf(const ElementRef &app)
{
    QMutexLocker lock(&m_desktop.m_mutex);
    m_desktop.m_calls.push_back(
        {QStringLiteral("focusedElementOf"), app.objectPath, QThread::currentThread() == m_desktop.m_mainThread});
    const qint32 pid = app.objectPath.mid(4).toInt();
    auto it = m_desktop.m_apps.find(pid);
    // The hidden flag is not consulted here, unlike in focusedElement(); a focus still waiting for
    // the wake is missing from both.
    if (it == m_desktop.m_apps.end() || it->second.focusedElement.isEmpty()
        || (m_desktop.m_focusNeedsWake && !m_desktop.m_woken))
        return std::nullopt;
    return m_desktop.refOf(it->second.focusedElement);
}

std::optional<QString> FakeDesktop::TreeReader::text(const ElementRef &ref, Attribute attribute)
{
    // The attribute's number is part of the logged name, so callCount() can count the reads of one
    // attribute.
    const Element *e = m_desktop.visit(QStringLiteral("text:") + QString::number(int(attribute)), ref);
    if (!e)
        return std::nullopt;
    // The value comes from the element's text, never from its attributes table, so an entry for it
    // there has no effect.
    if (attribute == Attribute::value) {
        if (e->valueFails || !e->text)
            return std::nullopt;
        return e->text;
    }
    if (auto it = e->attributes.constFind(attribute); it != e->attributes.constEnd())
        return *it;
    return std::nullopt;
}

QStringList FakeDesktop::TreeReader::domClassList(const ElementRef &ref)
{
    const Element *e = m_desktop.visit(QStringLiteral("domClassList"), ref);
    return e ? e->domClasses : QStringList{};
}

std::optional<ElementRef> FakeDesktop::TreeReader::parent(const ElementRef &ref)
{
    const Element *e = m_desktop.visit(QStringLiteral("parent"), ref);
    if (!e || e->parent.isEmpty())
        return std::nullopt;
    return m_desktop.refOf(e->parent);
}

// Each read also moves this element's late input on. With a lag of 2, the first read lowers the
// count to 1; the second applies the text and already returns the caret behind it.
std::optional<TextRange> FakeDesktop::TreeReader::selectedRange(const ElementRef &ref)
{
    const Element *e = m_desktop.visit(QStringLiteral("selectedRange"), ref);
    if (!e)
        return std::nullopt;
    {
        // A slow application shows a write only after a few readings.
        // In order: an entry waits for the ones before it.
        QMutexLocker lock(&m_desktop.m_mutex);
        bool blocked = false;
        for (qsizetype i = 0; i < m_desktop.m_pending.size();) {
            FakeDesktop::Pending &p = m_desktop.m_pending[i];
            if (p.id != ref.objectPath) {
                ++i;
                continue;
            }
            // A blocked entry is not even counted down. An entry queued with 0 reads lands in the
            // same read as the one ahead of it, because 0 drops to -1 at once.
            if (!blocked && --p.reads <= 0) {
                Element &target = m_desktop.m_elements.at(p.id);
                if (p.deletes > 0)
                    for (int n = 0; n < p.deletes; ++n)
                        m_desktop.deleteLocked(target);
                else
                    m_desktop.applyLocked(target, p.text);
                // The index stays, as the next entry slides into this slot; p must not be used
                // after the removal.
                m_desktop.m_pending.removeAt(i);
            } else {
                blocked = true;
                ++i;
            }
        }
    }
    return e->selection;
}

bool FakeDesktop::TreeReader::isSettable(const ElementRef &ref, Accessibility::Settable what)
{
    const Element *e = m_desktop.visit(QStringLiteral("isSettable"), ref);
    if (!e)
        return false;
    return what == Accessibility::Settable::selectedRange ? e->rangeSettable : e->selectedTextSettable;
}

std::optional<qint64> FakeDesktop::TreeReader::characterCount(const ElementRef &ref)
{
    const Element *e = m_desktop.visit(QStringLiteral("characterCount"), ref);
    if (!e)
        return std::nullopt;
    // A scripted count wins even where the element has no text at all.
    if (e->reportedCount)
        return e->reportedCount;
    if (!e->text)
        return std::nullopt;
    return e->text->size();
}

std::optional<QString> FakeDesktop::TreeReader::stringForRange(const ElementRef &ref, TextRange range)
{
    const Element *e = m_desktop.visit(QStringLiteral("stringForRange"), ref);
    if (!e || e->stringForRangeFails || !e->text)
        return std::nullopt;
    // A start exactly at the end is allowed and gives an empty string. A length past the end is
    // cut by mid(): location 3, length 10 in a text of 5 gives the last 2 units.
    if (range.location < 0 || range.length < 0 || range.location > e->text->size())
        return std::nullopt;
    return e->text->mid(range.location, range.length);
}

} // namespace Velto::Platform::Sim

namespace Velto::Platform::Sim {

QString FakeDesktop::focusedId() const
{
    QMutexLocker lock(&m_mutex);
    return m_focus;
}

// Replaces the selection and leaves an empty one behind the new text; without a selection the text
// is appended. Clamping keeps a selection left over from a longer text inside this one: "hello"
// with location 1, length 10 and the text "a" becomes "ha", caret at 2.
void FakeDesktop::applyLocked(Element &e, const QString &text)
{
    QString value = e.text.value_or(QString());
    const TextRange sel = e.selection.value_or(TextRange{value.size(), 0});
    const qint64 at = std::clamp<qint64>(sel.location, 0, value.size());
    const qint64 length = std::clamp<qint64>(sel.length, 0, value.size() - at);
    value.replace(at, length, text);
    e.text = value;
    e.selection = TextRange{at + text.size(), 0};
}

bool FakeDesktop::deliverTo(const QString &elementId, const QString &text, bool accessibility)
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({QStringLiteral("deliver"), elementId, QThread::currentThread() == m_mainThread});
    auto it = m_elements.find(elementId);
    if (it == m_elements.end() || !it->second.text)
        return false;
    Element &e = it->second;
    // The accessibility override counts only for accessibility writes. An ignored write still
    // reports success, so the caller must read back to notice. Reformatted text lands at once,
    // without the lag or the queue of an accepted write.
    switch (accessibility && e.accessibleWrite ? *e.accessibleWrite : e.write) {
    case Write::refuse: return false;
    case Write::ignore: return true;
    case Write::reformat: applyLocked(e, text.toUpper()); return true;
    case Write::accept: break;
    }
    // Text also queues behind input already waiting for this element, or it would overtake it.
    // Such a follower gets 0 reads, since the entry ahead of it already carries the wait.
    if (e.writeLagReads > 0 || pendingFor(elementId))
        m_pending.append({elementId, text, pendingFor(elementId) ? 0 : e.writeLagReads});
    else
        applyLocked(e, text);
    return true;
}

bool FakeDesktop::deliver(const QString &text)
{
    // focusedId() releases the mutex before deliverTo() takes it; holding it across both would
    // deadlock.
    return deliverTo(focusedId(), text);
}

bool FakeDesktop::backspace()
{
    QMutexLocker lock(&m_mutex);
    auto it = m_elements.find(m_focus);
    if (it == m_elements.end() || !it->second.text)
        return false;
    Element &e = it->second;
    // Only a refusing field reports failure; with ignore or reformat the press succeeds and
    // changes nothing.
    if (e.write != Write::accept)
        return e.write != Write::refuse;
    if (e.deletesNeverShow)
        return true;
    if (e.deleteLagReads > 0 || pendingFor(m_focus)) {
        const bool queued = pendingFor(m_focus);
        // Joining is limited to a deletion at the very end of the queue, which keeps the typing
        // order. Three quick backspaces with a lag of 2 form one entry with 3 deletes, and all
        // three show at the second read.
        if (queued && m_pending.last().id == m_focus && m_pending.last().deletes > 0)
            ++m_pending.last().deletes;
        else
            m_pending.append({m_focus, {}, queued ? 0 : e.deleteLagReads, 1});
        return true;
    }
    deleteLocked(e);
    return true;
}

bool FakeDesktop::pendingFor(const QString &id) const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Pending &p) { return p.id == id; });
}

// The element must have text; backspace() checks that before it deletes or queues. A selection is
// removed whole, otherwise the character before the caret goes.
void FakeDesktop::deleteLocked(Element &e)
{
    const TextRange sel = e.selection.value_or(TextRange{e.text->size(), 0});
    if (sel.length > 0) {
        e.text->remove(sel.location, sel.length);
        e.selection = TextRange{sel.location, 0};
        return;
    }
    const qint64 caret = sel.location;
    if (caret <= 0)
        return;
    // An emoji such as U+1F600 takes two UTF-16 units, so both go together and no half of a pair
    // stays behind.
    const qsizetype n = caret >= 2 && e.text->at(caret - 1).isLowSurrogate() ? 2 : 1;
    e.text->remove(caret - n, n);
    e.selection = TextRange{caret - n, 0};
}

bool FakeDesktop::moveCaret(int step)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_elements.find(m_focus);
    if (it == m_elements.end() || !it->second.text)
        return false;
    Element &e = it->second;
    const QString &text = *e.text;
    const TextRange sel = e.selection.value_or(TextRange{text.size(), 0});
    // A selection collapses to the side of the move and goes no further: location 2, length 3
    // gives caret 2 to the left and 5 to the right.
    qint64 caret = step < 0 ? sel.location : sel.location + sel.length;
    // A bare caret steps over a surrogate pair as one character. At either end of the text it
    // stays put, and the call still succeeds.
    if (sel.length == 0) {
        if (step < 0 && caret > 0)
            caret -= caret >= 2 && text.at(caret - 1).isLowSurrogate() ? 2 : 1;
        else if (step > 0 && caret < text.size())
            caret += caret + 1 < text.size() && text.at(caret).isHighSurrogate() ? 2 : 1;
    }
    e.selection = TextRange{caret, 0};
    return true;
}

bool FakeDesktop::deliverPicture(const QByteArray &png)
{
    QMutexLocker lock(&m_mutex);
    m_calls.push_back({QStringLiteral("deliverPicture"), m_focus, QThread::currentThread() == m_mainThread});
    auto it = m_elements.find(m_focus);
    if (it == m_elements.end() || !it->second.text || !it->second.takesPictures)
        return false;
    it->second.pictures.append(png);
    // The placeholder replaces the selection as typed text would, but neither the write mode nor
    // the lag applies to it.
    applyLocked(it->second, QStringLiteral("\uFFFC"));
    return true;
}

void FakeDesktop::pressReturn()
{
    QMutexLocker lock(&m_mutex);
    // Only the counter changes; no line break enters the text.
    if (auto it = m_elements.find(m_focus); it != m_elements.end())
        ++it->second.returns;
}

// Unlike the reader's version, this leaves m_pending alone, so a writer checking the caret does
// not bring late text forward. Its own log name keeps the two apart in counts.
std::optional<TextRange> FakeDesktop::TreeWriter::selectedRange(const ElementRef &ref)
{
    const Element *e = m_desktop.visit(QStringLiteral("writer.selectedRange"), ref);
    if (!e)
        return std::nullopt;
    return e->selection;
}

bool FakeDesktop::TreeWriter::setSelectedText(const ElementRef &ref, const QString &text)
{
    const Element *e = m_desktop.visit(QStringLiteral("setSelectedText"), ref);
    if (!e || !e->selectedTextSettable)
        return false;
    // Passing true lets accessibleWrite apply. The write is logged a second time, as "deliver".
    return m_desktop.deliverTo(ref.objectPath, text, true);
}

bool FakeDesktop::TreeWriter::setSelectedRange(const ElementRef &ref, TextRange range)
{
    const Element *e = m_desktop.visit(QStringLiteral("setSelectedRange"), ref);
    // A range that does not fit is rejected, not clamped: in a text of 5, location 4 with length 2
    // fails, while location 5 with length 0 passes.
    if (!e || !e->rangeSettable || !e->text || range.location < 0 || range.length < 0
        || range.location + range.length > e->text->size())
        return false;
    // visit() has released the mutex by now, so the change needs a lock of its own.
    QMutexLocker lock(&m_desktop.m_mutex);
    m_desktop.m_elements.at(ref.objectPath).selection = range;
    return true;
}

bool FakeDesktop::TreeWriter::pressPasteMenuItem(qint32 pid, std::chrono::milliseconds deadline)
{
    int took = 0;
    {
        QMutexLocker lock(&m_desktop.m_mutex);
        m_desktop.m_calls.push_back({QStringLiteral("pressPasteMenuItem"), QString::number(pid),
                                     QThread::currentThread() == m_desktop.m_mainThread});
        auto it = m_desktop.m_apps.find(pid);
        if (it == m_desktop.m_apps.end() || !it->second.pasteMenu)
            return false;
        took = it->second.pasteMenuMs;
    }
    // The duration is compared, not waited for. Taking exactly as long as the deadline already
    // counts as too late.
    if (took >= deadline.count())
        return false;
    if (!m_desktop.pasteSource)
        return false;
    // Runs with the mutex released, because deliver() takes it and the callback may use the
    // desktop too. The clipboard is fetched only after the press has counted, and its text goes to
    // the desktop-wide focus; pid only selects the menu.
    const std::optional<QString> text = m_desktop.pasteSource();
    return text && m_desktop.deliver(*text);
}

} // namespace Velto::Platform::Sim
