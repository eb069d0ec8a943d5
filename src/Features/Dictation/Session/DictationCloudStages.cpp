// The formatter's context for a session's text with the send rule, and the
// session's language choice.

#include "Features/Dictation/Session/DictationController.h"

#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

// Seconds a landing in the same application still counts as recent; exactly 120 counts.
constexpr double recentLandingS = 120.0;

} // namespace

// ---- The format context and the send rule ----

DictationLanguages::Selection DictationController::languageChoice(const Session &s) const
{
    if (m_deps.languageChoice) {
        // An empty answer from the hook falls through to the settings below.
        if (auto chosen = m_deps.languageChoice(s))
            return *chosen;
    }
    if (!m_settings)
        return DictationLanguages::automatic(DictationLanguages::Writing::latin, false, s.heard,
                                             DictationLanguages::Letters::native);
    // The destination's rule, when the focus read found one, picks the letters.
    const DictationLanguages::Writing writing =
        s.output && s.output->writing ? *s.output->writing : m_settings->dictationWriting();
    const bool hindi = m_settings->dictationHindi() || (s.output && s.output->lettersFromRule);
    return DictationLanguages::automatic(writing, hindi, s.heard, m_settings->dictationArabicLetters());
}

FormatContext DictationController::formatContext(const Session &s, FormatPass pass, const FocusTarget &target) const
{
    FormatContext c;
    c.pass = pass;
    c.mode = s.mode;
    c.charBefore = target.charBefore;
    c.charAfter = target.charAfter;
    c.fieldEmpty = target.fieldEmpty;
    if (m_dictionary) {
        const auto &cache = m_dictionary->cache();
        c.pairs = cache.replacements + cache.learnedPairs;
        c.terms = cache.keyterms + cache.learnedTerms;
        c.commands = m_dictionary->commands();
        // With the send command taken out of the list, the formatter sees "send" as an ordinary
        // word. The flag comes from sendAloneIsWord(), so that has to run before this context is
        // built.
        if (s.sendIsWord)
            c.commands = DictationCommands::without(VoiceCommandAction::send, c.commands);
    }
    c.language = m_settings ? m_settings->language() : QString();
    c.codeLike = target.appClass.isCodeLike() || s.mode.key == QLatin1String("code");
    c.surface = s.surface;
    c.screenTerms = s.screenTerms;
    if (m_deps.spellings)
        c.spellings = m_deps.spellings();
    if (m_deps.style)
        c.register_ = m_deps.style(target.app.bundleId, m_deps.clock->now());
    c.selection = languageChoice(s);
    c.preferences = DictationLanguages::preferences(*c.selection);
    // Needs all three: the final pass, a cloud pass and a session that gets polished.
    c.keepScratch = pass == FormatPass::final && cloudPass() && polished(s);
    return c;
}

// True means "send" is text, false means it is a command. The first matching check decides, so a
// secure field or a blocked application wins even over a field that holds text. With no known text
// in the field, only a recent landing in the same application makes it a command: landed at 1000,
// it is one at 1120 but a word at 1121.
bool DictationController::sendIsWordFor(const FocusTarget &target, const std::optional<SendPolicy::Landing> &last,
                                        double now)
{
    if (target.secure || AppClass::blocksActions(target.appClass, target.app.bundleId))
        return true;
    if (target.hasField && !target.fieldEmpty)
        return false;
    if (!last)
        return true;
    // Both must match, so an application restarted under a new process id does not count as the
    // same one.
    const bool sameApp = last->pid == target.app.pid && last->bundleId == target.app.bundleId;
    const double age = now - last->at;
    // A negative age, as after the clock was set back, does not count as recent.
    return !(sameApp && age >= 0 && age <= recentLandingS);
}

bool DictationController::sendAloneIsWord(Session &s, const FocusTarget &target) const
{
    // Ages are taken in seconds since 2001 UTC, so the landing's `at` must be on that same scale.
    const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double now = epoch2001.msecsTo(m_deps.clock->now()) / 1000.0;
    const bool word = sendIsWordFor(target, m_lastLanding, now);
    // Only ever set here: a later false result leaves an earlier true in the session.
    if (word)
        s.sendIsWord = true;
    return word;
}

} // namespace Velto
