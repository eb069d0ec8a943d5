/*
 * Backs the dictation part of the settings: it words the armed key, the chosen options, the
 * per-app rules and the dictionary for a view, and turns the texts picked there back into
 * settings. The functions in the texts section work from their parameters alone; the properties
 * feed them from m_deps, and the actions write to the stores or the key picker. Apart from the
 * word editing state, values are read afresh on each call, and the signals changed, rulesChanged
 * and wordsChanged tell when to read again. Most dependencies may be null, which gives an empty
 * text, an empty list or no action.
 */
#include "Features/Dictation/SettingsPane/DictationPane.h"

#include "Core/Async/Tasks.h"
#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/DictationKey.h"
#include "Features/Dictation/Keys/DictationShortcut.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Shell/Navigation.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/UrlOpener.h"

#include <QtCore/QBuffer>
#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace Velto {

using Speaks = DictationLanguages::Speaks;
using Letters = DictationLanguages::Letters;
using Style = OutputRule::Style;

namespace {
// Spaces and tabs only: a line break typed into a word stays part of it.
QString trimmedOfSpaces(const QString &text)
{
    // The range [from, to) shrinks from both ends: in " \tVelto " from stops at 2 and to at 7,
    // leaving the five letters. In a text of blanks only, from runs up to to, the second loop
    // never starts and the result is empty.
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString pngDataUrl(const QImage &image)
{
    // The image is encoded in memory, so the icon travels inside the returned text and needs no
    // file of its own. Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}
} // namespace

// The picker is built from m_deps because deps has been moved from by then. That relies on m_deps
// being declared before m_picker, since members are initialised in the order of their declaration.
DictationPane::DictationPane(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)),
      m_picker(m_deps.keyPickers ? std::make_unique<KeyPicker>(*m_deps.keyPickers) : std::make_unique<KeyPicker>())
{
    // The key's name, legend, title, note and button all depend on whether the picker is
    // recording, and the note on its hint as well, so both signals count as a change of the pane.
    connect(m_picker.get(), &KeyPicker::recordingChanged, this, &DictationPane::changed);
    connect(m_picker.get(), &KeyPicker::hintChanged, this, &DictationPane::changed);
    if (Settings *s = settings()) {
        for (auto signal :
             {&Settings::dictationKeyChanged, &Settings::dictationHindiChanged, &Settings::dictationWritingChanged,
              &Settings::dictationArabicLettersChanged, &Settings::dictationOutputChanged})
            connect(s, signal, this, &DictationPane::changed);
        // A rule without letters or style shows the current defaults.
        connect(s, &Settings::dictationWritingChanged, this, &DictationPane::rulesChanged);
        connect(s, &Settings::dictationOutputChanged, this, &DictationPane::rulesChanged);
        if (s->rules())
            connect(s->rules(), &OutputRuleStore::rulesChanged, this, &DictationPane::rulesChanged);
    }
    if (DictationStore *st = store()) {
        for (auto signal :
             {&DictationStore::termsChanged, &DictationStore::loadedChanged, &DictationStore::addErrorChanged})
            connect(st, signal, this, &DictationPane::wordsChanged);
    }
}

DictationPane::~DictationPane()
{
    // Stopping here ends a recording while the pane is still whole: a signal the picker sends on
    // stopping finds its receiver alive rather than half destroyed.
    m_picker->stop();
}

// ---- the texts

std::optional<QString> DictationPane::keyNote(bool recording, const QString &hint,
                                              const std::optional<QString> &draftNote)
{
    // During a recording the picker's own hint wins and the standing instruction fills in when it
    // has none; the draft's note counts only outside a recording.
    if (recording)
        return hint.isEmpty() ? instruction : hint;
    return draftNote;
}

QString DictationPane::outputNote(Output output)
{
    // Without a default label, a newly added output can be reported by the compiler as unhandled.
    // Polished leaves the switch, so its text also serves as the fallback.
    switch (output) {
    case Output::instant: return QStringLiteral("On this computer, English only");
    case Output::accurate: return QStringLiteral("As you said it");
    case Output::polished: break;
    }
    return QStringLiteral("Cleaned up");
}

QString DictationPane::outputText(Output output)
{
    return Settings::rawValue(output);
}

DictationPane::Output DictationPane::outputFrom(const QString &text)
{
    // The position in outputOptions decides, so its order must stay instant, accurate, polished. A
    // text not in the list gives -1 and ends as polished, the same as position 2.
    const qsizetype at = outputOptions().indexOf(text);
    return at == 0 ? Output::instant : at == 1 ? Output::accurate : Output::polished;
}

QString DictationPane::languageText(Speaks speaks)
{
    return DictationLanguages::label(speaks);
}

Speaks DictationPane::languageFrom(const QString &text)
{
    // Parsing compares with the very labels that languageOptions offers, so renaming a label can't
    // break the way back. A new language has to be added to this list too, or its label would be
    // read as English.
    for (Speaks speaks : {Speaks::english, Speaks::hinglish, Speaks::hindi})
        if (languageText(speaks) == text)
            return speaks;
    return Speaks::english;
}

std::optional<QString> DictationPane::languageNote(Speaks speaks)
{
    switch (speaks) {
    case Speaks::english: return std::nullopt;
    case Speaks::hinglish: return QStringLiteral("kya kar rahe ho");
    case Speaks::hindi: break;
    }
    return QStringLiteral("क्या कर रहे हो");
}

QString DictationPane::arabicText(Letters letters)
{
    return letters == Letters::latin ? QStringLiteral("English letters") : QStringLiteral("Own letters");
}

Letters DictationPane::arabicFrom(const QString &text)
{
    return text == arabicText(Letters::latin) ? Letters::latin : Letters::native;
}

QString DictationPane::wordsNote(bool loaded, qsizetype count)
{
    // Until the dictionary has loaded, its count says nothing, so the general hint stands in, as
    // it does for an empty one. Once loaded, 1 gives "1 word" and 3 gives "3 words".
    if (!loaded || count < 1)
        return QStringLiteral("Names it gets wrong");
    return count == 1 ? QStringLiteral("1 word") : QString::number(count) + QStringLiteral(" words");
}

QString DictationPane::lettersText(std::optional<Writing> letters, Writing writing)
{
    // A rule without letters of its own follows the general writing, so its row changes text when
    // that setting does.
    return letters.value_or(writing) == Writing::native ? QStringLiteral("Hindi") : QStringLiteral("English");
}

DictationPane::Writing DictationPane::lettersFrom(const QString &text)
{
    return text == u"Hindi" ? Writing::native : Writing::latin;
}

QString DictationPane::styleText(std::optional<Style> style, bool polished)
{
    // A rule without a style follows the general output: polished shows "Polished", while instant
    // and accurate both show "As said". These words must match styleOptions, where styleFrom looks
    // them up.
    return style.value_or(polished ? Style::polished : Style::asSaid) == Style::polished ? QStringLiteral("Polished")
                                                                                         : QStringLiteral("As said");
}

Style DictationPane::styleFrom(const QString &text)
{
    // Only position 1 means polished; "As said" at 0 and an unknown text at -1 both give the
    // unpolished style.
    const qsizetype at = styleOptions().indexOf(text);
    return at == 1 ? Style::polished : Style::asSaid;
}

std::pair<DictationPane::Writing, Style> DictationPane::newRule(Writing writing, Output output)
{
    // A new rule starts out equal to the current defaults, so adding an app changes nothing until
    // its letters or style are picked. Instant has no style of its own and becomes as said, like
    // accurate.
    return {writing, output == Output::polished ? Style::polished : Style::asSaid};
}

QList<DictationPane::AppChoice> DictationPane::addable(const QList<Platform::Apps::RunningApp> &running,
                                                       const QString &own, const QSet<QString> &existing,
                                                       const QLocale &locale)
{
    QList<AppChoice> out;
    for (const Platform::Apps::RunningApp &app : running) {
        // An app is offered only if it is a regular one with a non-empty id, isn't Velto itself
        // and has no rule yet. The tests run left to right, so appId is dereferenced only after it
        // is known to be there.
        if (!app.regular || !app.appId || app.appId->isEmpty() || *app.appId == own || existing.contains(*app.appId))
            continue;
        // An app without a name is listed under its id, so no row is left without text.
        out << AppChoice{*app.appId, app.name && !app.name->isEmpty() ? *app.name : *app.appId};
    }
    // Names are ordered by the rules of the locale rather than by character codes, which would put
    // "Zed" before "editor". The stable sort keeps names that compare equal in the order the
    // running apps came in.
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(),
                     [&](const AppChoice &a, const AppChoice &b) { return collator.compare(a.name, b.name) < 0; });
    return out;
}

