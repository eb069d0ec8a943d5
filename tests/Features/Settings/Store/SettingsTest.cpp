/*
 * Checks the settings object over a defaults store and simulated platform parts: how absent,
 * unusable and older values are read, what the setters store and when signals fire. Tests about
 * reading put their values in the store before they call make(). Since make() builds over the
 * fixture's shared store, a second call stands for a later launch. Several getters combine more
 * than one stored value, so the tests set one part and read the combined answer.
 */
#include "Features/Settings/Store/ScreenShareSettings.h"
#include "Features/Settings/Store/Settings.h"

#include "Design/ScreenCapture.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimTrayHost.h"
#include "Platform/Sim/SimWindowSharing.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::DictationLanguages;
using Platform::DefaultsValue;
using Platform::StringMap;

namespace {

/// Counts every write, so tests can tell "written" from "changed".
class CountingDefaults : public Platform::UserDefaults {
public:
    // The list holds one entry for each signal, repeats included, so this is a count and not just
    // a yes or no.
    int writes(const QString &key) const { return int(m_written.count(key)); }
    CountingDefaults()
    {
        // Counts `changed` signals, whoever caused them: a value a test sets directly is counted
        // like one written by Settings. With `this` as the context, the connection ends with the
        // object.
        connect(this, &UserDefaults::changed, this, [this](const QString &key) { m_written << key; });
    }

private:
    QStringList m_written;
};

} // namespace

class SettingsTest : public ::testing::Test {
protected:
    // Settings gets plain pointers to the two members below. They belong to the fixture, so they
    // outlive an object held in a test body.
    std::unique_ptr<Settings> make() { return std::make_unique<Settings>(&defaults, &autostart); }
    CountingDefaults defaults;
    Platform::Sim::SimAutostart autostart;
};

TEST_F(SettingsTest, AFirstLaunchGivesTheDefaultsAndWritesNothing)
{
    auto s = make();
    EXPECT_TRUE(s->noticeCalls());
    EXPECT_FALSE(s->recordWithoutAsking());
    EXPECT_TRUE(s->stopWhenCallEnds());
    EXPECT_EQ(s->silenceStopMinutes(), 5);
    EXPECT_EQ(s->keepDays(), 7);
    EXPECT_EQ(s->dictationKey(), DictationKeys::platformDefault());
    EXPECT_EQ(s->dictationWriting(), Writing::latin);
    EXPECT_FALSE(s->dictationHindi());
    EXPECT_EQ(s->dictationArabicLetters(), Letters::native);
    EXPECT_EQ(s->dictationOutput(), Settings::DictationOutput::polished);
    EXPECT_EQ(s->language(), QStringLiteral("English"));
    EXPECT_TRUE(s->spotterOn());
    EXPECT_FALSE(s->sidebarCollapsed());
    EXPECT_EQ(s->callMode(), Settings::CallMode::ask);
    // The getters above have run by now, so a default stored under this key on first reading would
    // show here.
    EXPECT_EQ(defaults.writes(QStringLiteral("dictationLanguage")), 0);
}

TEST_F(SettingsTest, UnusableStoredValuesFallBackAsEachKeyDefines)
{
    defaults.set(QStringLiteral("noticeCalls"), QStringLiteral("no"));          // not a Bool: the default
    defaults.set(QStringLiteral("recordWithoutAsking"), QStringLiteral("YES")); // Boolean reading of a string
    defaults.set(QStringLiteral("keepDays"), 3.0);                              // not an integer: the default
    defaults.set(QStringLiteral("silenceStopMinutes"), 9);
    // The text matches no output, and the result below is accurate, not the first launch's
    // polished, because fixGrammar is stored as false.
    defaults.set(QStringLiteral("dictationOutput"), QStringLiteral("polished")); // case matters
    defaults.set(QStringLiteral("fixGrammar"), false);
    // The spelling matches no key, so the platform's default is used.
    defaults.set(QStringLiteral("dictationKey"), QStringLiteral("RightOption"));
    // The key behind spotterOn() is cueOn.
    defaults.set(QStringLiteral("cueOn"), false);
    auto s = make();
    EXPECT_TRUE(s->noticeCalls());
    EXPECT_TRUE(s->recordWithoutAsking());
    EXPECT_EQ(s->keepDays(), 7);
    EXPECT_EQ(s->silenceStopMinutes(), 9);
    EXPECT_EQ(s->dictationOutput(), Settings::DictationOutput::accurate);
    EXPECT_EQ(s->dictationKey(), DictationKeys::platformDefault());
    EXPECT_FALSE(s->spotterOn());
}

