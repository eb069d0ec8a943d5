// Spotter listening end to end over doubles: the controller starting and
// stopping its ears on their own scripted microphone and system audio or on
// a capture store's recording, the heard turns reaching the questions, and
// the automatic answer asking the stand-in's chat service.

#include "Backend/Backend.h"
#include "Core/Async/Tasks.h"
#include "Features/Capture/CaptureStoreFixture.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/ServiceProactiveEngine.h"
#include "Features/Spotter/SpotterController.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimEdgePanels.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimScreens.h"
#include "SimEars.h"
#include "Support/SpeechTurns.h"

#include "ChatService.h"
#include "CueAccess.h"
#include "CueService.h"
#include "NotesBook.h"
#include "StandinServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

using namespace Velto;
using namespace Velto::Testing;
using namespace std::chrono_literals;
using Permission = Platform::MicPermission::Status;

namespace {

// The values double as indices: me is 0 and them is 1, which the per-side turn counters of the
// automatic-answer test rely on, so the order must stay.
enum class Side { me, them };

// The members are public because the lambdas in the case tables are not members of the fixture and
// still have to reach the controller, the access service and run().
class SpotterListen : public StoreFixture {
public:
    using StoreFixture::start;
    using StoreFixture::stop;
    using StoreFixture::store;

    // The clock comes from the base fixture and so exists before any member here. Settings gets
    // the addresses of spotterDefaults and autostart, which are declared ahead of it for that
    // reason.
    SpotterListen() : screens(clock), settings(&spotterDefaults, &autostart) {}

    void SetUp() override
    {
        // The server has to be up before the controller is built, because its base URL is read
        // when the API client is made. A zero result counts as a failed start.
        ASSERT_NE(server.start(), 0);
        // The token "t" is the one the client's token coroutine returns below, so each service
        // maps the controller's requests to this user.
        const auto owner = Standin::bearerOwner("t", QStringLiteral("usr_ada"));
        access = Standin::installCueAccess(server, owner);
        chat = Standin::installChat(server, std::make_shared<Standin::NotesBook>(), owner);
        chat->chunkMs = 2;
        screens.list = {{0, {0, 0, 1440, 900}, 1, {0, 0, 1440, 875}}};
        spotter = std::make_unique<SpotterController>(&settings, store.get(),
                                                      APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                                                                []() -> QCoro::Task<std::optional<QString>> {
                                                                    co_return QStringLiteral("t");
                                                                }),
                                                      &spotterDefaults);
        // Panels and screens are the only dependencies filled in here, so hot keys, key monitor
        // and anchor store keep their defaults. The ears come separately through setEars, which is
        // why canListen is checked on both sides of that call.
        SpotterController::Deps deps;
        deps.panels = &panels;
        deps.screens = &screens;
        spotter->setDeps(deps);
        EXPECT_FALSE(spotter->canListen()) << "no microphone, no recording: nothing to hear with";

        spotter->setEars(hardware.deps());
        ASSERT_TRUE(spotter->canListen());
    }

