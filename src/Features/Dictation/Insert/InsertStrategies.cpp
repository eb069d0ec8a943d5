/*
 * Turns text into synthetic keystrokes and posts them, and sends paste shortcuts and single keys.
 * `keyStrokes` only plans; `typeKeys` posts the plan and marks after each stroke how many keys
 * were accepted, from which `typedBy` works back to a length of text. Keys that are held or have
 * modifiers go through `holdKey`, which pairs presses with releases. The coroutines keep the
 * poster and clock by reference, so both must outlive them.
 */
#include "Features/Dictation/Insert/InsertStrategies.h"

#include "Platform/Clock.h"
#include "Platform/Keys/KeyPoster.h"

#include <QtCore/QTextBoundaryFinder>

#include <chrono>

namespace Velto::InsertStrategies {

using namespace std::chrono_literals;
using Platform::Keys::PostKey;
namespace Keysym = Platform::Keys::Keysym;

namespace {

// Posts the modifiers, the key down, waits `hold`, then lets everything go
// in reverse order: a key-down is never left without its key-up.
QCoro::Task<bool> holdKey(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, QList<quint32> modifiers,
                          quint32 keysym, std::chrono::milliseconds hold)
{
    qsizetype down = 0;
    bool ok = true;
    for (; down < modifiers.size() && ok; ++down)
        ok = keys.post(PostKey::sym(modifiers[down]), true);
    // The loop also counts the modifier whose press failed. If the second of two fails, `down` is
    // 2 and drops to 1, so only the first is released below.
    if (!ok)
        --down;
    bool keyDown = false;
    if (ok) {
        keyDown = keys.post(PostKey::sym(keysym), true);
        ok = keyDown;
    }
    if (keyDown) {
        co_await clock.sleep(hold);
        ok = keys.post(PostKey::sym(keysym), false) && ok;
    }
    // The post stands before `&& ok`, so an earlier failure can't skip a release; it still makes
    // the result false.
    while (down > 0)
        ok = keys.post(PostKey::sym(modifiers[--down]), false) && ok;
    co_return ok;
}

} // namespace

QList<KeyStroke> keyStrokes(const QString &text, const LineBreakRule &rule)
{
    QList<KeyStroke> strokes;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        start = end;
        // The first scalar decides for the whole cluster: CR LF is one grapheme, so it is judged
        // once, by its CR.
        const char32_t first = cluster.toUcs4().value(0);
        const qsizetype before = strokes.size();
        if (LineBreakPolicy::isLineBreak(first)) {
            switch (rule.key) {
            case LineBreakKey::returnKey: strokes.append(KeyStroke::key(Keysym::returnKey)); break;
            case LineBreakKey::shiftReturn: strokes.append(KeyStroke::key(Keysym::returnKey, true)); break;
            case LineBreakKey::altReturn: strokes.append(KeyStroke::key(Keysym::returnKey, false, true)); break;
            case LineBreakKey::space: strokes.append(KeyStroke::unicode(QStringLiteral(" "))); break;
            }
        } else if (cluster == QLatin1String("\t")) {
            strokes.append(rule.oneLine ? KeyStroke::unicode(QStringLiteral(" ")) : KeyStroke::key(Keysym::tab));
        } else if (cluster.size() <= 20) {
            strokes.append(KeyStroke::unicode(cluster));
        } else {
            // `at` starts at the cluster's beginning and moves by one or two units per scalar, so
            // each stroke gets its own end. In a long cluster starting at 5, a first scalar of one
            // unit ends at 6.
            qsizetype at = end - cluster.size();
            for (char32_t scalar : cluster.toUcs4()) {
                strokes.append(KeyStroke::unicode(QString::fromUcs4(&scalar, 1)));
                at += QChar::requiresSurrogates(scalar) ? 2 : 1;
                strokes.last().end = at;
            }
        }
        // Sets the end of a cluster that made one stroke. A split cluster has over 20 units, thus
        // at least 11 strokes, and keeps the ends set above.
        if (strokes.size() == before + 1)
            strokes.last().end = end;
    }
    return strokes;
}

