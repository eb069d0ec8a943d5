// The Dictation pane over doubles: its texts and conversions as tables, the
// key picker it drives, the per-app rules and the "Add app" list, the words
// panel against a scripted dictionary, and "Show the files".

#include "Backend/APIError.h"
#include "Features/Dictation/Records/DictationStore.h"
#include "Features/Dictation/SettingsPane/DictationPane.h"
#include "Features/Settings/Store/Settings.h"
#include "Models/Dictation/OutputRuleStore.h"
#include "Platform/Apps/AppAliases.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/SimAppIcons.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimRunningApps.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

using namespace Velto;
using Testing::waitUntil;
using Speaks = DictationLanguages::Speaks;
using Letters = DictationLanguages::Letters;
using Writing = DictationLanguages::Writing;
using Style = OutputRule::Style;
using Output = Settings::DictationOutput;
using Platform::Apps::RunningApp;

// ---- the texts, decided from values alone

TEST(DictationPaneTexts, KeyNoteIsTheHintOrInstructionWhileListeningAndTheDraftNoteWhileIdle)
{
    const QString draft = QStringLiteral("The draft engine is not installed");
    const std::tuple<bool, QString, std::optional<QString>, std::optional<QString>> cases[] = {
        {true, KeyPicker::typingHint, draft, KeyPicker::typingHint}, {true, {}, draft, DictationPane::instruction},
        {true, {}, std::nullopt, DictationPane::instruction},        {false, {}, draft, draft},
        {false, KeyPicker::oneKeyHint, std::nullopt, std::nullopt},
    };
    for (const auto &[recording, hint, note, expected] : cases)
        EXPECT_EQ(DictationPane::keyNote(recording, hint, note), expected) << recording << hint.toStdString();
}

TEST(DictationPaneTexts, ChoiceRowsConvertBothWaysAndUnknownLabelsFallBack)
{
    const std::tuple<Output, const char *, const char *> outputs[] = {
        {Output::instant, "Instant", "On this computer, English only"},
        {Output::accurate, "Accurate", "As you said it"},
        {Output::polished, "Polished", "Cleaned up"},
    };
    for (const auto &[output, label, note] : outputs) {
        EXPECT_EQ(DictationPane::outputText(output), QLatin1String(label));
        EXPECT_EQ(DictationPane::outputFrom(QLatin1String(label)), output);
        EXPECT_EQ(DictationPane::outputNote(output), QLatin1String(note));
    }
    EXPECT_EQ(DictationPane::outputFrom(QStringLiteral("instant")), Output::polished) << "labels compare exactly";

    const std::tuple<Speaks, const char *, std::optional<QString>> languages[] = {
        {Speaks::english, "English", std::nullopt},
        {Speaks::hinglish, "Hinglish", QStringLiteral("kya kar rahe ho")},
        {Speaks::hindi, "Hindi", QStringLiteral("क्या कर रहे हो")},
    };
    for (const auto &[speaks, label, note] : languages) {
        EXPECT_EQ(DictationPane::languageText(speaks), QLatin1String(label));
        EXPECT_EQ(DictationPane::languageFrom(QLatin1String(label)), speaks);
        EXPECT_EQ(DictationPane::languageNote(speaks), note);
    }
    EXPECT_EQ(DictationPane::languageFrom(QStringLiteral("hindi")), Speaks::english);

    EXPECT_EQ(DictationPane::arabicText(Letters::native), QStringLiteral("Own letters"));
    EXPECT_EQ(DictationPane::arabicText(Letters::latin), QStringLiteral("English letters"));
    EXPECT_EQ(DictationPane::arabicFrom(QStringLiteral("English letters")), Letters::latin);
    EXPECT_EQ(DictationPane::arabicFrom(QStringLiteral("Own letters")), Letters::native);
    EXPECT_EQ(DictationPane::arabicFrom(QStringLiteral("Latin")), Letters::native);
}

TEST(DictationPaneTexts, WordsNoteCountsOnlyAfterTheFirstLoad)
{
    const std::tuple<bool, int, const char *> cases[] = {
        {false, 3, "Names it gets wrong"}, {true, 0, "Names it gets wrong"}, {true, 1, "1 word"}, {true, 2, "2 words"},
        {true, 200, "200 words"},
    };
    for (const auto &[loaded, count, note] : cases)
        EXPECT_EQ(DictationPane::wordsNote(loaded, count), QLatin1String(note)) << loaded << count;
}