QStringList DictationPane::privacySent(const QString &webHost)
{
    // The figures in these texts, such as the 300 characters, are written out and not tied to a
    // constant. Whoever changes what is sent, kept or learned has to carry the change over here by
    // hand.
    return {
        QStringLiteral(
            "The audio, while you hold the key. It goes straight to the speech service, on a token that lasts "
            "minutes, and it is never written to disk. If that service is not answering when you let go, the "
            "same audio goes once to Velto for a second service to transcribe, and it is not kept."),
        QStringLiteral(
            "The words it heard, to Velto, to be cleaned up. With them go the app you are typing in, its window "
            "title, the last 300 characters before the cursor, the text right after the cursor, any text you "
            "selected, and the identifiers on screen around it. That is how a colleague's name, a branch name "
            "and a file name come out right, and how a sentence you add in the middle of another one reads as "
            "part of it."),
        QStringLiteral(
            "Your dictionary, to the speech service as key terms, so it hears a name right in the first place. "
            "The spellings this computer learned from your own corrections go with the clean-up, so it writes "
            "that name the way you write it."),
        QStringLiteral("When \"learn from my edits\" is on at ") + webHost
            + QStringLiteral(
                ", a word you corrected after dictating is offered to your account: what Velto typed, the "
                "word you kept, the words either side and the app's name. Your account keeps it only if its "
                "own check agrees, and you can delete it there."),
        QStringLiteral(
            "Afterwards, one line about the dictation goes to your account: when it was, which app, the window "
            "title, the mode, the language, how long it was, how many words, and the words themselves unless "
            "you have turned off keeping them."),
    };
}