TEST_F(SettingsTest, OlderLanguageKeysMigrateWithoutBeingWrittenBack)
{
    // One stored state and what must be read from it. An empty optional leaves its key unset.
    struct Row {
        std::optional<QStringList> languages;
        std::optional<StringMap> scripts;
        bool hindi;
        Writing writing;
        Speaks speaks;
        Letters letters;
    };
    // In the first row "hi" is among the languages, which turns Hindi on, and its script is latin,
    // so the speaker reads as hinglish. In the second no script is stored for "hi", so the writing
    // is native and the result hindi. The third stores only a latin script for "ar": the Arabic
    // letters change, while Hindi stays off and the rest reads as on a first launch.
    const Row rows[] = {
        {QStringList{QStringLiteral("en"), QStringLiteral("hi")},
         StringMap{{QStringLiteral("hi"), QStringLiteral("latin")}}, true, Writing::latin, Speaks::hinglish,
         Letters::native},
        {QStringList{QStringLiteral("en"), QStringLiteral("hi")}, std::nullopt, true, Writing::native, Speaks::hindi,
         Letters::native},
        {std::nullopt, StringMap{{QStringLiteral("ar"), QStringLiteral("latin")}}, false, Writing::latin,
         Speaks::english, Letters::latin},
    };
    for (const Row &row : rows) {
        // A fresh store for each row, so keys set for one can't reach the next.
        CountingDefaults d;
        if (row.languages)
            d.set(QStringLiteral("dictationLanguages"), *row.languages);
        if (row.scripts)
            d.set(QStringLiteral("dictationScripts"), *row.scripts);
        Settings s(&d, &autostart);
        EXPECT_EQ(s.dictationHindi(), row.hindi);
        EXPECT_EQ(s.dictationWriting(), row.writing);
        EXPECT_EQ(s.dictationSpeaks(), row.speaks);
        EXPECT_EQ(s.dictationArabicLetters(), row.letters);
        // Checked after the getters have run: the older keys are interpreted on reading, and the
        // newer keys must still be absent.
        EXPECT_FALSE(d.contains(QStringLiteral("dictationWriting")));
        EXPECT_FALSE(d.contains(QStringLiteral("dictationHindi")));
    }
}

TEST_F(SettingsTest, EverySetWritesButOnlyChangesNotify)
{
    auto s = make();
    QSignalSpy keepDays(s.get(), &Settings::keepDaysChanged);
    // 7 is already the value in force as the default. Setting it still stores it, which makes one
    // write, but nothing changed for a listener, so no signal comes.
    s->setKeepDays(7);
    EXPECT_EQ(defaults.writes(QStringLiteral("keepDays")), 1);
    EXPECT_EQ(keepDays.count(), 0);
    s->setKeepDays(30);
    EXPECT_EQ(keepDays.count(), 1);
    EXPECT_EQ(defaults.object(QStringLiteral("keepDays")), DefaultsValue(qint64(30)));

    // The stored names and values differ from the setters' own: cueOn, dictationSounds, "Instant"
    // with a capital, and leftCommand for the left Super key. They are the stored format, so
    // renaming one would leave values already saved unread.
    s->setSpotterOn(false);
    EXPECT_EQ(defaults.object(QStringLiteral("cueOn")), DefaultsValue(false));
    s->setSounds(false);
    EXPECT_EQ(defaults.object(QStringLiteral("dictationSounds")), DefaultsValue(false));
    s->setDictationOutput(Settings::DictationOutput::instant);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dictationOutput")), QStringLiteral("Instant"));
    s->setDictationKey(DictationKey::leftSuper);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dictationKey")), QStringLiteral("leftCommand"));
}

TEST_F(SettingsTest, ScreenShareSwitchesApplyOnEverySet)
{
    Platform::Sim::SimWindowSharing layer;
    Design::ScreenShareVisibility sharing(layer);
    auto s = make();
    // Links the two objects, so it is declared after both and destroyed before them.
    ScreenShareSettings following(*s, sharing);
    // Taken after the link is made, so listings made while setting up are not mistaken for the
    // effect of the setter.
    const int atStart = layer.listings;
    s->setHideMeetingPanels(true); // unchanged, still applied
    EXPECT_GT(layer.listings, atStart);
    s->setHideCircle(false);
    EXPECT_FALSE(sharing.circleHidden());
}

TEST_F(SettingsTest, CallModeAndSpeaksGoThroughTheirSettings)
{
    auto s = make();
    // The mode is read from two switches: noticeCalls off gives off; noticeCalls on gives
    // autoRecord or ask, depending on recordWithoutAsking. Turning calls off leaves the second
    // switch alone, which is how automatic comes back.
    s->setCallMode(Settings::CallMode::autoRecord);
    EXPECT_TRUE(s->recordWithoutAsking());
    s->setNoticeCalls(false);
    EXPECT_EQ(s->callMode(), Settings::CallMode::off);
    s->setNoticeCalls(true);
    EXPECT_EQ(s->callMode(), Settings::CallMode::autoRecord) << "turning calls back on returns to automatic";
    s->setCallMode(Settings::CallMode::off);
    // Choosing ask clears recordWithoutAsking, even though the mode in between was off.
    s->setCallMode(Settings::CallMode::ask);
    EXPECT_FALSE(s->recordWithoutAsking());

    QSignalSpy language(s.get(), &Settings::languageChanged);
    // One choice sets two values: Hindi on and native writing.
    s->setDictationSpeaks(Speaks::hindi);
    EXPECT_EQ(s->dictationWriting(), Writing::native);
    EXPECT_TRUE(s->dictationHindi());
    EXPECT_TRUE(defaults.contains(QStringLiteral("dictationWriting")));
    s->setDictationSpeaks(Speaks::english);
    EXPECT_EQ(s->dictationWriting(), Writing::native) << "English keeps the letters chosen before";
    // Only Hindi is turned on here. The result is hindi, not hinglish, because the native letters
    // outlasted the switch to English.
    s->setDictationHindi(true);
    EXPECT_EQ(s->dictationSpeaks(), Speaks::hindi);
    // English leads every automatic choice, so the older single name stays.
    EXPECT_EQ(s->language(), QStringLiteral("English"));
    EXPECT_EQ(language.count(), 0);
}

