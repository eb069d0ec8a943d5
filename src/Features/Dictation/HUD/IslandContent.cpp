/*
 * Turns one snapshot of the dictation state into the plain value the island is drawn from.
 * IslandContent::make() tests the state's case and returns at the first match, leaning on helpers
 * for the recurring shapes: a bare sliver, an opened island, a busy one and the receipt after a
 * dictation. Deadlines are compared with the snapshot's own now, so the caller has to render again
 * once one passes. Every opened island either carries a main action or is cancellable, not both,
 * and a new case should keep to that.
 */
#include "Features/Dictation/HUD/IslandContent.h"

#include "Models/TextUnits.h"

namespace Velto {

namespace {

// Set before the last command in the chip, which tells it apart from a language label or a picture
// count in the same place.
const QChar hookArrow(0x21A9);

// Absent and empty count alike, so an empty chip, command or button label falls through to the
// next choice instead of drawing a blank.
bool nonEmpty(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

// Only the glow varies; text, application, buttons and cancellable keep their defaults, so nothing
// from an earlier opened island can linger.
IslandContent sliver(IslandGlow glow)
{
    IslandContent c;
    c.shape = IslandShape::sliver;
    c.glow = glow;
    return c;
}

// Leaves application, chip, detail, trailing and actions unset for the caller to fill in. A caller
// that adds a main action passes false for cancellable, or corrects it afterwards as receipt()
// does.
IslandContent opened(IslandMark mark, const QString &text, IslandTextStyle style, IslandGlow glow, bool cancellable)
{
    IslandContent c;
    c.shape = IslandShape::open;
    c.mark = mark;
    c.text = text;
    c.style = style;
    c.glow = glow;
    c.cancellable = cancellable;
    return c;
}

// Shared by the three states between speaking and the result: Finishing, Drafted and Correcting.
// The chip is the wait label and stays absent when there is none.
IslandContent working(const AppInfo &app, const QString &text, const IslandInput &in)
{
    auto c = opened(IslandMark::working, text, IslandTextStyle::settled, IslandGlow::working, true);
    c.app = IslandDestination::from(app);
    c.trailing = IslandTrailing::orb;
    c.chip = in.waitLabel;
    return c;
}

// Two deadlines decide the result: receiptUntil keeps the island open and undoUntil keeps the Undo
// button. With receiptUntil 5 s away and undoUntil 2 s away, a render after 3 s still shows the
// receipt, now without Undo and cancellable.
IslandContent receipt(const DoneInfo &info, const IslandInput &in)
{
    // The comparison is strict: a render at exactly receiptUntil already collapses to the sliver.
    // Without a deadline the receipt does not open at all.
    const bool held = in.receiptUntil && *in.receiptUntil > in.now;
    if (!held)
        return sliver(IslandGlow::flash);
    const QString words = IslandContent::count(info.words, QStringLiteral("word"));
    // When there is no text to show, the word count takes its place, for example "12 words".
    auto c = opened(IslandMark::landed, info.text.isEmpty() ? words : info.text, IslandTextStyle::settled,
                    IslandGlow::flash, false);
    c.app = IslandDestination::from(info.app);
    // Pictures outrank the receipt's own chip. Three captures give "3 pictures" when pasted and "3
    // pictures copied" when not.
    if (info.captures >= 1) {
        c.chip = IslandContent::count(info.captures, QStringLiteral("picture"))
                 + (info.pasted ? QString() : QStringLiteral(" copied"));
    } else if (nonEmpty(info.chip)) {
        c.chip = info.chip;
        // The receipt's detail is taken only together with its chip; in the other two branches it
        // is left out.
        c.detail = info.detail;
    } else {
        c.chip = info.onDevice ? QStringLiteral("on-device") : words;
    }
    const bool undoOpen = info.undoUntil && *info.undoUntil > in.now;
    if (undoOpen)
        c.action = IslandAction{QStringLiteral("Undo"), IslandActionKind::undo};
    // The island can be dismissed only once Undo is gone, which replaces the false passed to
    // opened() above.
    c.cancellable = !undoOpen;
    // There is one secondary slot. "Use my words" wins it, but only while Undo is open; otherwise
    // the letters switch takes it if the offer still has a label. After a switch is confirmed the
    // label is gone and just the note remains.
    if (undoOpen && in.useMyWords)
        c.secondary = IslandAction{QStringLiteral("Use my words"), IslandActionKind::useMyWords};
    else if (in.letters && in.letters->label)
        c.secondary = IslandAction{*in.letters->label, IslandActionKind::switchLetters};
    // Runs last so that the letters note replaces a detail set with the chip.
    if (in.letters && in.letters->note)
        c.detail = in.letters->note;
    return c;
}

} // namespace

// The error button has no symbol because its label comes from the error itself. The return after
// the switch covers a value outside the enum.
std::optional<QString> islandSymbol(IslandActionKind kind)
{
    switch (kind) {
    case IslandActionKind::undo: return QStringLiteral("arrow.uturn.backward");
    case IslandActionKind::useMyWords: return QStringLiteral("quote.bubble");
    case IslandActionKind::switchLetters: return QStringLiteral("textformat.alt");
    case IslandActionKind::stop: return QStringLiteral("stop.fill");
    case IslandActionKind::openSettings: return QStringLiteral("gearshape");
    case IslandActionKind::copy: return QStringLiteral("doc.on.doc");
    case IslandActionKind::error: return std::nullopt;
    case IslandActionKind::askAgain: return QStringLiteral("arrow.clockwise");
    }
    return std::nullopt;
}

// This and the overloads below index a table by the enum's number, without a bounds check. The
// names must stay in the order of the enum's declaration, and a new enumerator needs its name at
// the same position.
QString caseName(IslandShape v)
{
    static const char *names[] = {"hidden", "sliver", "open"};
    return QString::fromLatin1(names[int(v)]);
}
QString caseName(IslandMark v)
{
    static const char *names[] = {"live", "ring", "waiting", "working", "landed", "quiet", "alert", "lock"};
    return QString::fromLatin1(names[int(v)]);
}
QString caseName(IslandTextStyle v)
{
    static const char *names[] = {"live", "settled", "dim"};
    return QString::fromLatin1(names[int(v)]);
}
QString caseName(IslandTrailing v)
{
    static const char *names[] = {"none", "wave", "orb"};
    return QString::fromLatin1(names[int(v)]);
}
QString caseName(IslandGlow v)
{
    static const char *names[] = {"breathe", "level", "working", "flash", "still"};
    return QString::fromLatin1(names[int(v)]);
}
// Position matters here too: askAgain is enumerator 7 and reads the eighth name.
QString caseName(IslandActionKind v)
{
    static const char *names[] = {"undo",         "useMyWords", "switchLetters", "stop",
                                  "openSettings", "copy",       "error",         "askAgain"};
    return QString::fromLatin1(names[int(v)]);
}

// One of the two is enough: an application with an id but an empty name still yields a
// destination, with that empty name.
std::optional<IslandDestination> IslandDestination::from(const AppInfo &app)
{
    if (app.name.isEmpty() && app.appId.isEmpty())
        return std::nullopt;
    return IslandDestination{app.name, app.appId};
}

// Builds the plural by adding "s", so it suits only nouns that form it that way. Zero is plural:
// count(0, "word") gives "0 words".
QString IslandContent::count(qint64 n, const QString &noun)
{
    if (n == 1)
        return QStringLiteral("1 ") + noun;
    return QString::number(n) + QLatin1Char(' ') + noun + QLatin1Char('s');
}

// Matching ignores case, and an empty language counts as English. Names not listed fall back to
// their first two letters, so "French" gives "FR" and "german" gives "GE", which need not be the
// language's standard code.
QString IslandContent::languageChip(const QString &language)
{
    const QString l = language.toLower();
    if (l == QLatin1String("english") || l == QLatin1String("en") || l.isEmpty())
        return QStringLiteral("EN");
    if (l == QLatin1String("hinglish"))
        return QStringLiteral("HIN");
    if (l == QLatin1String("hindi"))
        return QStringLiteral("HI");
    if (l == QLatin1String("spanish"))
        return QStringLiteral("ES");
    return language.left(2).toUpper();
}

// Part seconds are dropped and minutes do not roll over into hours: 65999 ms gives "1:05" and
// 3600000 ms gives "60:00".
QString IslandContent::clockText(qint64 ms)
{
    const qint64 seconds = ms < 0 ? 0 : ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The state holds one case at a time, so the order of the tests does not affect the result. What
// matters is that each case returns before the fallback at the end.
IslandContent IslandContent::make(const IslandInput &in)
{
    const auto &s = in.state;
    if (s.is<WidgetState::Idle>())
        return sliver(IslandGlow::breathe);
    // Looks like Listening before any words, apart from the waiting mark and the missing chip, so
    // going from one to the other changes little on screen.
    if (const auto *armed = s.as<WidgetState::Armed>()) {
        auto c =
            opened(IslandMark::waiting, QStringLiteral("Listening"), IslandTextStyle::dim, IslandGlow::level, true);
        c.app = IslandDestination::from(armed->app);
        c.trailing = IslandTrailing::wave;
        return c;
    }
    if (const auto *listening = s.as<WidgetState::Listening>()) {
        const auto &info = listening->info;
        const bool empty = info.liveText.isEmpty();
        // The first press after launch may come before the microphone or
        // the on-device models are ready: what is said is kept, and the
        // island says why nothing shows yet.
        const QString waiting = info.warming ? QStringLiteral("Warming up, keep talking") : QStringLiteral("Listening");
        // A locked session shows the ring and is ended with its Stop button, so it is not
        // cancellable; an unlocked one is. Dim style marks the placeholder, live style the words
        // heard.
        auto c = opened(info.locked ? IslandMark::ring : IslandMark::live, empty ? waiting : info.liveText,
                        empty ? IslandTextStyle::dim : IslandTextStyle::live, IslandGlow::level, !info.locked);
        c.app = IslandDestination::from(info.app);
        c.trailing = IslandTrailing::wave;
        // One chip, three candidates: the last command while the controller asks for it, then the
        // number of pictures, then the language. When showCommand turns false the chip drops back
        // to the later two.
        if (in.showCommand && nonEmpty(info.lastCommand))
            c.chip = QString(hookArrow) + QLatin1Char(' ') + *info.lastCommand;
        else if (info.captures >= 1)
            c.chip = count(info.captures, QStringLiteral("picture"));
        else
            c.chip = languageChip(info.language);
        if (info.locked) {
            c.clock = clockText(info.clockMs);
            c.action = IslandAction{QStringLiteral("Stop"), IslandActionKind::stop};
        }
        return c;
    }
    if (const auto *f = s.as<WidgetState::Finishing>()) {
        // The words heard stay on one line, the newest in view, so a long
        // dictation never grows the island; under them, what is left.
        auto c = working(f->app, in.lastLiveText, in);
        // working() sets the settled style; the words heard keep their live look until a draft
        // replaces them.
        c.style = IslandTextStyle::live;
        // With no parts left, neither branch applies and the island has no second line.
        if (f->partsLeft == 1)
            c.detail = QStringLiteral("Finishing the last part on this computer");
        else if (f->partsLeft > 1)
            c.detail = QStringLiteral("Finishing %1 parts on this computer").arg(f->partsLeft);
        return c;
    }
    if (const auto *d = s.as<WidgetState::Drafted>())
        return working(d->app, d->text, in);
    if (const auto *k = s.as<WidgetState::Correcting>())
        return working(k->app, k->text, in);
    if (const auto *done = s.as<WidgetState::Done>())
        return receipt(done->info, in);
    if (const auto *nt = s.as<WidgetState::NotTyped>()) {
        // Each block pairs its explanation with the one button that can help: asking the desktop
        // again, opening the settings, or copying where the desktop lends no keyboard.
        if (nt->reason == NotTypedReason::needsPermission) {
            // The cause that holds, with what fixes it.
            const IslandAction askAgain{QStringLiteral("Ask again"), IslandActionKind::askAgain};
            // The pointers refer to string literals, which outlive the lambda. Text built at run
            // time could not be returned this way.
            struct Said {
                const char *title;
                const char *detail;
                IslandAction action;
            };
            // Accessibility breaks out to the return below the switch, which also serves as the
            // default for a value not listed.
            const Said said = [&]() -> Said {
                switch (nt->block) {
                case TypingBlock::accessibility: break;
                case TypingBlock::keyboardNotLent:
                    return {"Velto can't type yet", "Your desktop hasn't lent its keyboard. Your words are in History.",
                            askAgain};
                case TypingBlock::keyboardDeclined:
                    return {"Velto can't type yet", "You declined the desktop's request. Your words are in History.",
                            askAgain};
                case TypingBlock::portalFailing:
                    return {"Velto can't type yet", "The desktop's typing service failed. Your words are in History.",
                            askAgain};
                case TypingBlock::noPortal:
                    return {"Velto can't type here", "This desktop lends no keyboard. Your words are in History.",
                            IslandAction{QStringLiteral("Copy to clipboard"), IslandActionKind::copy}};
                }
                return {"Velto can't type yet", "Allow Accessibility. Your words are in History.",
                        IslandAction{QStringLiteral("Open Settings"), IslandActionKind::openSettings}};
            }();
            auto c = opened(IslandMark::alert, QString::fromUtf8(said.title), IslandTextStyle::settled,
                            IslandGlow::still, false);
            c.detail = QString::fromUtf8(said.detail);
            c.action = said.action;
            return c;
        }
        if (nt->reason == NotTypedReason::moved) {
            // Typed nowhere: the application the words were meant for closed
            // or went behind before they were ready.
            const QString app = nt->app.name.isEmpty() ? QStringLiteral("the app you spoke to")
                                                       : TextUnits::isolated(nt->app.name);
            auto c = opened(IslandMark::alert,
                            QStringLiteral("Not typed: ") + app + QStringLiteral(" is no longer in front"),
                            IslandTextStyle::settled, IslandGlow::still, true);
            // Here and in the partly typed case the words are already on the clipboard, so there
            // is no Copy button and the island is cancellable instead.
            c.detail = QStringLiteral("Your words are on the clipboard and in History.");
            return c;
        }
        if (nt->reason == NotTypedReason::partly) {
            // The desktop stopped taking keys half-way: the field holds the
            // beginning, the clipboard what is missing.
            auto c = opened(IslandMark::alert, QStringLiteral("Only part of the text was typed"),
                            IslandTextStyle::settled, IslandGlow::still, true);
            c.detail = QStringLiteral("The rest is on the clipboard and in History.");
            return c;
        }
        // Reached for reasons other than the three above. The message names History alone, so Copy
        // is offered.
        auto c = opened(IslandMark::alert, QStringLiteral("Couldn't type here"), IslandTextStyle::settled,
                        IslandGlow::still, false);
        c.detail = QStringLiteral("Your words are saved in History.");
        c.action = IslandAction{QStringLiteral("Copy to clipboard"), IslandActionKind::copy};
        return c;
    }
    if (const auto *e = s.as<WidgetState::Error>()) {
        // An error whose action is missing or empty gets no button and becomes cancellable, so
        // there is still a way to dismiss it.
        const bool button = nonEmpty(e->action);
        auto c = opened(IslandMark::alert, e->message, IslandTextStyle::settled, IslandGlow::still, !button);
        if (button)
            c.action = IslandAction{*e->action, IslandActionKind::error};
        return c;
    }
    if (s.is<WidgetState::Empty>())
        return opened(IslandMark::quiet, QStringLiteral("Nothing heard"), IslandTextStyle::dim, IslandGlow::still,
                      true);
    if (s.is<WidgetState::Secure>())
        return opened(IslandMark::lock, QStringLiteral("Password fields are off limits"), IslandTextStyle::settled,
                      IslandGlow::still, true);
    if (s.is<WidgetState::CapturePermission>()) {
        auto c = opened(IslandMark::alert, QStringLiteral("Circling needs screen capture"), IslandTextStyle::settled,
                        IslandGlow::still, true);
        c.detail = QStringLiteral("Allow it in Settings to capture what you circle.");
        return c;
    }
    return sliver(IslandGlow::breathe); // cancelled
}

} // namespace Velto