// The last mark that fits wins. With accepted counts 2, 3, 5 and ends 1, 2, 4, four taken keys
// give 2: the third stroke is still missing a key.
qsizetype TypedKeys::typedBy(quint64 taken) const
{
    qsizetype typed = 0;
    for (const Mark &mark : marks)
        if (mark.accepted <= taken)
            typed = mark.end;
    return typed;
}

QCoro::Task<TypedKeys> typeKeys(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, QString text,
                                LineBreakRule rule)
{
    TypedKeys out;
    const QList<KeyStroke> strokes = keyStrokes(text, rule);
    if (strokes.isEmpty() || !keys.canPost())
        co_return out;
    QList<char32_t> scalars;
    for (const KeyStroke &stroke : strokes)
        if (stroke.kind != KeyStroke::Kind::key)
            for (const uint scalar : stroke.text.toUcs4())
                scalars.append(char32_t(scalar));
    // Gets the scalars of the whole text, repeats included, before the first key is posted.
    keys.prepareScalars(scalars);
    // The tally runs on across texts, so marks count from here: 100 before and 103 after a stroke
    // is recorded as 3.
    const quint64 acceptedBefore = keys.tally().accepted;
    bool ok = true;
    bool spares = false;
    for (const KeyStroke &stroke : strokes) {
        if (stroke.kind == KeyStroke::Kind::key) {
            QList<quint32> modifiers;
            if (stroke.shift)
                modifiers.append(Keysym::shiftL);
            if (stroke.option)
                modifiers.append(Keysym::altL);
            ok = co_await holdKey(keys, clock, modifiers, stroke.keysym, 8ms);
        } else {
            // X keys carry one keysym each: a cluster goes scalar by scalar.
            for (char32_t scalar : stroke.text.toUcs4()) {
                ok = keys.typeScalar(scalar);
                // Set before the result is checked, so the spares are released even when the very
                // first scalar fails.
                spares = true;
                if (!ok)
                    break;
            }
        }
        // A stroke that fails midway leaves no mark, even if some of its keys were accepted, so
        // its piece never counts as typed.
        if (ok)
            out.marks.append({keys.tally().accepted - acceptedBefore, stroke.end});
        co_await clock.sleep(2ms);
        if (!ok)
            break;
    }
    if (spares) {
        // The target reads a bound spare's keysym when it handles the key;
        // give it that moment before the keyboard gets its keys back.
        co_await clock.sleep(50ms);
        keys.releaseSpares();
    }
    // The loop stops at the first failure, so the last stroke's result stands for all of them.
    out.posted = ok;
    co_return out;
}

QCoro::Task<bool> typeUnicode(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, QString text, LineBreakRule rule)
{
    const TypedKeys typed = co_await typeKeys(keys, clock, std::move(text), rule);
    co_return typed.posted;
}

// Sends the shortcut only: the clipboard must be filled beforehand, and true means the keys were
// posted, not that the target has pasted.
QCoro::Task<bool> pasteViaHID(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, bool terminal)
{
    if (!keys.canPost())
        co_return false;
    QList<quint32> modifiers{Keysym::controlL};
    if (terminal)
        modifiers.append(Keysym::shiftL);
    const bool ok = co_await holdKey(keys, clock, modifiers, Keysym::v, 8ms);
    co_return ok;
}

QCoro::Task<bool> pressKey(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, quint32 keysym, int holdMs)
{
    if (!keys.canPost())
        co_return false;
    const bool ok = co_await holdKey(keys, clock, {}, keysym, std::chrono::milliseconds(holdMs));
    co_return ok;
}

QCoro::Task<bool> presses(Platform::Keys::KeyPoster &keys, Platform::Clock &clock, quint32 keysym, int count)
{
    if (count < 1 || count > 120 || !keys.canPost())
        co_return false;
    for (int i = 0; i < count; ++i) {
        const bool ok = co_await holdKey(keys, clock, {}, keysym, 4ms);
        // Earlier presses are not undone: if the third of five fails, two have already been posted
        // although the result is false.
        if (!ok)
            co_return false;
    }
    co_return true;
}

} // namespace Velto::InsertStrategies