QStringList DictationPane::privacyNever()
{
    return {
        QStringLiteral(
            "No screenshot. Nothing on your screen is photographed to work out what you said. The one picture "
            "Velto ever takes is the one you draw a circle around while dictating, and it goes into the app you "
            "were typing in and stays in a folder on this computer."),
        QStringLiteral(
            "No file is read from disk. No shell history, no git, and the accessibility tree is never walked for "
            "this. Only the field you are typing in and the window title, which Velto already reads to know "
            "where to put the words."),
        QStringLiteral("Nothing at all from a password field, from a field the system marks secure, or from a field "
                       "holding only digits, which is a card number or a one-time code."),
        QStringLiteral(
            "The trace of your last sessions is never uploaded, and neither is the file of how you write in each "
            "app. No route takes them."),
    };
}

QStringList DictationPane::privacyCaveats(const QString &webHost)
{
    return {
        QStringLiteral(
            "On Instant, none of the above happens while you dictate: no audio leaves, no sentence leaves, "
            "there is no clean-up. The words come from this computer alone. The line about the dictation still "
            "goes to your account afterwards."),
        QStringLiteral("Turning off \"keep what I said\" on ") + webHost
            + QStringLiteral(
                " stops the words being kept: the line to your account carries none, the local trace drops "
                "them, and this computer stops learning from your corrections. The sentence is still sent to "
                "be cleaned up while you dictate."),
    };
}