    /// Runs `task` to its end.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    // Returns once the toggling task has ended. Work the toggle merely started, such as taking in
    // heard turns, may still be running, so tests follow up with until() where they depend on it.
    void toggle() { run(spotter->toggleListening()); }
    /// Lets what a change started (the heard-turns loop, a stop) run until
    /// `done`, the clock moving on at each look.
    bool until(const std::function<bool()> &done)
    {
        return waitUntil(
            [&] {
                // The clock is simulated and moves only when told to. Without this step, code
                // waiting on it would never go on, and the wait would run into its 10 s limit.
                clock.advance(50ms);
                return done();
            },
            10s);
    }
    /// The own audio's peer of one side commits a turn.
    void say(Side side, int order, const char *text)
    {
        // Counts from the end, so it picks the newest pair of sockets: of two, me is 0 and them is
        // 1; of four, me is 2 and them is 3. This depends on the me socket being opened first, and
        // on the ears having opened their audio before anyone speaks.
        const int socket = sockets.count() - 2 + (side == Side::them ? 1 : 0);
        sockets.sockets().value(socket)->receiveText(turnJson(order, QString::fromUtf8(text), true));
    }
    // Asks the backend at each call instead of keeping a pointer, since the ears make a second
    // engine when they come back from a recording.
    Platform::Sim::SimCaptureEngine *engine() const { return micBackend.engine(); }
    QList<QJsonObject> questions() const
    {
        // Reads what the server received, not what the controller believes it sent. A body that is
        // no JSON object would still be counted, as an empty object.
        QList<QJsonObject> out;
        for (const auto &r : server.requests("POST", QStringLiteral("/v1/chat")))
            out << QJsonDocument::fromJson(r.body).object();
        return out;
    }
    bool armed()
    {
        // Not a plain query: it signs in first and then reports the state, since the access check
        // made at sign-in is what arms the controller.
        run(spotter->signedIn());
        return spotter->armed();
    }

    Standin::StandinServer server;
    std::shared_ptr<Standin::CueAccess> access;
    std::shared_ptr<Standin::ChatService> chat;
    Platform::QtHttpTransport transport;
    Platform::Sim::SimScreenSource screens;
    Platform::Sim::SimEdgePanels panels;
    Platform::UserDefaults spotterDefaults;
    Platform::Sim::SimAutostart autostart;
    Settings settings;
    SimEars hardware;
    // These three are references into hardware, which therefore has to be declared before them.
    Platform::Sim::SimCaptureBackend &micBackend = hardware.mic;
    Platform::Sim::SimMicPermission &micPermission = hardware.permission;
    Platform::Sim::SimWebSockets &sockets = hardware.sockets;
    // Declared last so that it is destroyed first, while the server, transport, settings and
    // simulated hardware it points to are still alive.
    std::unique_ptr<SpotterController> spotter;
};

} // namespace

TEST_F(SpotterListen, ListenOpensTheOwnAudioAndShowsThePanelAndTheHeardTurnsGoWithTheNextQuestion)
{
    QSignalSpy listening(spotter.get(), &SpotterController::listeningChanged);
    toggle();
    EXPECT_TRUE(spotter->listening());
    EXPECT_TRUE(spotter->ears()->ownsAudio());
    EXPECT_TRUE(spotter->visible());
    EXPECT_EQ(panels.last()->keyRequests, 0) << "shown without taking the focus";
    EXPECT_EQ(listening.count(), 1);
    // One socket for each side. This is an ASSERT because say() computes its index from the count.
    ASSERT_EQ(sockets.count(), 2);

    say(Side::me, 0, "I think we ship Friday.");
    say(Side::them, 0, "Which Friday?");
    // Both turns must have reached the store before the question is asked, or the context could go
    // out without them.
    ASSERT_TRUE(until([&] { return spotter->store()->turns().size() == 2; }));
    spotter->ask();
    ASSERT_TRUE(until([&] { return spotter->store()->phase().kind == SpotterStore::Phase::Kind::done; }));
    ASSERT_EQ(questions().size(), 1);
    const QString context = questions().first().value("context").toString();
    EXPECT_TRUE(context.contains(QStringLiteral("Me: I think we ship Friday.\nThem: Which Friday?")))
        << context.toStdString();

    toggle();
    EXPECT_FALSE(spotter->listening());
    EXPECT_FALSE(spotter->ears()->ownsAudio());
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_TRUE(spotter->visible()) << "stopping listening leaves the panel";
}

