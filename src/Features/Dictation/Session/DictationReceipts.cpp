/*
 * Works out what is shown once a dictation's words have landed: a chip with an optional detail, an
 * offer of the words as said, and an offer of other letters for the destination. receipt() only
 * reads the session and may log, while the two offers go to the widget. offerAsSaid() needs to run
 * before offerLetters(), which makes no offer while the widget holds an as-said one. An open
 * letters offer waits in m_pendingLetters until switchLetters() takes it, stores the rule and has
 * the widget show a note.
 */
#include "Features/Dictation/Session/DictationReceipts.h"

#include "Models/Dictation/OutputRuleStore.h"
#include "Models/Dictation/OutputRules.h"
#include "Models/TextUnits.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Session/SessionRecord.h"
#include "Features/Settings/Store/Settings.h"

#include <QtCore/QStringView>

namespace Velto {

namespace {

QString line(const QString &clientKey, const QString &rest)
{
    return QStringLiteral("session ") + clientKey + u' ' + rest;
}

// Tab, line feed and printable ASCII pass, then Latin, Greek and Cyrillic letters, common
// punctuation and currency signs. The gap from 0x2028 to 0x202F keeps out the line and paragraph
// separators and the direction controls.
bool plainScalar(char32_t c)
{
    return (c >= 9 && c <= 10) || (c >= 32 && c <= 126) || (c >= 160 && c <= 591) || (c >= 880 && c <= 1327)
           || (c >= 0x1E00 && c <= 0x1FFF) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E)
           || (c >= 0x20A0 && c <= 0x20CF);
}

// A mark, joiner or selector that makes one character of several scalars
// with the scalar before it.
bool joinsPrevious(char32_t c)
{
    // The zero width joiner, 0x200D, is a format character in Unicode and not a mark, so the
    // category test alone would miss it.
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing
           || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

QString lettersPhrase(DictationLanguages::Writing letters)
{
    return letters == DictationLanguages::Writing::native ? QStringLiteral("Hindi letters")
                                                          : QStringLiteral("English letters");
}

DictationLanguages::Writing other(DictationLanguages::Writing letters)
{
    return letters == DictationLanguages::Writing::native ? DictationLanguages::Writing::latin
                                                          : DictationLanguages::Writing::native;
}

} // namespace

Hooks DictationReceipts::Deps::hooks() const
{
    return {VELTO_HOOK(*this, settings), VELTO_HOOK(*this, widget)};
}

DictationReceipts::DictationReceipts(Deps deps, const SessionRules &rules, const DictationFormatting &formatting,
                                     const FieldWords &field, DictationLog &log, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_rules(rules), m_formatting(formatting), m_field(field), m_log(log)
{
}

DictationReceipts::~DictationReceipts() = default;

bool DictationReceipts::isPlain(const QString &text)
{
    // Every scalar must be plain and stand alone: a combining mark after a
    // plain letter, and a carriage return before a line feed, make one
    // character of two.
    char32_t previous = 0;
    // toUcs4 joins surrogate pairs, so a character outside the basic plane is tested as one
    // scalar. Empty text has nothing to fail on and is plain.
    for (const char32_t c : QStringView(text).toUcs4()) {
        // Both tests are needed: the Cyrillic combining mark 0x0483 lies inside a plain range and
        // is caught only by the second.
        if (!plainScalar(c) || joinsPrevious(c))
            return false;
        if (previous == U'\r' && c == U'\n')
            return false;
        previous = c;
    }
    return true;
}

DictationReceipts::Receipt DictationReceipts::receipt(const SessionRecord &s, bool onDevice) const
{
    Receipt r;
    const bool in = m_rules.signedIn();
    if (onDevice) {
        r.chip = QStringLiteral("on-device");
        // The detail explains a known cloud failure to a signed-in user. Signed out, or with no
        // recorded reason, the chip stands alone.
        if (in && s.cloudOff) {
            if (s.cloudOff->is<CloudFailure::OnDeviceOnly>())
                r.detail = QStringLiteral("On-device only is on in your dictation settings.");
            else if (s.cloudOff->is<CloudFailure::Offline>())
                r.detail = QStringLiteral("No connection, so the words came from this computer.");
            else
                r.detail = QStringLiteral("The cloud pass didn't answer, so the words came from this computer.");
        }
        // Logged whether or not a detail is shown. Without a recorded failure the reason given is
        // that no final came in time.
        if (m_rules.cloudPass()) {
            const QString reason = s.cloudOff ? s.cloudOff->text() : QStringLiteral("no final in time");
            m_log.append(line(s.clientKey, QStringLiteral("on-device although the cloud pass was wanted: ") + reason));
        }
        return r;
    }
    // Tested before the outcome is read, since s.polish may be empty.
    if (!s.polish || !m_formatting.polished(s)) {
        r.chip = QStringLiteral("as said");
        return r;
    }
    // A polish that changed nothing reads the same as no polish at all, and being offline is not
    // told apart from other errors.
    switch (s.polish->outcome) {
    case PolishOutcome::ok: r.chip = QStringLiteral("polished"); break;
    case PolishOutcome::unchanged: r.chip = QStringLiteral("as said"); break;
    case PolishOutcome::timeout: r.chip = QStringLiteral("clean-up timed out"); break;
    case PolishOutcome::offline:
    case PolishOutcome::error: r.chip = QStringLiteral("clean-up unavailable"); break;
    }
    return r;
}

void DictationReceipts::offerAsSaid(SessionRecord &s, const FocusTarget &target)
{
    // Cleared before any test, so each early return below leaves the session without an old offer.
    s.asSaid.reset();
    if (!s.typed || !m_formatting.polished(s))
        return;
    if (!s.texts.polished || s.texts.polished->isEmpty())
        return;
    // The cloud's words come first and the draft's second. An empty cloud text counts as missing,
    // so the draft is still tried.
    QString base;
    if (s.texts.cloudFormatted && !s.texts.cloudFormatted->isEmpty())
        base = *s.texts.cloudFormatted;
    else if (s.texts.draftFormatted && !s.texts.draftFormatted->isEmpty())
        base = *s.texts.draftFormatted;
    else
        return;
    // Rendering for the field also chooses a rich paste; the typed words
    // keep theirs.
    const std::optional<RichPaste> rich = s.rich;
    const QString asSaid = m_field.forTheField(base, s, false);
    s.rich = rich;
    const QString &typed = *s.typed;
    // An offer makes sense only if taking it would change something: there must be text on both
    // sides and the two must differ.
    if (typed.isEmpty() || asSaid.isEmpty() || typed == asSaid)
        return;
    if (!target.hasField || !target.readable)
        return;
    // Text that is not plain, such as Hindi in Devanagari, needs more than key presses: it must
    // have landed by the accessible method, or the field must let a range be set. Plain text
    // passes without either.
    if (!isPlain(typed) && s.landed != InsertMethod::accessible && !target.rangeSettable)
        return;
    s.asSaid = asSaid;
    m_deps.widget->offerAsSaid(asSaid);
    // The sizes count scalars, not UTF-16 units, so an emoji outside the basic plane adds 1 and
    // not 2.
    m_log.append(
        line(s.clientKey,
             QStringLiteral("as-said offered chars=%1 was=%2").arg(asSaid.toUcs4().size()).arg(typed.toUcs4().size())));
}

void DictationReceipts::offerLetters(SessionRecord &s, const FocusTarget &target)
{
    // Dropped before any test, so that switchLetters() cannot apply an earlier dictation's offer
    // to the wrong destination.
    m_pendingLetters.reset();
    if (m_deps.widget->asSaid() || target.secure)
        return;
    Destination destination{target.app.appId, target.app.name, OutputRules::host(target.url)};
    // The first name available is used: the site's host, then the app's name, then its id.
    const QString name = TextUnits::isolated(destination.host                 ? *destination.host
                                             : !destination.appName.isEmpty() ? destination.appName
                                                                              : destination.appId);
    Settings *settings = m_deps.settings;
    OutputRuleStore *rules = settings ? settings->rules() : nullptr;
    // Without settings or a rule store nothing is due, and only the offer based on the words
    // themselves remains possible.
    const std::optional<DictationLanguages::Writing> due = rules ? rules->offer(destination) : std::nullopt;
    if (!due) {
        // With nothing due from the store, letters are offered only if Devanagari shows up
        // somewhere. The raw texts are tested as well as the typed one, because Hindi written out
        // in English letters shows no Devanagari in the typed words.
        const auto devanagari = [](const std::optional<QString> &t) { return t && OutputRules::hasDevanagari(*t); };
        if (!devanagari(s.texts.cloudRaw) && !devanagari(s.texts.draftRaw) && !devanagari(s.typed))
            return;
        const DictationLanguages::Writing defaultLetters = settings ? settings->dictationWriting()
                                                                    : DictationLanguages::Writing::latin;
        // The stored rule is consulted only when this output was made by one; otherwise the
        // default letters are taken as current.
        DictationLanguages::Writing current = defaultLetters;
        if (s.output && s.output->rule && rules)
            current = OutputRules::choice(destination, rules->rules(), defaultLetters, false).writing;
        // The offer is the opposite of the current letters: with Latin current it reads "Hindi
        // letters in" and the name.
        const DictationLanguages::Writing offered = other(current);
        m_pendingLetters = PendingLetters{destination, offered};
        m_deps.widget->offerLetters(IslandLettersOffer{lettersPhrase(offered) + QStringLiteral(" in ") + name, {}});
        return;
    }
    // Only an offer that came from the store is reported back to it; the one made above from the
    // words is not.
    rules->offered(destination);
    m_pendingLetters = PendingLetters{destination, *due};
    const QString phrase = lettersPhrase(*due);
    const QString note =
        QStringLiteral("You changed the letters here twice. Write ") + name + QStringLiteral(" in ") + phrase + u'?';
    m_deps.widget->offerLetters(IslandLettersOffer{phrase + QStringLiteral(" in ") + name, note});
    m_log.append(line(s.clientKey, QStringLiteral("letters offer (learned) ") + DictationLanguages::rawValue(*due)
                                       + QStringLiteral(" for ") + destination.place().key));
}

QString DictationReceipts::lettersNote(const Destination &destination, DictationLanguages::Writing letters)
{
    const QString name = TextUnits::isolated(destination.place().name);
    return QStringLiteral("%1 types in %2 from your next dictation.").arg(name, lettersPhrase(letters));
}

void DictationReceipts::switchLetters()
{
    // Taking the offer also clears it, so a second press finds nothing and returns.
    const std::optional<PendingLetters> offer = std::exchange(m_pendingLetters, std::nullopt);
    if (!offer)
        return;
    if (m_deps.settings && m_deps.settings->rules())
        m_deps.settings->rules()->setLetters(offer->letters, offer->destination);
    m_deps.widget->takeLetters(lettersNote(offer->destination, offer->letters));
    m_log.append(QStringLiteral("letters: %1 set to %2 from the island")
                     .arg(offer->destination.ruleKey(), DictationLanguages::rawValue(offer->letters)));
}

} // namespace Velto

#include "moc_DictationReceipts.cpp"
