// The first run in the real main window against the seeded stand-in: a new
// account signs in through the stand-in's page and walks every step, a
// returning one takes the short road. Each screen is saved to
// shell-shots/onboarding-*.png.

#include "Features/Notes/NotesStore.h"
#include "Platform/Http/HttpTransport.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Onboarding/OnboardingAnswers.h"
#include "Features/Onboarding/OnboardingSync.h"
#include "Features/Onboarding/TestNoteStep.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Update/UpdateStore.h"
#include "App/RootViewModel.h"
#include "MainWindowFixture.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "Support/Animations.h"
#include "Support/SignInPage.h"

#include <QtCore/QRegularExpression>

using namespace Velto;
using Step = OnboardingStep;

namespace {

// Drives the first run through the real session, flow and window. The tests move on either by
// calling the flow or by triggering a button's clicked signal, then compare the flow's step with
// what the window draws.
class OnboardingWindowTest : public Testing::MainWindowFixture {
protected:
    // The base fixture is set up first, then its server is seeded, so the accounts exist before a
    // test opens the window or signs in.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        Standin::seed(server);
    }

    /// Signs `account` in the way a browser does: the stand-in's page, its
    /// velto:// link, handed to the running app.
    void signInThroughThePage(const QString &account)
    {
        Testing::signInThroughThePage(*model->session(), services, account);
    }

    // Read afresh from the root view on each call, so the tests hold no pointer of their own to a
    // flow that may be replaced. It can be null, as the checks before its use show.
    OnboardingFlow *flow() const { return model->rootView()->flow(); }

    // Needs an existing flow, since it reads the dots from it. Besides taking the picture it
    // checks the dots' label on each screen it is called for.
    void shootStep(const QString &name)
    {
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        auto *dots = find("progressDots");
        ASSERT_TRUE(dots);
        // dotIndex counts from zero and the label from one: index 5 of 7 dots reads "Step 6 of 7".
        // A step that shows no dots must have an empty label.
        EXPECT_EQ(dots->property("label").toString(),
                  flow()->showsDots()
                      ? QStringLiteral("Step %1 of %2").arg(flow()->dotIndex() + 1).arg(flow()->dotCount())
                      : QString());
        shoot(QStringLiteral("onboarding-") + name);
    }
};

} // namespace