TEST_F(SpotterListen, SpeakingUpOnItsOwnAnswersWhatTheOtherSideAsksAndEndsWithListening)
{
    // The watching service joins the same server under the same token, so one base URL serves
    // access, chat and watching.
    const auto cue = Standin::installCue(server, Standin::bearerOwner("t", QStringLiteral("usr_ada")), chat.get());
    cue->chunkMs = 2;
    spotter->setProactive(std::make_unique<ServiceProactiveEngine>(
        APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                  []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
        &clock));
    ProactiveEngine *proactive = spotter->proactive();
    // Switched on deliberately: the check further down that a single question arrived shows that
    // the card and the automatic answer do not both ask.
    settings.setSpotterAutoAnswer(true);
    toggle();
    // Comes after listening has started, because the engine's switch is tied to listening and goes
    // off when listening stops.
    proactive->setOn(true);
    ASSERT_TRUE(until([&] { return cue->watched().size() == 1; }));

    say(Side::me, 0, "We could start with a pilot.");
    say(Side::them, 0, "What would the pilot cost?");
    ASSERT_TRUE(until([&] { return proactive->cards().size() == 1 && proactive->cards().first().nextLoaded; }));
    // A copy, so the checks below do not depend on the engine's list, which is emptied when
    // listening stops.
    const ProactiveCard card = proactive->cards().first();
    EXPECT_EQ(card.trigger, QStringLiteral("What would the pilot cost?"));
    EXPECT_EQ(card.phase, ProactiveCard::Phase::done());
    EXPECT_TRUE(spotter->expanded()) << "an answer card opens the panel";
    EXPECT_EQ(panels.last()->keyRequests, 0) << "without taking the focus";
    // The automatic answer stands aside: the only question is the card's,
    // built like the panel's own with the conversation as context.
    ASSERT_EQ(questions().size(), 1);
    // The opening words tell the two kinds of question apart: an automatic answer would begin with
    // "Help me with what is happening".
    EXPECT_TRUE(questions().first().value("message").toString().startsWith(QStringLiteral("The other side just said")));
    EXPECT_TRUE(
        questions().first().value("context").toString().contains(QStringLiteral("Them: What would the pilot cost?")));
    EXPECT_TRUE(questions().first().value("ephemeral").toBool());

    toggle();
    EXPECT_FALSE(proactive->isOn()) << "stopping listening switches it off";
    EXPECT_TRUE(proactive->cards().isEmpty());
    ASSERT_TRUE(until([&] { return cue->watched().isEmpty(); }));
    EXPECT_TRUE(cue->outcomes.isEmpty());
}

TEST_F(SpotterListen, ARecordingTakesTheEarsOverAndItsEndGivesThemTheirOwnAudioBack)
{
    toggle();
    ASSERT_TRUE(spotter->ears()->ownsAudio());

    start(); // the user records a call
    ASSERT_TRUE(until([&] { return spotter->ears()->onRecorder(); }));
    EXPECT_FALSE(spotter->ears()->ownsAudio());
    EXPECT_FALSE(engine()->isRunning());
    EXPECT_TRUE(spotter->listening());
    // Handed straight to the recording's own listener for the other side, bypassing the sockets of
    // the ears. The turn is in the store when the call returns, so no wait follows.
    store->othersWords()->handle(turnJson(0, QStringLiteral("Can everyone hear me?"), true));
    ASSERT_EQ(spotter->store()->turns().size(), 1);
    EXPECT_EQ(spotter->store()->turns().first().name, QStringLiteral("Others"));

    // The call ends: riding on a finished recording would hear nothing more
    // under a live dot, so the ears open their own audio again.
    stop();
    ASSERT_TRUE(until([&] { return spotter->ears()->ownsAudio(); }));
    EXPECT_TRUE(spotter->listening());
    // One engine from the first toggle and one from reopening after the call. The recording in
    // between adds none to this backend.
    EXPECT_EQ(micBackend.enginesMade(), 2);
    EXPECT_TRUE(spotter->store()->turns().isEmpty()) << "the own streams hear afresh";
    // The ears have opened new sockets by now, and say() finds them because it counts from the
    // end.
    say(Side::them, 0, "Are you still there?");
    EXPECT_TRUE(until([&] { return spotter->store()->turns().size() == 1; }));

    toggle();
    EXPECT_FALSE(spotter->listening());
}