TEST(DictationPaneTexts, ARuleShowsItsOwnLettersAndStyleElseTheDefaults)
{
    const std::tuple<std::optional<Writing>, Writing, const char *> letters[] = {
        {Writing::native, Writing::latin, "Hindi"},
        {Writing::latin, Writing::native, "English"},
        {std::nullopt, Writing::native, "Hindi"},
        {std::nullopt, Writing::latin, "English"},
    };
    for (const auto &[own, writing, shown] : letters)
        EXPECT_EQ(DictationPane::lettersText(own, writing), QLatin1String(shown));
    const std::tuple<std::optional<Style>, bool, const char *> styles[] = {
        {Style::polished, false, "Polished"},
        {Style::asSaid, true, "As said"},
        {std::nullopt, true, "Polished"},
        {std::nullopt, false, "As said"},
    };
    for (const auto &[own, polished, shown] : styles)
        EXPECT_EQ(DictationPane::styleText(own, polished), QLatin1String(shown));
    EXPECT_EQ(DictationPane::lettersFrom(QStringLiteral("Hindi")), Writing::native);
    EXPECT_EQ(DictationPane::lettersFrom(QStringLiteral("hindi")), Writing::latin);
    EXPECT_EQ(DictationPane::styleFrom(QStringLiteral("Polished")), Style::polished);
    EXPECT_EQ(DictationPane::styleFrom(QStringLiteral("Cleaned")), Style::asSaid);

    const std::tuple<Writing, Output, Style> fresh[] = {
        {Writing::native, Output::polished, Style::polished},
        {Writing::latin, Output::accurate, Style::asSaid},
        {Writing::latin, Output::instant, Style::asSaid},
    };
    for (const auto &[writing, output, style] : fresh)
        EXPECT_EQ(DictationPane::newRule(writing, output), std::make_pair(writing, style));
}