TEST_F(OnboardingWindowTest, ANewAccountAnswersWaitsForItsNextCallAndReachesTheShell)
{
    // Turned off first, so that finding it on later proves the "wait for a call" button did it.
    model->settings()->setNoticeCalls(false);
    open();
    Testing::runTask(model->session()->restore());
    // With no stored sign-in to restore, the session ends signed out, which is where the welcome
    // screen belongs.
    ASSERT_EQ(model->session()->state(), SessionStore::State::SignedOut);
    shootStep(QStringLiteral("welcome"));
    signInThroughThePage(QStringLiteral("usr_new"));
    ASSERT_TRUE(flow());
    EXPECT_EQ(flow()->key(), QStringLiteral("welcomeBack"));
    // The dot count is read after the notes have loaded, and likewise in the returning account's
    // test.
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->loaded(); }));
    EXPECT_EQ(flow()->dotCount(), 7);
    shootStep(QStringLiteral("new-welcome-back"));

    flow()->next();
    shootStep(QStringLiteral("new-role"));
    // pick both records the answer and moves on, so no next() follows it: "founder" leads to the
    // source question and "friend" to the permissions.
    flow()->pick(QStringLiteral("founder"));
    shootStep(QStringLiteral("new-source"));
    flow()->pick(QStringLiteral("friend"));
    EXPECT_EQ(flow()->step(), Step::permissions);
    shootStep(QStringLiteral("new-permissions"));

    // The stand-in keeps the answers on the account.
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return !model->onboarding()->inFlight() && model->onboarding()->unsent == OnboardingBody{}; }));
    // Reads the user back from the server, so the checks below cover what the account holds and
    // not the answers kept locally. onboarded is still false at this point, because answering
    // questions does not complete the first run.
    Testing::runTask(model->session()->refreshUser());
    EXPECT_EQ(model->session()->user()->onboardingRole, QStringLiteral("founder"));
    EXPECT_EQ(model->session()->user()->onboardingSource, QStringLiteral("friend"));
    EXPECT_EQ(model->session()->user()->onboarded, false);

    flow()->next();
    shootStep(QStringLiteral("new-voice"));
    flow()->next();
    ASSERT_EQ(flow()->step(), Step::firstNote);
    // The start button is looked for once the step has learned that the microphone is allowed;
    // without that the card offers "allowMicrophone" in its place.
    ASSERT_TRUE(Testing::waitUntil([&] { return flow()->firstNote()->micAllowed(); }));
    EXPECT_TRUE(find("startTest"));
    shootStep(QStringLiteral("new-first-note"));

    // Invoking the button's clicked signal runs its QML handler without a pointer event, so the
    // result does not depend on where the button is drawn.
    find<QObject>("waitForCall")->metaObject()->invokeMethod(find<QObject>("waitForCall"), "clicked");
    EXPECT_EQ(flow()->step(), Step::ready);
    EXPECT_TRUE(model->settings()->noticeCalls()) << "waiting for a call turns call noticing on";
    // No test was recorded on this path, so the ready screen has no note to wait for.
    EXPECT_FALSE(flow()->testPending());
    // Exactly one request over the whole walk: the steps passed so far must not ask again.
    EXPECT_EQ(notifications.authorizationRequests, 1);
    shootStep(QStringLiteral("new-ready"));

    find<QObject>("readyFinish")->metaObject()->invokeMethod(find<QObject>("readyFinish"), "clicked");
    // The local flag is set as soon as the click returns, so it is checked without waiting; the
    // shell and the account follow later.
    EXPECT_TRUE(services.defaults->boolValue(QStringLiteral("onboardingDone")));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("appShell") != nullptr; }));
    // Both conditions matter: an idle sync may still hold an unsent completion, and a cleared one
    // says little while a request is in flight.
    ASSERT_TRUE(
        Testing::waitUntil([&] { return !model->onboarding()->inFlight() && !model->onboarding()->unsent.completed; }));
    Testing::runTask(model->session()->refreshUser());
    EXPECT_EQ(model->session()->user()->onboarded, true) << "completion reached the account";
}

// This account skips the role and source questions, which leaves four dots where a new account has
// seven.
TEST_F(OnboardingWindowTest, AReturningAccountGoesFromWelcomeBackToPermissions)
{
    open();
    Testing::runTask(model->session()->restore());
    signInThroughThePage(QStringLiteral("usr_demo"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->loaded(); }));
    EXPECT_EQ(flow()->dotCount(), 4);
    shootStep(QStringLiteral("returning-welcome-back"));
    find<QObject>("signedInContinue")->metaObject()->invokeMethod(find<QObject>("signedInContinue"), "clicked");
    EXPECT_EQ(flow()->step(), Step::permissions);
    // Two moves, since one more step lies between the permissions and the ready screen.
    flow()->next();
    flow()->next();
    EXPECT_EQ(flow()->step(), Step::ready);
    // Index 3 is the last of the four dots, so the picture's label must read "Step 4 of 4".
    EXPECT_EQ(flow()->dotIndex(), 3);
    shootStep(QStringLiteral("returning-ready"));
}