// A null title means that listening runs on the ears' own audio with no recording at all. The test
// derives three expectations from it: onRecorder, ownsAudio and whether the store is active.
struct RecordingCase {
    const char *name;
    bool keepNote;
    bool recordingBefore;
    const char *title;   ///< the recording heard on
    bool recordingAfter; ///< still running after listening stops
};

class SpotterListenRecording : public SpotterListen, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(SpotterListenRecording, ListeningRidesOnARecordingAndStopsOnlyTheOneItStarted)
{
    const RecordingCase &c = GetParam();
    settings.setSpotterKeepNote(c.keepNote);
    if (c.recordingBefore)
        start();
    toggle();
    EXPECT_TRUE(spotter->listening());
    EXPECT_EQ(spotter->ears()->onRecorder(), c.title != nullptr);
    EXPECT_EQ(spotter->ears()->ownsAudio(), c.title == nullptr);
    EXPECT_EQ(store->active(), c.title != nullptr);
    if (c.title) {
        ASSERT_TRUE(store->meta());
        EXPECT_EQ(store->meta()->title, QString::fromUtf8(c.title));
    }
    EXPECT_EQ(micPermission.requests, 0);

    toggle();
    EXPECT_FALSE(spotter->listening());
    // A recording ends some time after the toggle returns, so its final state is waited for
    // instead of checked at once.
    EXPECT_TRUE(until([&] { return store->active() == c.recordingAfter; }));
}

// The two keep-note rows differ in who started the recording. With none running, listening starts
// "Velto Spotter session" and ends it again; with "Zoom call" already running it starts no second
// one and leaves the user's going.
INSTANTIATE_TEST_SUITE_P(
    Table, SpotterListenRecording,
    ::testing::Values(RecordingCase{"OwnAudio", false, false, nullptr, false},
                      RecordingCase{"KeepNoteStartsItsOwnRecording", true, false, "Velto Spotter session", false},
                      RecordingCase{"TheUsersRecording", false, true, "Zoom call", true},
                      RecordingCase{"KeepNoteWithTheUsersRecording", true, true, "Zoom call", true}),
    [](const ::testing::TestParamInfo<RecordingCase> &info) { return std::string(info.param.name); });

struct StopCase {
    const char *name;
    std::function<void(SpotterListen &)> act;
};

class SpotterListenStops : public SpotterListen, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SpotterListenStops, EndsListeningAndTheRecordingItStarted)
{
    // Signing in first gives each way of stopping something to take away: the access, the switch
    // or the sign-in itself.
    ASSERT_TRUE(armed());
    settings.setSpotterKeepNote(true);
    toggle();
    ASSERT_TRUE(spotter->listening() && store->active());

    GetParam().act(*this);
    EXPECT_TRUE(until([&] { return !spotter->listening() && !store->active(); }));
    // Unlike a plain toggle, which leaves the panel up, these three ways take the panel away as
    // well.
    EXPECT_FALSE(spotter->visible());
}