TEST(DictationPaneTexts, AddAppOffersOrdinaryAppsWithoutARuleSortedByNameStably)
{
    const auto app = [](const char *key, std::optional<QString> name, bool regular = true) {
        return RunningApp{QString::fromLatin1(key), std::move(name), regular};
    };
    const QList<RunningApp> running{
        app("org.zed.Zed", QStringLiteral("zed")),
        app("app.velto.Velto", QStringLiteral("Velto")),
        app("org.gnome.Terminal", QStringLiteral("Terminal")),
        app("tray.helper", QStringLiteral("Agent"), false),
        app("org.mozilla.firefox", QStringLiteral("Firefox")),
        app("com.example.beta", std::nullopt),
        app("org.b.Editor", QStringLiteral("editor")),
        app("org.a.Editor", QStringLiteral("Editor")),
        app("org.gnome.Calculator", QStringLiteral("Älpha")),
        RunningApp{std::nullopt, QStringLiteral("Nameless"), true},
    };
    using C = DictationPane::AppChoice;
    const QList<C> offered = DictationPane::addable(running, QStringLiteral("app.velto.Velto"),
                                                    {QStringLiteral("org.mozilla.firefox")}, QLocale(QLocale::English));
    EXPECT_EQ(offered, (QList<C>{{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Älpha")},
                                 {QStringLiteral("com.example.beta"), QStringLiteral("com.example.beta")},
                                 {QStringLiteral("org.b.Editor"), QStringLiteral("editor")},
                                 {QStringLiteral("org.a.Editor"), QStringLiteral("Editor")},
                                 {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")},
                                 {QStringLiteral("org.zed.Zed"), QStringLiteral("zed")}}));
    EXPECT_TRUE(
        DictationPane::addable({app("app.velto.Velto", QStringLiteral("Velto"))}, QStringLiteral("app.velto.Velto"), {})
            .isEmpty());
}

TEST(DictationPaneTexts, ThePrivacyNoteNamesThisSystemsPathsAndTheWebHost)
{
    EXPECT_EQ(DictationPane::shownPath(QStringLiteral("/home/ada/.local/share/Velto/Dictation"),
                                       QStringLiteral("/home/ada")),
              QStringLiteral("~/.local/share/Velto/Dictation"));
    EXPECT_EQ(DictationPane::shownPath(QStringLiteral("/home/adam/x"), QStringLiteral("/home/ada")),
              QStringLiteral("/home/adam/x"));
    const QStringList files = DictationPane::privacyFiles(QStringLiteral("~/.local/share/Velto/Dictation"),
                                                          QStringLiteral("~/.local/state/Velto/logs/dictation.log"));
    EXPECT_EQ(files.value(0),
              QStringLiteral("~/.local/share/Velto/Dictation holds your history, the trace, your dictionary, "
                             "what this computer learned and any circled pictures. Your words and "
                             "pictures are erased after 7 days."));
    EXPECT_EQ(files.value(1),
              QStringLiteral("The log is ~/.local/state/Velto/logs/dictation.log. It records timings and "
                             "verdicts, never what you said."));
    EXPECT_TRUE(DictationPane::privacySent(QStringLiteral("app.velto.test"))
                    .value(3)
                    .startsWith(QStringLiteral("When \"learn from my edits\" is on at app.velto.test, a word")));
    EXPECT_TRUE(DictationPane::privacyCaveats(QStringLiteral("app.velto.test"))
                    .value(1)
                    .startsWith(QStringLiteral("Turning off \"keep what I said\" on app.velto.test stops")));
    EXPECT_EQ(DictationPane::privacySent({}).size(), 5);
    EXPECT_EQ(DictationPane::privacyNever().size(), 4);
}

namespace {

/// The service's dictionary: answers adds (held until released while
/// `hold` is set, or failing with `failAdd`) and removes (failing while
/// `failRemove` is set, so the term stays), and lists what it keeps.
struct Dictionary {
    QList<DictionaryTerm> terms;
    QList<std::pair<QString, std::optional<QString>>> adds;
    std::optional<APIError> failAdd;
    bool failRemove = false;
    bool hold = false;
    QTimer release;
    int next = 1;

    Dictionary() { release.setSingleShot(true); }

    QCoro::Task<DictionaryTerm> add(QString term, std::optional<QString> replacement)
    {
        adds.append({term, replacement});
        if (hold)
            co_await qCoro(&release, &QTimer::timeout);
        if (failAdd)
            throw *failAdd;
        DictionaryTerm t{QString::number(next++), term, replacement, std::nullopt};
        terms << t;
        co_return t;
    }
    QCoro::Task<> remove(QString id)
    {
        // The answer comes on a later turn of the event loop, as a reply does.
        QTimer reply;
        reply.setSingleShot(true);
        reply.start(0);
        co_await qCoro(&reply, &QTimer::timeout);
        if (failRemove)
            throw APIError::server(500, std::nullopt);
        terms.removeIf([&](const DictionaryTerm &t) { return t.id == id; });
        co_return;
    }
    DictationStore::Operations operations()
    {
        DictationStore::Operations ops;
        ops.stats = [](QString, CancelToken) -> QCoro::Task<DictationStats> { co_return DictationStats{}; };
        ops.sessions = [](qint64, std::optional<qint64>, CancelToken) -> QCoro::Task<DictationSessions> {
            co_return DictationSessions{};
        };
        ops.dictionary = [this](CancelToken) -> QCoro::Task<DictionaryList> { co_return DictionaryList{terms}; };
        ops.addTerm = [this](QString t, std::optional<QString> r) { return add(std::move(t), std::move(r)); };
        ops.removeTerm = [this](QString id) { return remove(std::move(id)); };
        return ops;
    }
};

class DictationPaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DictationPane::Deps deps;
        deps.settings = &settings;
        deps.store = &store;
        deps.keyPickers = &pickers;
        deps.runningApps = &running;
        deps.appIcons = &icons;
        deps.urlOpener = &opener;
        deps.web = QUrl(QStringLiteral("https://app.velto.test"));
        deps.files = DictationFiles(Platform::Paths::under(dir.path()));
        deps.armedKey = [this] { return armed ? *armed : armedKeyOf(nullptr, settings.dictationKey()); };
        deps.draftNote = [this] { return draft; };
        pane = std::make_unique<DictationPane>(std::move(deps));
    }
    void TearDown() override
    {
        pane.reset();
        EXPECT_EQ(pickers.active(), 0) << "a pane that goes away leaves no picker listening";
    }

    static Platform::Keys::RawKeyEvent press(Platform::Keys::Key code)
    {
        using namespace Platform::Keys;
        return {EventType::ModifierChanged, code, modifiersOf(code)};
    }
    QVariantMap rule(int i) const { return pane->rules().value(i).toMap(); }
    QStringList wordIds() const
    {
        QStringList out;
        for (const QVariant &w : pane->words())
            out << w.toMap().value(QStringLiteral("id")).toString();
        return out;
    }

    QTemporaryDir dir;
    Platform::UserDefaults defaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings{&defaults, &autostart};
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers{monitor};
    Platform::Sim::SimRunningApps running;
    Platform::Sim::SimAppIcons icons;
    Platform::Sim::RecordingUrlOpener opener;
    Dictionary dictionary;
    DictationStore store{std::nullopt, dictionary.operations()};
    std::optional<QString> draft;
    std::optional<ArmedKey> armed; ///< none: the chosen key, held
    std::unique_ptr<DictationPane> pane;
};

} // namespace