TEST_F(OnboardingWindowTest, TheFirstNoteCardAsksForTheMicrophoneFirst)
{
    // The app's own microphone is always allowed here: the card's other
    // state, drawn on its own.
    QQmlComponent component(&engine);
    // The card is created alone with micAllowed fixed to false, which the full window cannot show
    // here. No flow stands behind it, so the picture is taken with shoot directly and not with
    // shootStep.
    component.setData("import QtQuick\nimport Velto.Onboarding\nWindow { width: 1200; height: 800; color: \"#0b0b0d\";"
                      " FirstNoteChoice { objectName: \"choice\"; anchors.fill: parent; micAllowed: false } }",
                      QUrl(QStringLiteral("qrc:/onboarding-test.qml")));
    // If the QML fails to compile, create() returns null, the cast passes that on, and the
    // assertion below prints the component's errors.
    window.reset(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(find("allowMicrophone"));
    EXPECT_FALSE(find("startTest"));
    // The button and its key are separate objects, so a hidden button alone would not prove that
    // Return is inactive.
    EXPECT_FALSE(find<QObject>("startTestKey")->property("enabled").toBool()) << "Return does nothing yet";
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    shoot(QStringLiteral("onboarding-first-note-no-microphone"));
}

TEST_F(OnboardingWindowTest, ATestThatCantRecordSaysWhyAndSkipsToAReadyScreenThatWaits)
{
    open();
    Testing::runTask(model->session()->restore());
    signInThroughThePage(QStringLiteral("usr_new"));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->loaded(); }));
    // next() leaves the welcome, the two skips pass the role and source questions unanswered, and
    // two more next() calls pass the permissions and voice steps.
    flow()->next();
    flow()->skip();
    flow()->skip();
    flow()->next();
    flow()->next();
    ASSERT_EQ(flow()->step(), Step::firstNote);
    ASSERT_TRUE(Testing::waitUntil([&] { return find("startTest") != nullptr; }));
    find<QObject>("startTest")->metaObject()->invokeMethod(find<QObject>("startTest"), "clicked");
    ASSERT_EQ(flow()->step(), Step::test);
    EXPECT_EQ(flow()->dotIndex(), 5);
    // This root object has no microphone: the capture store's own reason shows.
    ASSERT_TRUE(flow()->testNote());
    // The step reaches its "problem" view some time after the click, so it is awaited before the
    // subtitle is compared with the capture store's error.
    ASSERT_TRUE(Testing::waitUntil([&] { return flow()->testNote()->view() == QStringLiteral("problem"); }));
    EXPECT_EQ(flow()->testNote()->subtitle(), model->capture()->error());
    ASSERT_TRUE(Testing::waitUntil([&] { return find("testSkip") != nullptr; }));
    shootStep(QStringLiteral("new-test-problem"));
    find<QObject>("testSkip")->metaObject()->invokeMethod(find<QObject>("testSkip"), "clicked");
    ASSERT_EQ(flow()->step(), Step::ready);
    // Skipping from the test leaves it pending, unlike waiting for a call, and the ready screen's
    // foot note changes its wording to match.
    EXPECT_TRUE(flow()->testPending());
    EXPECT_FALSE(flow()->testNote()) << "the step is dropped with its screen";
    EXPECT_EQ(find("readyFootNote")->property("note").toString(),
              QStringLiteral("Your first note is still being written. Velto tells you when it's ready."));
    shootStep(QStringLiteral("new-ready-pending"));
}

