/*
 * Turns a session record, a focus target and the settings into the inputs of one formatting pass,
 * and decides whether a lone "send" is typed as a word. formatContext pulls the other answers
 * together: languageChoice, polished and carriedBefore all feed it. The last landing and the last
 * typed end come in through the setters and are read back for the next dictation, so a landing has
 * to be noted before that one is formatted. The two static rules take all their facts as arguments
 * and touch no member.
 */
#include "Features/Dictation/Session/DictationFormatting.h"

#include "Features/Dictation/Format/DictationCommands.h"
#include "Features/Dictation/Format/LearnedWriting.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "Features/Dictation/Session/LanguageChooser.h"
#include "Features/Dictation/Session/SessionOwner.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Clock.h"

namespace Velto {

namespace {

// Seconds after a landing in which "send" can still act as a command. The bound is inclusive: an
// age of 120.0 passes, 120.5 doesn't.
constexpr double recentLandingS = 120.0;

} // namespace

DictationFormatting::DictationFormatting(Deps deps, const SessionRules &rules) : m_deps(deps), m_rules(rules)
{
    // Both are dereferenced further down with no test of their own, unlike the dictionary and the
    // chooser, which may be null.
    Q_ASSERT(m_deps.learned && m_deps.clock);
}

bool DictationFormatting::polished(const SessionRecord &session) const
{
    // A rule on the session wins outright; the setting isn't read then.
    if (session.output)
        return session.output->polished;
    return m_deps.settings->dictationOutput() == Settings::DictationOutput::polished;
}

Romanizer::Spellings DictationFormatting::learnedSpellings() const
{
    return m_deps.learned->spellings();
}

std::optional<DictationLanguages::Selection> DictationFormatting::givenLanguageChoice(const SessionRecord &s) const
{
    // No chooser and a chooser that declines both come out as none, so a caller can't tell them
    // apart.
    return m_deps.chooser ? m_deps.chooser->choose(s) : std::nullopt;
}

DictationLanguages::Selection DictationFormatting::languageChoice(const SessionRecord &s) const
{
    if (m_deps.chooser) {
        // A chooser's answer replaces everything below, the destination's rule included.
        if (auto chosen = m_deps.chooser->choose(s))
            return *chosen;
    }
    const Settings *settings = m_deps.settings;
    if (!settings)
        return DictationLanguages::automatic(DictationLanguages::Writing::latin, false, s.heard,
                                             DictationLanguages::Letters::native);
    // The destination's rule, when the focus read found one, picks the letters.
    const DictationLanguages::Writing writing = s.output && s.output->writing ? *s.output->writing
                                                                              : settings->dictationWriting();
    // A rule that picked the letters turns this on even when the setting is off.
    const bool hindi = settings->dictationHindi() || (s.output && s.output->lettersFromRule);
    return DictationLanguages::automatic(writing, hindi, s.heard, settings->dictationArabicLetters());
}

FormatContext DictationFormatting::formatContext(const SessionRecord &s, FormatPass pass,
                                                 const FocusTarget &target) const
{
    FormatContext c;
    c.pass = pass;
    c.mode = s.mode;
    c.charBefore = target.charBefore;
    c.charAfter = target.charAfter;
    c.fieldEmpty = target.fieldEmpty;
    // A terminal (any field the accessibility bus can't read) goes on from
    // what Velto typed into it moments ago, so two dictations don't run
    // together as "Friday.Please".
    const std::optional<quint64> inputs = m_userInputs ? m_userInputs() : std::nullopt;
    // With no input count the user may have typed unseen, so nothing is carried and charBefore
    // stays as the focus read gave it.
    if (const auto carried = inputs ? carriedBefore(target, m_typedEnd, m_deps.clock->now(), *inputs) : std::nullopt) {
        c.charBefore = carried;
        c.fieldEmpty = false;
    }
    if (const DictationDictionary *dictionary = m_deps.dictionary) {
        const auto &cache = dictionary->cache();
        c.pairs = cache.replacements + cache.learnedPairs;
        c.terms = cache.keyterms + cache.learnedTerms;
        c.commands = dictionary->commands();
        // The mark set by sendAloneIsWord takes the send command out of the list, so formatting
        // the same draft again finds no such command to match.
        if (s.sendIsWord)
            c.commands = DictationCommands::without(VoiceCommandAction::send, c.commands);
    }
    c.language = m_deps.settings ? m_deps.settings->language() : QString();
    c.codeLike = target.appClass.isCodeLike() || s.mode.key == QLatin1String("code");
    c.surface = s.surface;
    c.screenTerms = s.screenTerms;
    c.spellings = m_deps.learned->spellings();
    c.register_ = m_deps.learned->style(target.app.appId, m_deps.clock->now());
    c.selection = languageChoice(s);
    // Reads the selection set just above; the two lines can't be swapped.
    c.preferences = DictationLanguages::preferences(*c.selection);
    c.keepScratch = pass == FormatPass::final && m_rules.cloudPass() && polished(s);
    return c;
}

bool DictationFormatting::sendIsWordFor(const FocusTarget &target, const std::optional<SendPolicy::Landing> &last,
                                        double now)
{
    if (target.secure || AppClass::blocksActions(target.appClass, target.app.appId))
        return true;
    // A field known to hold text makes "send" a command however old the last landing is; an empty
    // or unseen field goes on to the landing.
    if (target.hasField && !target.fieldEmpty)
        return false;
    if (!last)
        return true;
    const bool sameApp = last->pid == target.app.pid && last->appId == target.app.appId;
    const double age = now - last->at;
    // Landed at 1000.0 in the same process and app: at 1090.0 the age is 90, so this gives false,
    // a command; at 1130.0 it is 130, so true, a word. A negative age, as after a clock set back,
    // counts as no recent landing.
    return !(sameApp && age >= 0 && age <= recentLandingS);
}

std::optional<QString> DictationFormatting::carriedBefore(const FocusTarget &target,
                                                          const std::optional<TypedEnd> &last, const QDateTime &now,
                                                          quint64 userInputs)
{
    // A present target.before means the field was read, so nothing has to be assumed. Window 0
    // names no window and would match another unnamed one.
    if (!last || target.before || target.secure || target.window == 0 || last->lastCharacter.isEmpty())
        return std::nullopt;
    if (last->window != target.window || last->pid != target.app.pid || last->userInputs != userInputs)
        return std::nullopt;
    const qint64 ageMs = last->at.msecsTo(now);
    // The limit is 30 * 1000 ms, inclusive: 30000 still carries, 30001 doesn't.
    if (ageMs < 0 || ageMs > qint64(carrySeconds) * 1000)
        return std::nullopt;
    return last->lastCharacter;
}

bool DictationFormatting::sendAloneIsWord(SessionRecord &s, const FocusTarget &target) const
{
    // Brings the clock to seconds since the start of 2001 in UTC, the scale of the landing's time:
    // 90500 ms after that moment gives 90.5.
    const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double now = epoch2001.msecsTo(m_deps.clock->now()) / 1000.0;
    const bool word = sendIsWordFor(target, m_lastLanding, now);
    if (word)
        s.sendIsWord = true;
    return word;
}

} // namespace Velto