TEST_F(DictationPaneFixture, TheKeyRowNamesTheKeyThatIsBoundAndSaysWhatToDoWhenNoneIs)
{
    settings.setDictationKey(DictationKey::rightAlt);
    ArmedKey chord;
    chord.kind = ArmedKey::Kind::x11;
    chord.key = DictationKey::altSpace;
    chord.label = QStringLiteral("Alt+Space");
    ArmedKey desktops;
    desktops.kind = ArmedKey::Kind::portal;
    desktops.label = QStringLiteral("Ctrl+Alt+D");
    ArmedKey none;
    none.missing = QStringLiteral("Give Velto's dictation a key in the desktop's settings.");
    struct Case {
        const char *name;
        std::optional<ArmedKey> armed;
        const char *key;
        const char *legend;
        const char *title;
        const char *button; ///< "Change" only where the picked key is the one that dictates
    };
    const Case cases[] = {
        {"hold", std::nullopt, "rightOption", "Right Alt", "Hold to talk", "Change"},
        {"chord in its place", chord, "optionSpace", "Alt+Space", "Hold to talk", "Change"},
        {"the desktop's trigger", desktops, "", "Ctrl+Alt+D", "Hold to talk", ""},
        {"none", none, "", "No key", "No dictation key in this session", "Change"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        armed = c.armed;
        EXPECT_EQ(pane->keyName(), QLatin1String(c.key));
        EXPECT_EQ(pane->property("keyLegend").toString(), QLatin1String(c.legend));
        EXPECT_EQ(pane->keyTitle(), QLatin1String(c.title));
        EXPECT_EQ(pane->keyButton(), QLatin1String(c.button));
    }
    EXPECT_EQ(pane->keyNote(), none.missing) << "with no key, the row says what to do";
}

TEST_F(DictationPaneFixture, TheDesktopsShortcutIsNamedAsTheDesktopHoldsItAndOfferedWhereNoKeyIs)
{
    ArmedKey shortcut;
    shortcut.kind = ArmedKey::Kind::desktopShortcut;
    shortcut.mode = ArmedKey::Mode::toggle;
    shortcut.label = QStringLiteral("Super+Alt+D");
    armed = shortcut;
    emit pane->changed();
    EXPECT_EQ(pane->keyName(), QString()) << "no glyph of a key Velto holds";
    EXPECT_EQ(pane->property("keyLegend").toString(), QStringLiteral("Super+Alt+D"));
    EXPECT_EQ(pane->keyTitle(), QStringLiteral("Press to talk"));
    EXPECT_EQ(pane->keyNote(), QStringLiteral("Press Super+Alt+D to start talking, and again to finish. GNOME holds "
                                              "this shortcut: change it in Settings, Keyboard."));
    EXPECT_EQ(pane->keyButton(), QString()) << "GNOME holds the key: none picked here would dictate";
    pane->keyButtonClicked();
    EXPECT_FALSE(pane->recording());

    ArmedKey offered;
    offered.canSetUp = true;
    offered.missing = QStringLiteral("unused here");
    armed = offered;
    emit pane->changed();
    EXPECT_EQ(pane->property("keyLegend").toString(), QStringLiteral("No key"));
    EXPECT_EQ(pane->keyTitle(), QStringLiteral("No dictation key yet"));
    EXPECT_EQ(pane->keyNote(), QStringLiteral("This desktop doesn't let apps watch keys: set up a keyboard shortcut "
                                              "on the Dictation page."));
}

TEST_F(DictationPaneFixture, ChangeThenShiftHintsThenRightAltIsStoredAndThePickerStops)
{
    settings.setDictationKey(DictationKey::leftSuper);
    draft = QStringLiteral("The draft engine is not installed");
    emit pane->changed(); // as the app passes on the controller's change
    EXPECT_EQ(pane->keyNote(), *draft);
    EXPECT_EQ(pane->keyButton(), QStringLiteral("Change"));

    pane->keyButtonClicked();
    EXPECT_TRUE(pane->recording());
    EXPECT_EQ(pane->keyTitle(), QStringLiteral("Press the key to hold"));
    EXPECT_EQ(pane->keyButton(), QStringLiteral("Cancel"));
    EXPECT_EQ(pane->keyNote(), DictationPane::instruction);

    monitor.send(press(Platform::Keys::Key::rightShift));
    EXPECT_TRUE(pane->recording());
    EXPECT_EQ(pane->keyNote(), KeyPicker::typingHint);

    monitor.send(press(Platform::Keys::Key::rightAlt));
    EXPECT_EQ(settings.dictationKey(), DictationKey::rightAlt);
    EXPECT_EQ(pane->keyName(), QStringLiteral("rightOption"));
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(pane->keyTitle(), QStringLiteral("Hold to talk"));
    EXPECT_EQ(pane->keyNote(), *draft);
}

TEST_F(DictationPaneFixture, EscapeAndCancelKeepTheKeyAndLeavingStopsThePicker)
{
    settings.setDictationKey(DictationKey::leftAlt);
    pane->keyButtonClicked();
    monitor.send({Platform::Keys::EventType::KeyDown, Platform::Keys::Key::escape, {}});
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(settings.dictationKey(), DictationKey::leftAlt);

    pane->keyButtonClicked();
    pane->keyButtonClicked(); // "Cancel"
    EXPECT_FALSE(pane->recording());
    EXPECT_EQ(pickers.active(), 0);

    pane->keyButtonClicked();
    EXPECT_EQ(pickers.active(), 1);
    pane->leave();
    EXPECT_EQ(pickers.active(), 0);
    EXPECT_EQ(monitor.installed(), 0);
    monitor.send(press(Platform::Keys::Key::rightAlt));
    EXPECT_EQ(settings.dictationKey(), DictationKey::leftAlt);
}

TEST_F(DictationPaneFixture, ChoicesWriteTheirSettingsAtOnce)
{
    pane->pickLanguage(QStringLiteral("Hinglish"));
    EXPECT_EQ(settings.dictationSpeaks(), Speaks::hinglish);
    EXPECT_EQ(pane->languageNote(), QStringLiteral("kya kar rahe ho"));
    pane->pickLanguage(QStringLiteral("Hindi"));
    EXPECT_EQ(settings.dictationWriting(), Writing::native);
    EXPECT_EQ(pane->languageNote(), QStringLiteral("क्या कर रहे हो"));
    pane->pickLanguage(QStringLiteral("English"));
    EXPECT_TRUE(pane->languageNote().isEmpty());
    EXPECT_EQ(settings.dictationWriting(), Writing::native) << "English keeps how Hindi would be written";

    pane->pickArabic(QStringLiteral("English letters"));
    EXPECT_EQ(settings.dictationArabicLetters(), Letters::latin);
    pane->pickOutput(QStringLiteral("Accurate"));
    EXPECT_EQ(settings.dictationOutput(), Output::accurate);
    EXPECT_EQ(pane->outputNote(), QStringLiteral("As you said it"));
}

TEST_F(DictationPaneFixture, ANewRuleTakesTheCurrentChoicesAndItsEditsAreSavedAtOnce)
{
    running.apps = {RunningApp{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), true},
                    RunningApp{Platform::Apps::ownAppId(), QStringLiteral("Velto"), true}};
    icons.icons.insert(QStringLiteral("org.gnome.TextEditor"), QImage(64, 64, QImage::Format_ARGB32));
    EXPECT_EQ(pane->addRowTitle(), QStringLiteral("Write one app differently"));
    const QVariantList offered = pane->appChoices();
    ASSERT_EQ(offered.size(), 1) << "this app is never offered";

    settings.setDictationSpeaks(Speaks::hindi);
    settings.setDictationOutput(Output::polished);
    const QVariantMap choice = offered.first().toMap();
    pane->addApp(choice.value(QStringLiteral("key")).toString(), choice.value(QStringLiteral("name")).toString());
    EXPECT_EQ(pane->addRowTitle(), QStringLiteral("Add another"));
    EXPECT_TRUE(pane->appChoices().isEmpty()) << "an app with a rule is not offered again";
    EXPECT_EQ(rule(0).value(QStringLiteral("id")).toString(), QStringLiteral("app:org.gnome.TextEditor"));
    EXPECT_TRUE(rule(0).value(QStringLiteral("icon")).toString().startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_EQ(rule(0).value(QStringLiteral("tip")).toString(),
              QStringLiteral("Write Text Editor like everything else"));

    // Stored explicitly: later changes of the defaults leave it as it was.
    settings.setDictationSpeaks(Speaks::hinglish);
    settings.setDictationOutput(Output::accurate);
    EXPECT_EQ(rule(0).value(QStringLiteral("letters")).toString(), QStringLiteral("Hindi"));
    EXPECT_EQ(rule(0).value(QStringLiteral("style")).toString(), QStringLiteral("Polished"));

    const auto saved = [this] {
        return OutputRule::decode(defaults.dataValue(QStringLiteral("dictationRules")).value_or(QByteArray()))
            .value_or(QList<OutputRule>{});
    };
    pane->pickLetters(QStringLiteral("app:org.gnome.TextEditor"), QStringLiteral("English"));
    pane->pickStyle(QStringLiteral("app:org.gnome.TextEditor"), QStringLiteral("As said"));
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved().first().letters, Writing::latin);
    EXPECT_EQ(saved().first().style, Style::asSaid);
    pane->removeRule(QStringLiteral("app:org.gnome.TextEditor"));
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(pane->addRowTitle(), QStringLiteral("Write one app differently"));
}