INSTANTIATE_TEST_SUITE_P(Table, SpotterListenStops,
                         ::testing::Values(StopCase{"SignOut", [](SpotterListen &f) { f.spotter->signedOut(); }},
                                           StopCase{"SwitchedOff", [](SpotterListen &f) { f.spotter->setOn(false); }},
                                           StopCase{"AccessRefused",
                                                    [](SpotterListen &f) {
                                                        // Scripted only now, because the sign-in at the
                                                        // start of the test needed an answer that allows
                                                        // Spotter.
                                                        f.access->script(Standin::CueAccess::Answer::notAllowed);
                                                        f.run(f.spotter->refreshAccess());
                                                    }}),
                         [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

struct AnswerCase {
    const char *name;
    bool autoAnswer;
    QList<std::pair<Side, const char *>> heard;
    int asks;
};

class SpotterAutoAnswer : public SpotterListen, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SpotterAutoAnswer, AsksOnceForEachNewQuestionOfTheOtherSide)
{
    const AnswerCase &c = GetParam();
    settings.setSpotterAutoAnswer(c.autoAnswer);
    toggle();
    // Turn numbers run separately for each side, so the first turn of either side is number 0.
    int order[2] = {0, 0};
    for (const auto &[side, text] : c.heard) {
        const qsizetype before = spotter->store()->turns().size();
        say(side, order[int(side)]++, text);
        // Each turn is fully dealt with, any answer included, before the next is spoken. Otherwise
        // a later turn could arrive while a question is still being answered and the count would
        // depend on timing.
        ASSERT_TRUE(until([&] {
            return spotter->store()->turns().size() == before + 1 && spotter->heardCaughtUp()
                   && !spotter->store()->busy();
        }));
    }
    // Another wake-up with the same last turn asks nothing more.
    emit spotter->ears()->turnsChanged();
    ASSERT_TRUE(until([&] { return spotter->heardCaughtUp() && !spotter->store()->busy(); }));

    ASSERT_EQ(questions().size(), c.asks);
    if (c.asks > 0) {
        const QJsonObject last = questions().last();
        EXPECT_TRUE(last.value("message").toString().startsWith(QStringLiteral("Help me with what is happening")))
            << "the standing request";
        // Ends up as the last thing the other side said, trimmed: "Why?" for EachNewQuestion and
        // "Really?" for the row with trailing spaces.
        QString asked;
        for (const auto &[side, text] : c.heard)
            if (side == Side::them)
                asked = QString::fromUtf8(text).trimmed();
        EXPECT_TRUE(last.value("context").toString().contains(QStringLiteral("Them: ") + asked));
        EXPECT_TRUE(spotter->expanded());
        EXPECT_EQ(panels.last()->keyRequests, 0) << "opened without taking the focus";
    }
}

// What counts is a question from the other side. My own question and their statement ask nothing,
// trailing spaces do not hide the question mark, and my reply to an answered question does not set
// off another.
INSTANTIATE_TEST_SUITE_P(
    Table, SpotterAutoAnswer,
    ::testing::Values(AnswerCase{"TheirQuestion", true, {{Side::them, "When can you ship it?"}}, 1},
                      AnswerCase{"TheirQuestionWithSpaces", true, {{Side::them, "Really?  "}}, 1},
                      AnswerCase{"SwitchedOff", false, {{Side::them, "When can you ship it?"}}, 0},
                      AnswerCase{"MyQuestion", true, {{Side::me, "Can you hear me?"}}, 0},
                      AnswerCase{"TheirStatement", true, {{Side::them, "We ship on Friday."}}, 0},
                      AnswerCase{"AnsweredByMe", true, {{Side::them, "Which Friday?"}, {Side::me, "The next one."}}, 1},
                      AnswerCase{"EachNewQuestion",
                                 true,
                                 {{Side::them, "Which Friday?"}, {Side::me, "The next one."}, {Side::them, "Why?"}},
                                 2}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

TEST_F(SpotterListen, DeafEarsSayWhyAndTheTourStartsNothing)
{
    micPermission.current = Permission::denied;
    toggle();
    EXPECT_FALSE(spotter->listening());
    EXPECT_EQ(spotter->ears()->errorText(), QString::fromUtf8(SpotterEars::permissionText));
    EXPECT_TRUE(spotter->visible());

    // Permission is granted again, so that from here on it is the tour, and not the microphone,
    // that keeps the ears shut.
    micPermission.current = Permission::authorised;
    spotter->hide();
    spotter->setLearn(SpotterLearnFlow{});
    toggle();
    EXPECT_TRUE(spotter->visible());
    EXPECT_FALSE(spotter->listening());
    EXPECT_EQ(micBackend.enginesMade(), 0);
    spotter->perform(SpotterAction::listen);
    // perform() is not awaited, so the event loop gets a turn to run whatever it may have started
    // before the engines are counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(micBackend.enginesMade(), 0);
}