// Recording, writing and finished notes are drawn from fixed values, so these pictures need
// neither a microphone nor a server that transcribes.
TEST_F(OnboardingWindowTest, TheTestScreensDrawWhatTheStepDecides)
{
    NoteSummary note;
    note.id = QStringLiteral("n1");
    note.status = QStringLiteral("ready");
    note.title = QStringLiteral("A first test of Velto");
    note.abstract = QStringLiteral("You tried the microphone and talked about the week's plans, the launch and who "
                                   "follows up with the design review.");
    const QString words = QStringLiteral("This is my first test of the microphone. I am working on the launch plan "
                                         "this week, and I need to follow up with the design review on Thursday. "
                                         "Then the budget, and who owes what by Friday afternoon.");
    // One picture to take: name ends up in the file name, and the rest is input to
    // TestNoteScreen::of. elapsed and words are filled in for the recording alone.
    struct Shot {
        const char *name;
        TestNotePhase phase;
        int elapsed;
        QString words;
    };
    const Shot shots[] = {
        {"recording", TestNotePhase::recording(), 23, words},
        {"writing", TestNotePhase::writing(NoteStatus::transcribing), 0, {}},
        {"ready", TestNotePhase::ready(QStringLiteral("n1")), 0, {}},
        {"failed", TestNotePhase::failed(TestNoteStep::busyLine()), 0, {}},
        {"heard-nothing", TestNotePhase::heardNothing(), 0, {}},
    };
    for (const Shot &shot : shots) {
        // Turns the phase into plain display values through the app's own code, so the pictures
        // show its wording and button states rather than a copy kept here.
        const TestNoteScreen s = TestNoteScreen::of(shot.phase,
                                                    OnboardingAnswers::testPrompt(QStringLiteral("founder")),
                                                    shot.elapsed, shot.words, note, QStringLiteral("app.velto.test"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Velto.Onboarding\nWindow { width: 1200; height: 800; color: \"#0b0b0d\";"
            " TestNoteContent { objectName: \"content\"; anchors.fill: parent } }",
            QUrl(QStringLiteral("qrc:/test-note-shot.qml")));
        // Each pass replaces the previous window, and find then searches the new one.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        QObject *content = find<QObject>("content");
        // The keys must match the property names of TestNoteContent: setProperty on an unknown
        // name just attaches a dynamic property, and the picture would miss that value without a
        // failure.
        const QVariantMap props{{"view", s.view},
                                {"title", s.title},
                                {"subtitle", s.subtitle},
                                {"clock", s.clock},
                                {"progress", s.progress},
                                {"live", s.live},
                                {"words", s.words},
                                {"placeholder", s.placeholder},
                                {"stopEnabled", s.stopEnabled},
                                {"showsLadder", s.showsLadder},
                                {"ladderLabels", s.ladderLabels},
                                {"ladderStep", s.ladderStep},
                                {"footNote", s.footNote},
                                {"cardTitle", s.cardTitle},
                                {"cardLine", s.cardLine},
                                {"returnAction", s.returnAction}};
        // The UTF-8 copy of the key is a temporary that lives until the end of the statement, long
        // enough for setProperty to read the name.
        for (auto it = props.begin(); it != props.end(); ++it)
            content->setProperty(it.key().toUtf8().constData(), it.value());
        // The window starts hidden, so the values are in place before its first frame is drawn.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << shot.name;
        shoot(QStringLiteral("test-note-") + QLatin1String(shot.name));
    }
}

// Before anyone is signed in, "Update" on the island or in the tray still
// shows the update page: over the first run, until it is closed.
TEST_F(OnboardingWindowTest, AnUpdateOpenedBeforeSignInShowsOverTheFirstRun)
{
    open();
    Testing::runTask(model->session()->restore());
    // Waits for the flow as well as its loader, so the update page really has a first run to
    // cover.
    ASSERT_TRUE(Testing::waitUntil([&] { return find("onboardingLoader") && flow(); }));
    UpdateFeed::Release release;
    release.version = QStringLiteral("2.0");
    release.build = 200;
    model->updates()->setOffered(release);
    // openWelcome is the path of a user's own request, and this one is allowed to cover the first
    // run. Setting welcomeOpen alone is not, as the next test shows.
    model->updates()->openWelcome();
    ASSERT_TRUE(Testing::waitUntil([&] { return find("welcomeTitle") != nullptr; }));
    EXPECT_TRUE(find("updateOverFirstRun")->isVisible());
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    shoot(QStringLiteral("onboarding-update-over-first-run"));
    // Closing hides the cover, and the first run beneath is free again.
    model->updates()->setWelcomeOpen(false);
    EXPECT_TRUE(Testing::waitUntil([&] { return !find("updateOverFirstRun")->isVisible(); }));
}

// The page a second launch opens by itself (a newer build than the last run)
// stays off the first run: the welcome is drawn and takes its own clicks.
TEST_F(OnboardingWindowTest, ThePageALaunchOpensLeavesTheWelcomeItsClicks)
{
    open();
    Testing::runTask(model->session()->restore());
    ASSERT_TRUE(
        Testing::waitUntil([&] { return find("onboardingPrimary") && find("onboardingPrimary")->isVisible(); }));
    UpdateFeed::Release release;
    release.version = QStringLiteral("2.0");
    release.build = 200;
    model->updates()->setOffered(release);
    model->updates()->setWelcomeOpen(true); // as the launch's check does
    ASSERT_TRUE(Testing::waitForAnimations(window.get()));
    // The open flag is set, yet the cover stays hidden and its title is not even built. Animations
    // have finished by now, so a cover that was merely late would have been seen.
    EXPECT_FALSE(find("updateOverFirstRun")->isVisible());
    EXPECT_EQ(find("welcomeTitle"), nullptr);
    auto *opener = Platform::Sim::recordingOpener(services);
    // Counted before the click, so that a page opened earlier cannot pass for the result of this
    // one.
    const qsizetype before = opener->opened.size();
    // A real mouse event at the button's centre, unlike the clicked calls above: an invisible item
    // lying over the welcome would take it and the test would fail.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, onWindow(find("onboardingPrimary")).center().toPoint());
    EXPECT_TRUE(Testing::waitUntil([&] { return opener->opened.size() > before; }))
        << "the welcome's button opens the sign-in page";
}