TEST_F(DictationPaneFixture, ARuleWithoutLettersOrStyleFollowsTheDefaultsAndASiteShowsTheGlobe)
{
    settings.rules()->setRules({OutputRule{QStringLiteral("site"), QStringLiteral("github.com"),
                                           QStringLiteral("github.com"), std::nullopt, std::nullopt}});
    settings.setDictationOutput(Output::polished);
    EXPECT_EQ(rule(0).value(QStringLiteral("style")).toString(), QStringLiteral("Polished"));
    EXPECT_TRUE(rule(0).value(QStringLiteral("icon")).toString().isEmpty());
    settings.setDictationOutput(Output::accurate);
    settings.setDictationSpeaks(Speaks::hindi);
    EXPECT_EQ(rule(0).value(QStringLiteral("style")).toString(), QStringLiteral("As said"));
    EXPECT_EQ(rule(0).value(QStringLiteral("letters")).toString(), QStringLiteral("Hindi"));
}

TEST_F(DictationPaneFixture, AWordGoesAloneOrWithItsSpellingAsTheTermAndAddingHoldsTheButton)
{
    pane->toggleEditing();
    EXPECT_EQ(pane->wordsButton(), QStringLiteral("Done"));
    pane->setNewWord(QStringLiteral(" \t "));
    EXPECT_FALSE(pane->canAdd());
    pane->addWord();
    EXPECT_TRUE(dictionary.adds.isEmpty()) << "a word of spaces is no word";

    dictionary.hold = true;
    pane->setNewWord(QStringLiteral(" Kubernetes "));
    pane->setNewSpelling(QStringLiteral("\t"));
    pane->addWord();
    EXPECT_TRUE(pane->adding());
    EXPECT_EQ(pane->addButton(), QStringLiteral("Adding"));
    EXPECT_FALSE(pane->canAdd());
    pane->addWord();
    dictionary.release.start(0);
    ASSERT_TRUE(waitUntil([&] { return !pane->adding(); }));
    EXPECT_EQ(dictionary.adds,
              (QList<std::pair<QString, std::optional<QString>>>{{QStringLiteral("Kubernetes"), std::nullopt}}))
        << "one add while one runs; a spelling of blanks counts as none";
    EXPECT_TRUE(pane->newWord().isEmpty());

    dictionary.hold = false;
    pane->setNewWord(QStringLiteral("Siobhan"));
    pane->setNewSpelling(QStringLiteral("shiv on"));
    pane->addWord();
    ASSERT_TRUE(waitUntil([&] { return pane->words().size() == 2; }));
    EXPECT_EQ(dictionary.adds.last(),
              std::make_pair(QStringLiteral("shiv on"), std::optional<QString>(QStringLiteral("Siobhan"))));
    const QVariantMap chip = pane->words().last().toMap();
    EXPECT_EQ(chip.value(QStringLiteral("shown")).toString(), QStringLiteral("Siobhan"));
    EXPECT_EQ(chip.value(QStringLiteral("heardAs")).toString(), QStringLiteral("for shiv on"));
    EXPECT_EQ(pane->wordsNote(), QStringLiteral("2 words"));
}

