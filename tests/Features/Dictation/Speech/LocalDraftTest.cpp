/*
 * Checks the front that sends dictation drafts to one of two on-device engines, from picking a
 * locale to handing back timed words. The pure steps, locale choice, tidying and the environment
 * switch, are called directly, while drafts are built on a SpeechRig whose scripted recognizer,
 * fake clock and log they share. A full draft is prepared, started on a Feed's stream, fed, ended
 * and then finished. Work that has to be observed midway is launched in the background, because
 * the fake clock moves only when the test moves it.
 */
#include "Features/Dictation/Speech/LocalDraft.h"

#include "Features/Dictation/Speech/LegacyDraftEngine.h"
#include "Features/Dictation/Speech/LocalDraftEngine.h"
#include "Platform/Sim/SimServices.h"
#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;

TEST(LocalDraftWanted, FollowsTheLocaleTableAndTheSystemLocale)
{
    struct Case {
        const char *language;
        const char *system;
        const char *expected;
    };
    // A system locale of the same language supplies the region, even over one that was named:
    // "pt-BR" on pt_PT gives pt_PT. Otherwise the language's default applies, so "no" on en_US
    // gives nb_NO. An unknown language is treated as English, hence en_GB or en_US for Klingon.
    // Hinglish stays en_IN even on an English system.
    const Case cases[] = {
        {"Hinglish", "de_DE", "en_IN"}, {"hi-latn", "en_GB", "en_IN"},  {"Klingon", "en_GB", "en_GB"},
        {"Klingon", "de_DE", "en_US"},  {"English", "en_GB", "en_GB"},  {"English", "de_DE", "en_US"},
        {"German", "de_DE", "de_DE"},   {"de", "de_AT", "de_AT"},       {"Norwegian", "nb_NO", "nb_NO"},
        {"no", "en_US", "nb_NO"},       {"Japanese", "en_US", "ja_JP"}, {"Hebrew", "en_US", "he_IL"},
        {"pt-BR", "pt_PT", "pt_PT"},    {"Spanish", "C", "es_ES"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalDraft::wanted(QString::fromUtf8(c.language), QString::fromUtf8(c.system)),
                  QString::fromUtf8(c.expected))
            << c.language << " on " << c.system;
    // Pins the table's size, so adding or dropping a locale fails here until the number is changed
    // too.
    EXPECT_EQ(LocalDraft::defaultLocale().size(), 22);

    // The rig is declared before the draft so that it is destroyed after it; the draft is given a
    // pointer to the rig's recognizer.
    SpeechRig rig;
    LocalDraft draft(&rig.recognizer, rig.clock, rig.dictationLog, {false, [] { return QStringLiteral("en_GB"); }});
    EXPECT_EQ(draft.wanted(QStringLiteral("English")), QStringLiteral("en_GB"));
}

TEST(LocalDraftTidy, JoinsThePiecesBetweenWhiteSpaceWithOneSpace)
{
    // The paragraph separator U+2029 and the no-break space U+00A0 count as white space too.
    // QString compares null and empty as equal, so the last two rows accept either.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  hello   there \n world  "), QStringLiteral("hello there world")},
        {QStringLiteral("one\ttwo\u2029three\u00a0four"), QStringLiteral("one two three four")},
        {QStringLiteral(" \n\t "), QString()},
        {QString(), QString()},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(LocalDraft::tidy(in), out) << in.toStdString();
}

TEST(LocalDraftChoice, TheLegacyEngineOnlyWhenForcedWithExactlyOne)
{
    Platform::Sim::FakeEnvironment environment;
    EXPECT_FALSE(LocalDraft::forcedLegacy(environment));
    // The value is neither trimmed nor read as a boolean: " 1" and "true" both leave the switch
    // off, as does an unset variable.
    for (const char *value : {"true", "0", " 1", "yes"}) {
        environment.variables[QStringLiteral("VELTO_FORCE_LEGACY")] = QString::fromUtf8(value);
        EXPECT_FALSE(LocalDraft::forcedLegacy(environment)) << value;
    }
    environment.variables[QStringLiteral("VELTO_FORCE_LEGACY")] = QStringLiteral("1");
    EXPECT_TRUE(LocalDraft::forcedLegacy(environment));

    SpeechRig rig;
    LocalDraft current(&rig.recognizer, rig.clock, rig.dictationLog, {false, {}});
    EXPECT_TRUE(current.usesAnalyser());
    EXPECT_NE(qobject_cast<LocalDraftEngine *>(current.engine()), nullptr);
    // Has to come before the legacy draft is built, since both drafts write to the same log.
    EXPECT_FALSE(rig.log().contains(QStringLiteral("older on-device recognizer")));

    LocalDraft legacy(&rig.recognizer, rig.clock, rig.dictationLog, {LocalDraft::forcedLegacy(environment), {}});
    EXPECT_NE(qobject_cast<LegacyDraftEngine *>(legacy.engine()), nullptr);
    EXPECT_TRUE(
        rig.log().contains(QStringLiteral(" draft: VELTO_FORCE_LEGACY=1, using the older on-device recognizer\n")));
}

TEST(LocalDraftChoice, WithoutAnEngineEveryCallTakesItsFallback)
{
    SpeechRig rig;
    LocalDraft draft(nullptr, rig.clock, rig.dictationLog, {});
    EXPECT_FALSE(draft.hasEngine());
    EXPECT_FALSE(draft.isReady());
    EXPECT_FALSE(draft.downloading());
    EXPECT_EQ(draft.unavailableReason(),
              QStringLiteral("Speech on this computer is not available, so the words come from the cloud."));
    // The stream has already ended, so a reader's loop stops instead of waiting for text.
    EXPECT_TRUE(draft.volatileText().isFinished());
    EXPECT_EQ(runTask(draft.supportedLocale(QStringLiteral("English"))), std::nullopt);
    runTask(draft.prepare(QStringLiteral("en_US"), {}));
    Feed feed;
    try {
        runTask(draft.start(feed.stream()));
        FAIL() << "started without an engine";
    } catch (const DraftError &e) {
        EXPECT_EQ(e.kind(), DraftError::Kind::notReady);
    }
    // Finishing after the refused start gives an empty result rather than an error.
    EXPECT_EQ(runTask(draft.finish()), DraftResult{});
    draft.cancel();
}

TEST(LocalDraftChoice, EachEngineResolvesByItsOwnRules)
{
    SpeechRig rig;
    rig.recognizer.locales = {QStringLiteral("en_US"), QStringLiteral("en_AU")};
    rig.recognizer.notOnDevice = {QStringLiteral("en_US")};
    rig.recognizer.missingAssets = {QStringLiteral("en_US")};
    // This time passes on the fake clock, so the install stays pending until the test advances it.
    rig.recognizer.installTakes = 100ms;
    const auto german = [] { return QStringLiteral("de_DE"); };
    LocalDraft current(&rig.recognizer, rig.clock, rig.dictationLog, {false, german});
    LocalDraft legacy(&rig.recognizer, rig.clock, rig.dictationLog, {true, german});
    // English on a German system wants en_US: the analyser takes it as it
    // is, the legacy engine the first English locale that runs here.
    EXPECT_EQ(runTask(current.supportedLocale(QStringLiteral("English"))), QStringLiteral("en_US"));
    EXPECT_EQ(runTask(legacy.supportedLocale(QStringLiteral("English"))), QStringLiteral("en_AU"));

    // The legacy engine reports no download although the assets are missing, and it gets ready
    // without the clock moving.
    auto preparing = launch(legacy.prepare(QStringLiteral("en_US"), {}));
    rig.settle();
    EXPECT_FALSE(legacy.downloading());
    ASSERT_TRUE(waitUntil([&] { return preparing->done; }));
    EXPECT_TRUE(legacy.isReady());

    auto installing = launch(current.prepare(QStringLiteral("en_US"), {}));
    rig.settle();
    EXPECT_TRUE(current.downloading());
    // Waits for the install to sleep first; a clock moved too early would leave that sleep with
    // its full 100 ms to go.
    rig.advanceWhenWaited(100ms);
    ASSERT_TRUE(waitUntil([&] { return installing->done; }));
    EXPECT_FALSE(current.downloading());
}

TEST(LocalDraftFacade, RunsADraftAndRefusesASecondWhileItRuns)
{
    SpeechRig rig;
    rig.recognizer.setUp = [](Platform::Sim::ScriptedDecoder &d) {
        Platform::SpeechResult partial;
        partial.text = QStringLiteral("hello there");
        // Only the result at the end carries timed words, so the count of two below shows that
        // finish used it and not the partial.
        d.script = {{1, partial}};
        d.atEnd = {
            Platform::Sim::stretchResult({{QStringLiteral("hello"), 0, 300}, {QStringLiteral("there"), 300, 700}})};
    };
    LocalDraft draft(&rig.recognizer, rig.clock, rig.dictationLog, {});
    runTask(draft.prepare(QStringLiteral("en_US"), {}));
    EXPECT_TRUE(draft.isReady());
    EXPECT_EQ(draft.unavailableReason(), std::nullopt);
    // Taken before the start, so the first live text can't be missed.
    Stream<QString> live = draft.volatileText();
    Feed feed;
    runTask(draft.start(feed.stream()));
    Feed second;
    try {
        runTask(draft.start(second.stream()));
        FAIL() << "a second draft started";
    } catch (const DraftError &e) {
        EXPECT_EQ(e.kind(), DraftError::Kind::busy);
    }
    // Audio still reaches the first draft, so the refused second start did not disturb it.
    feed.push(pcm({1}));
    ASSERT_TRUE(waitUntil([&] { return live.pending() > 0; }));
    EXPECT_EQ(live.tryNext(), QStringLiteral("hello there"));
    feed.end();
    const DraftResult result = runTask(draft.finish());
    EXPECT_EQ(result.text, QStringLiteral("hello there"));
    EXPECT_EQ(result.words.size(), 2);
}