QStringList DictationPane::privacyFiles(const QString &dataFolder, const QString &log)
{
    // The paths are shown as given; the property of the same name shortens them with shownPath
    // first. The 7 days are plain text as well and have to follow the real time limit.
    return {
        dataFolder
            + QStringLiteral(
                " holds your history, the trace, your dictionary, what this computer learned and any circled "
                "pictures. Your words and pictures are erased after 7 days."),
        QStringLiteral("The log is ") + log + QStringLiteral(". It records timings and verdicts, never what you said."),
    };
}

QString DictationPane::shownPath(const QString &path, const QString &home)
{
    // With home "/home/me", "/home/me/velto" becomes "~/velto" and home itself "~". The added
    // slash keeps "/home/me2/velto" as it is. An empty home is ruled out first, since home plus
    // slash would then be "/" and every absolute path would gain a tilde.
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

// ---- the view's properties

Settings *DictationPane::settings() const
{
    return m_deps.settings;
}

DictationStore *DictationPane::store() const
{
    return m_deps.store;
}

namespace {
ArmedKey paneArmed(const DictationPane::Deps &deps)
{
    // The callback, when set, reports the key really armed. Without one, the answer is made up
    // from the chosen key, or from the platform's default when there are no settings either.
    if (deps.armedKey)
        return deps.armedKey();
    return armedKeyOf(nullptr, deps.settings ? deps.settings->dictationKey() : DictationKeys::platformDefault());
}
} // namespace

QString DictationPane::keyName() const
{
    // While picking, the keycap follows the chosen key; otherwise it names
    // the key that is armed (empty where the desktop named it).
    if (recording())
        return settings() ? settings()->dictationKeyName() : QString();
    return paneArmed(m_deps).keyName();
}

QString DictationPane::keyLegend() const
{
    if (recording())
        return QStringLiteral("\u2026");
    // Taken once, so the test and the label speak of the same key even if arming changes between
    // two calls.
    const ArmedKey key = paneArmed(m_deps);
    return key.bound() ? key.label : QStringLiteral("No key");
}

QString DictationPane::keyTitle() const
{
    if (recording())
        return QStringLiteral("Press the key to hold");
    return paneArmed(m_deps).title(false);
}

QString DictationPane::keyNote() const
{
    // The order of the cases decides: a key that can be set up gets that advice even when it is
    // also unbound, and an unbound one never reaches the text on desktop shortcuts. A recording
    // skips all three and ends at the picker's hint or the instruction.
    const ArmedKey key = paneArmed(m_deps);
    if (!recording() && key.canSetUp)
        return QStringLiteral("This desktop doesn't let apps watch keys: set up a keyboard shortcut on the "
                              "Dictation page.");
    // A key still being waited for explains itself with its hint; otherwise the reason why there
    // is none is shown.
    if (!recording() && !key.bound())
        return key.waiting ? key.hint() : key.missing;
    if (!recording() && key.kind == ArmedKey::Kind::desktopShortcut)
        return DictationShortcut::howToUse(key.label) + QStringLiteral(". ") + DictationShortcut::whereToChange();
    const auto draft = m_deps.draftNote ? m_deps.draftNote() : std::nullopt;
    return keyNote(recording(), m_picker ? m_picker->hint() : QString(), draft).value_or(QString());
}

QString DictationPane::keyButton() const
{
    // A running recording can be cancelled whatever key is armed. Outside one, an empty text means
    // that there is nothing to pick here, and keyButtonClicked relies on it to refuse a start.
    if (recording())
        return QStringLiteral("Cancel");
    // Where the desktop holds the key, no key picked here would dictate.
    return paneArmed(m_deps).pickable() ? QStringLiteral("Change") : QString();
}

QStringList DictationPane::languageOptions()
{
    return {languageText(Speaks::english), languageText(Speaks::hinglish), languageText(Speaks::hindi)};
}

QString DictationPane::languageText() const
{
    return settings() ? languageText(settings()->dictationSpeaks()) : QString();
}

QString DictationPane::languageNote() const
{
    return settings() ? languageNote(settings()->dictationSpeaks()).value_or(QString()) : QString();
}

QStringList DictationPane::arabicOptions()
{
    return {arabicText(Letters::native), arabicText(Letters::latin)};
}

QString DictationPane::arabicText() const
{
    return settings() ? arabicText(settings()->dictationArabicLetters()) : QString();
}

QStringList DictationPane::outputOptions()
{
    // The order is part of the contract: outputFrom turns positions 0 and 1 into instant and
    // accurate.
    return {outputText(Output::instant), outputText(Output::accurate), outputText(Output::polished)};
}

QString DictationPane::outputText() const
{
    return settings() ? outputText(settings()->dictationOutput()) : QString();
}

QString DictationPane::outputNote() const
{
    return settings() ? outputNote(settings()->dictationOutput()) : QString();
}

QStringList DictationPane::letterOptions()
{
    // The same two words stand in lettersText and lettersFrom, so a new wording has to be changed
    // in all three places. Otherwise "Hindi" would no longer be recognised and would be read as
    // English.
    return {QStringLiteral("English"), QStringLiteral("Hindi")};
}

QStringList DictationPane::styleOptions()
{
    // Polished has to stay second, because styleFrom recognises it by position 1.
    return {QStringLiteral("As said"), QStringLiteral("Polished")};
}

QVariantList DictationPane::rules() const
{
    const Settings *s = settings();
    if (!s || !s->rules())
        return {};
    // The general output stands in for rules that have no style; it is worked out once and used
    // for every row.
    const bool polished = s->dictationOutput() == Output::polished;
    Platform::Apps::AppIcons *icons = m_deps.appIcons;
    QVariantList out;
    for (const OutputRule &rule : s->rules()->rules()) {
        QString icon;
        // Only rules for an app are looked up for an icon. Other rules, and apps for which none is
        // found, keep the empty text.
        if (rule.place == u"app") {
            if (const auto image = DictationWidget::icon(icons, AppInfo{rule.name, rule.key, 0}))
                icon = pngDataUrl(*image);
        }
        // The id is the handle for pickLetters, pickStyle and removeRule, which all find their
        // rule by it. Letters and style are the resolved texts, so a row doesn't tell whether a
        // value is the rule's own or the default.
        out << QVariantMap{{QStringLiteral("id"), rule.id()},
                           {QStringLiteral("name"), rule.name},
                           {QStringLiteral("letters"), lettersText(rule.letters, s->dictationWriting())},
                           {QStringLiteral("style"), styleText(rule.style, polished)},
                           {QStringLiteral("icon"), icon},
                           {QStringLiteral("tip"),
                            QStringLiteral("Write ") + rule.name + QStringLiteral(" like everything else")},
                           {QStringLiteral("removeName"), QStringLiteral("Remove ") + rule.name}};
    }
    return out;
}

QString DictationPane::addRowTitle() const
{
    const Settings *s = settings();
    const bool none = !s || !s->rules() || s->rules()->rules().isEmpty();
    return none ? QStringLiteral("Write one app differently") : QStringLiteral("Add another");
}

QString DictationPane::wordsButton() const
{
    return m_editingWords ? QStringLiteral("Done") : QStringLiteral("Edit");
}

QString DictationPane::wordsNote() const
{
    const DictationStore *st = store();
    // A missing store counts as one not loaded yet, which gives the general hint instead of a
    // count of zero.
    return wordsNote(st && st->loaded(), st ? st->terms().size() : 0);
}

void DictationPane::setNewWord(const QString &text)
{
    // Setting the text already held sends nothing, so a field that writes back what it has just
    // read can't start an endless round of changes.
    if (m_newWord == text)
        return;
    m_newWord = text;
    emit wordsChanged();
}

void DictationPane::setNewSpelling(const QString &text)
{
    if (m_newSpelling == text)
        return;
    m_newSpelling = text;
    emit wordsChanged();
}

bool DictationPane::canAdd() const
{
    // Uses the same trimming as addWord, so both agree on what counts as a word: one made of
    // spaces and tabs can't be added. The spelling is optional and isn't looked at.
    return !m_adding && !trimmedOfSpaces(m_newWord).isEmpty();
}

QString DictationPane::addButton() const
{
    return m_adding ? QStringLiteral("Adding") : QStringLiteral("Add");
}

QString DictationPane::addError() const
{
    return store() ? store()->addErrorText() : QString();
}

QVariantList DictationPane::words() const
{
    QVariantList out;
    if (!store())
        return out;
    for (const DictionaryTerm &term : store()->terms()) {
        // A term "cute" with the replacement "Qt" shows "Qt" and, beside it, "for cute". A term
        // without a replacement shows itself and leaves the second text empty.
        out << QVariantMap{{QStringLiteral("id"), term.id},
                           {QStringLiteral("shown"), term.replacement.value_or(term.term)},
                           {QStringLiteral("heardAs"),
                            term.replacement ? QStringLiteral("for ") + term.term : QString()}};
    }
    return out;
}

QStringList DictationPane::privacySent() const
{
    return privacySent(m_deps.web.host());
}

QStringList DictationPane::privacyCaveats() const
{
    return privacyCaveats(m_deps.web.host());
}

QStringList DictationPane::privacyFiles() const
{
    // Without the files there are no paths to name, so the list stays empty rather than holding
    // sentences with gaps.
    if (!m_deps.files)
        return {};
    const DictationFiles &files = *m_deps.files;
    const QString home = QDir::homePath();
    return privacyFiles(shownPath(files.root(), home), shownPath(files.log(), home));
}

// ---- the actions

void DictationPane::keyButtonClicked()
{
    // The empty button text blocks only a start. A recording already under way can still be
    // cancelled, even if the armed key has stopped being pickable in the meantime.
    if (!m_picker || (!m_picker->recording() && keyButton().isEmpty()))
        return;
    if (m_picker->recording()) {
        m_picker->stop();
        return;
    }
    // The callback may run long after this call, so it holds the settings through a QPointer: if
    // they are gone by then, the picked key is dropped. It doesn't capture the pane itself.
    m_picker->start([settings = QPointer<Settings>(settings())](DictationKey key) {
        if (settings)
            settings->setDictationKey(key);
    });
}

void DictationPane::checkHere()
{
    if (m_deps.navigation)
        m_deps.navigation->checkDictationHere();
}

void DictationPane::leave()
{
    // Otherwise a key pressed after leaving could still be taken as the new dictation key.
    if (m_picker)
        m_picker->stop();
    // A word being sent still lands; only the open editing closes.
    if (m_editingWords || !m_newWord.isEmpty() || !m_newSpelling.isEmpty()) {
        // m_adding is left alone on purpose: the coroutine of addWord clears it when its answer
        // arrives, and until then no second word can be sent.
        m_editingWords = false;
        m_newWord.clear();
        m_newSpelling.clear();
        emit wordsChanged();
    }
}

void DictationPane::pickLanguage(const QString &text)
{
    // Nothing is announced here: the setting's own signal, connected in the constructor, leads to
    // changed.
    if (Settings *s = settings())
        s->setDictationSpeaks(languageFrom(text));
}

void DictationPane::pickArabic(const QString &text)
{
    if (Settings *s = settings())
        s->setDictationArabicLetters(arabicFrom(text));
}

void DictationPane::pickOutput(const QString &text)
{
    if (Settings *s = settings())
        s->setDictationOutput(outputFrom(text));
}

void DictationPane::pickLetters(const QString &id, const QString &text)
{
    // The value is passed as a filled optional, which gives the rule letters of its own instead of
    // leaving it to follow the general writing.
    if (Settings *s = settings(); s && s->rules())
        s->rules()->setLetters(std::optional<Writing>(lettersFrom(text)), id);
}

void DictationPane::pickStyle(const QString &id, const QString &text)
{
    if (Settings *s = settings(); s && s->rules())
        s->rules()->setStyle(std::optional<Style>(styleFrom(text)), id);
}

void DictationPane::removeRule(const QString &id)
{
    if (Settings *s = settings(); s && s->rules())
        s->rules()->remove(id);
}

QVariantList DictationPane::appChoices() const
{
    const Settings *s = settings();
    Platform::Apps::RunningApps *running = m_deps.runningApps;
    if (!s || !s->rules() || !running)
        return {};
    // The keys of all rules go in, whatever their place, and addable leaves out running apps whose
    // id is among them.
    QSet<QString> existing;
    for (const OutputRule &rule : s->rules()->rules())
        existing.insert(rule.key);
    QVariantList out;
    for (const AppChoice &choice : addable(running->running(), Platform::Apps::ownAppId(), existing))
        out << QVariantMap{{QStringLiteral("key"), choice.key}, {QStringLiteral("name"), choice.name}};
    return out;
}

void DictationPane::addApp(const QString &key, const QString &name)
{
    Settings *s = settings();
    if (!s || !s->rules() || key.isEmpty())
        return;
    // The defaults are written into the rule as they are now, so changing the general writing or
    // output later doesn't alter this app.
    const auto [letters, style] = newRule(s->dictationWriting(), s->dictationOutput());
    s->rules()->addApp(key, name.isEmpty() ? key : name, letters, style);
}

void DictationPane::toggleEditing()
{
    // Closing the editing this way keeps the half-typed word and spelling; only leave clears them.
    m_editingWords = !m_editingWords;
    emit wordsChanged();
}

void DictationPane::setAdding(bool adding)
{
    if (m_adding == adding)
        return;
    m_adding = adding;
    emit wordsChanged();
}

void DictationPane::addWord()
{
    const QString word = trimmedOfSpaces(m_newWord);
    const QString spelling = trimmedOfSpaces(m_newSpelling);
    DictationStore *st = store();
    // One word at a time: a second call while the first is still being sent is dropped, not
    // queued.
    if (word.isEmpty() || m_adding || !st)
        return;
    // Has to come before the spawn: a coroutine that got its answer at once would clear the flag
    // first, and setting it afterwards would block adding for good.
    setAdding(true);
    // The lambda captures nothing, because captures live in the lambda object, which is gone once
    // this statement ends. Parameters are kept in the coroutine's frame and last until it
    // finishes, across each co_await.
    spawn(
        [](QPointer<DictationPane> self, QPointer<DictationStore> st, QString word, QString spelling) -> QCoro::Task<> {
            // Without a spelling the word is a term by itself; with one, the
            // service listens for the spelling and writes the word.
            bool took = false;
            if (spelling.isEmpty())
                took = co_await st->add(word);
            else
                took = co_await st->add(spelling, std::optional<QString>(word));
            // The pane may have been destroyed while the answer was awaited, so this check must
            // come before any use of its members.
            if (!self)
                co_return;
            // After a failure the typed texts stay, so the user can correct them or try again
            // without retyping.
            if (took) {
                self->m_newWord.clear();
                self->m_newSpelling.clear();
            }
            // Set directly and not through setAdding, which would send wordsChanged on its own;
            // this way one signal covers the flag and both cleared fields.
            self->m_adding = false;
            emit self->wordsChanged();
        }(this, st, word, spelling));
}

void DictationPane::removeWord(const QString &id)
{
    DictationStore *st = store();
    if (!st)
        return;
    // The view knows only the id while the store wants the whole term, so it is looked up first.
    // An id no longer in the list does nothing.
    for (const DictionaryTerm &term : st->terms()) {
        if (term.id == id) {
            spawn(st->removeTerm(term));
            // Leaving at once matters beyond speed: the removal may change the list of terms, and
            // the loop must not step on through it.
            return;
        }
    }
}

void DictationPane::showFiles()
{
    if (!m_deps.files)
        return;
    const DictationFiles &files = *m_deps.files;
    // The folder is made sure of first, since opening one that doesn't exist yet would show
    // nothing useful.
    files.ensureRoot();
    if (m_deps.urlOpener)
        m_deps.urlOpener->open(QUrl::fromLocalFile(files.root()));
}

} // namespace Velto

#include "moc_DictationPane.cpp"