TEST_F(DictationPaneFixture, ARefusedWordKeepsTheTextAndShowsTheStoresSentence)
{
    const std::pair<int, QString> refusals[] = {{400, DictationStore::listFull}, {409, DictationStore::alreadyKnown}};
    pane->toggleEditing();
    for (const auto &[status, sentence] : refusals) {
        dictionary.failAdd = APIError::server(status, std::nullopt);
        pane->setNewWord(QStringLiteral("Velto"));
        pane->addWord();
        ASSERT_TRUE(waitUntil([&] { return !pane->adding(); }));
        EXPECT_EQ(pane->addError(), sentence) << status;
        EXPECT_EQ(pane->newWord(), QStringLiteral("Velto"));
        EXPECT_TRUE(pane->canAdd());
    }
    dictionary.failAdd.reset();
    pane->addWord();
    ASSERT_TRUE(waitUntil([&] { return !pane->adding(); }));
    EXPECT_TRUE(pane->addError().isEmpty()) << "a later add clears the line";
}

// The app keeps one pane for every showing: leaving it closes the words'
// editing and drops what was typed, but a word already sent still lands.
TEST_F(DictationPaneFixture, LeavingClosesTheWordsEditingAndAWordBeingSentStillLands)
{
    pane->toggleEditing();
    dictionary.hold = true;
    pane->setNewWord(QStringLiteral("Kubernetes"));
    pane->addWord();
    pane->setNewSpelling(QStringLiteral("half typed"));
    pane->leave();
    EXPECT_FALSE(pane->editingWords());
    EXPECT_EQ(pane->wordsButton(), QStringLiteral("Edit"));
    EXPECT_TRUE(pane->newSpelling().isEmpty());
    dictionary.release.start(0);
    ASSERT_TRUE(waitUntil([&] { return !pane->adding(); }));
    EXPECT_EQ(pane->words().size(), 1);
    EXPECT_FALSE(pane->editingWords());
}