// Keeping running when closed needs a tray: without one the window's close
// quits whatever the setting says, and the row says why.
TEST_F(SettingsTest, KeepingRunningFollowsTheTrayHost)
{
    const auto made = make();
    Settings &settings = *made;
    EXPECT_TRUE(settings.trayShown()) << "no host given: a tray counts as shown";
    EXPECT_TRUE(settings.keepsRunningWhenClosed());
    Platform::Sim::SimTrayHost tray(false);
    QSignalSpy changed(&settings, &Settings::trayShownChanged);
    // Handing over a host without a tray is itself a change, from counted as shown to not shown,
    // so the signal comes at once.
    settings.setTrayHost(&tray);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(settings.trayShown());
    // Closing keeps the app running only if the user's choice and the tray both allow it. Here the
    // choice is on and the tray missing; at the end the tray is there and the choice off. Both
    // give false.
    EXPECT_FALSE(settings.keepsRunningWhenClosed());
    EXPECT_TRUE(settings.keepRunning()) << "the user's choice is kept for a desktop with a tray";
    EXPECT_EQ(settings.keepRunningNote(),
              QStringLiteral("This desktop shows no tray icons, so closing the window quits Velto."));
    tray.set(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(settings.keepsRunningWhenClosed());
    EXPECT_EQ(settings.keepRunningNote(), QString());
    settings.setKeepRunning(false);
    EXPECT_FALSE(settings.keepsRunningWhenClosed());
}

TEST_F(SettingsTest, AAutostartRefusalIsKeptUntilTheNextSuccess)
{
    auto s = make();
    autostart.refusal = QStringLiteral("The folder can't be created.");
    s->setLaunchAtLogin(true);
    // The platform's reason is put after a fixed opening, so the user sees both.
    EXPECT_EQ(s->launchAtLoginError(), QStringLiteral("Linux didn't allow that: The folder can't be created."));
    autostart.refusal.reset();
    // The same value as before, yet the setter must try again; skipping it as unchanged would
    // leave the old error standing.
    s->setLaunchAtLogin(true);
    EXPECT_FALSE(s->launchAtLoginError());
    EXPECT_TRUE(autostart.enabled());
}

TEST_F(SettingsTest, TheDefaultDictationKeyFollowsTheLayoutUntilTheUserChoosesOne)
{
    auto s = make();
    QSignalSpy changes(s.get(), &Settings::dictationKeyChanged);
    s->setDefaultDictationKey(DictationKey::rightControl); // right Alt became AltGr
    EXPECT_EQ(s->dictationKey(), DictationKey::rightControl);
    EXPECT_EQ(changes.count(), 1);
    // The key in force changed and was announced, but storing it would make it look like the
    // user's choice at the next launch.
    EXPECT_EQ(defaults.writes(QStringLiteral("dictationKey")), 0) << "a default is not a choice";
    s->setDefaultDictationKey(DictationKey::rightAlt);
    EXPECT_EQ(s->dictationKey(), DictationKey::rightAlt);

    // The value equals the current default, so only the act of setting it tells a choice from a
    // default. From here on a new default must not move the key.
    s->setDictationKey(DictationKey::rightAlt); // chosen, even if it is the default
    s->setDefaultDictationKey(DictationKey::rightControl);
    EXPECT_EQ(s->dictationKey(), DictationKey::rightAlt);
    // A later launch keeps the choice too.
    auto later = make();
    // This object shares nothing with `s` but the store and the autostart, so the choice has to
    // come from what was stored.
    later->setDefaultDictationKey(DictationKey::rightControl);
    EXPECT_EQ(later->dictationKey(), DictationKey::rightAlt);
}

// "fn" names a key no Linux keyboard delivers: a stored one counts as no
// choice, so the layout's default arms, and the file keeps what it holds.
TEST_F(SettingsTest, AStoredFnKeyReadsAsNoChoice)
{
    defaults.set(QStringLiteral("dictationKey"), QStringLiteral("fn"));
    auto s = make();
    EXPECT_EQ(s->dictationKey(), DictationKeys::platformDefault());
    // The stored "fn" must not block a new default the way a real choice does, and following that
    // default must not overwrite it.
    s->setDefaultDictationKey(DictationKey::rightControl);
    EXPECT_EQ(s->dictationKey(), DictationKey::rightControl);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dictationKey")), QStringLiteral("fn"));
}