TEST_F(DictationPaneFixture, ARemovedChipGoesAtOnceAndReturnsWhenTheDeleteFails)
{
    dictionary.terms = {DictionaryTerm{QStringLiteral("a"), QStringLiteral("Ada"), std::nullopt, std::nullopt},
                        DictionaryTerm{QStringLiteral("b"), QStringLiteral("Grace"), std::nullopt, std::nullopt}};
    Testing::runTask(store.refresh());
    EXPECT_EQ(wordIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    dictionary.failRemove = true;
    pane->removeWord(QStringLiteral("a"));
    EXPECT_EQ(wordIds(), QStringList{QStringLiteral("b")});
    ASSERT_TRUE(waitUntil([&] { return wordIds().size() == 2; })) << "the reload brings it back";

    dictionary.failRemove = false;
    pane->removeWord(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && wordIds() == QStringList{QStringLiteral("a")}; }));
    EXPECT_EQ(pane->wordsNote(), QStringLiteral("1 word"));
}

TEST_F(DictationPaneFixture, ShowTheFilesCreatesTheMissingFoldersThenOpensTheDictationFolder)
{
    const DictationFiles files(Platform::Paths::under(dir.path()));
    ASSERT_FALSE(QFileInfo::exists(files.root()));
    pane->showFiles();
    EXPECT_TRUE(QFileInfo(files.root()).isDir());
    EXPECT_TRUE(QFileInfo(QFileInfo(files.log()).path()).isDir());
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(files.root())});
    EXPECT_TRUE(pane->privacyFiles().value(1).contains(files.log()));
}
