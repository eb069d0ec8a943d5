// The first run's account, question and ready screens drawn offscreen in the
// states users meet them in, each saved to shell-shots/onboarding-*.png
// beside the test; the session signs in through the stand-in's page.

#include "Features/Onboarding/OnboardingAnswers.h"
#include "Features/Onboarding/QuestionSteps.h"
#include "Features/Onboarding/ReadyTexts.h"
#include "Features/Onboarding/SignInSteps.h"

#include "Auth.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "StandinServer.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"
#include "Support/SignInPage.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Velto;
using Intent = SessionStore::Intent;
using Testing::runTask;

namespace {

class AccountScreensRenderTest : public ::testing::Test {
protected:
    // The order matters: the server must be listening before its base URL is read for the client,
    // and the services must exist before the session that takes references to them.
    void SetUp() override
    {
        Testing::useSoftwareScene();
        ASSERT_NE(server.start(), 0);
        QList<QJsonObject> users;
        for (const Standin::SeedAccount &account : Standin::seedAccounts())
            users << account.user;
        // All the seeded accounts are known to the sign-in page, so a test can pick one by its id,
        // such as usr_new or usr_demo.
        Standin::installAuth(server, users);
        services = Platform::Sim::makeServices(dir.path());
        // The clock and the opener belong to the services; these pointers only let a test move the
        // time and read which pages were opened.
        clock = Platform::Sim::fakeClock(services);
        opener = Platform::Sim::recordingOpener(services);
        session = std::make_unique<SessionStore>(
            APIClient(Backend::BaseUrls::at(server.baseUrl()), services.http.get(), services.keychain.get()),
            *services.keychain, *services.urlOpener, *services.random, *services.clock, services.linkScheme.get());
        // Restoring is finished before a test begins a sign-in, so the two never overlap.
        runTask(session->restore());
        Testing::prepareEngine(engine);
        messages.watch(engine);
    }
    // Without a version the steps speak to a first run, with one to a user who has just updated.
    // Models made here share the one session, so its error or wait reaches all of them.
    SignInSteps steps(std::optional<QString> updatedTo = std::nullopt)
    {
        return SignInSteps(session.get(), std::move(updatedTo), QStringLiteral("app.velto.test"));
    }
    /// The screen at `file` with `properties`, in a window of the main window's size.
    void open(const char *file, const QVariantMap &properties)
    {
        // The old item is deleted before the window that shows it, and both are gone before the
        // next screen is made. A test can therefore open several screens in turn, but must not
        // keep an item pointer across two calls.
        root.reset();
        window.reset();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Onboarding/") + QLatin1String(file)));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The cast gives null when the file's root is not an Item, and the check after it stops
        // there. The properties are set during creation, so bindings see the model from their
        // first evaluation.
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(root);
        window = Testing::showInWindow(root.get(), QSize(900, 640));
    }
    QQuickItem *find(const char *name) const { return find(root.get(), QLatin1String(name)); }
    // Depth first, the item itself included, and the first match wins. It follows the visual
    // children rather than the QObject ones, since that is where the items made by a Repeater
    // hang.
    static QQuickItem *find(QQuickItem *item, QLatin1String name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    QString text(const char *name) const
    {
        QQuickItem *item = find(name);
        // A missing item gives a text that names it, so the comparison fails with a readable
        // message instead of reading through a null pointer.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    // Takes the picture and also checks the QML messages gathered since the last one. Clearing
    // them at the end keeps a warning with the screen that caused it.
    void shoot(const QString &name)
    {
        // A picture taken in the middle of a fade or slide would differ from run to run.
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/onboarding-%1.png").arg(name)));
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        messages.clear();
    }
    /// Every answer of a question in the one font size, its label whole:
    /// not shrunk to fit, not cut, inside its tile.
    void expectOneSizeWhole(const QList<OnboardingAnswers::Option> &options)
    {
        QList<int> sizes;
        for (const OnboardingAnswers::Option &option : options) {
            SCOPED_TRACE(option.label.toStdString());
            // Tiles are named after the option's id, so the option "sales" is looked for as
            // "answer_sales".
            QQuickItem *tile = find(("answer_" + option.id).toUtf8().constData());
            ASSERT_TRUE(tile);
            // The search starts at the tile because the label's name is the same in each of them;
            // from the root it would find the first tile's label every time.
            QQuickItem *label = find(tile, QLatin1String("tileLabel"));
            ASSERT_TRUE(label);
            EXPECT_FALSE(label->property("truncated").toBool());
            // The size drawn, which a fitting text shrinks below its font's.
            sizes << label->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
            // The box of the text as laid out, not of the label item, moved into the tile's
            // coordinates. Text can spill out of its item, and the item's own size would hide
            // that.
            const QRectF drawn = label->mapRectToItem(tile, QRectF(0, 0, label->property("contentWidth").toReal(),
                                                                   label->property("contentHeight").toReal()));
            EXPECT_GE(drawn.top(), 0);
            EXPECT_LE(drawn.bottom(), tile->height());
            // Every answer fits on one line while its check is away; a lit
            // one that needs two splits evenly, no word left on its own.
            const int lines = label->property("lineCount").toInt();
            if (!tile->property("lit").toBool()) {
                EXPECT_EQ(lines, 1);
            } else if (lines == 2) {
                // The content width is that of the longest line. With a room of 200 it may be at
                // most 150; a line filled to the edge with one word left below it would come out
                // wider.
                EXPECT_LE(label->property("contentWidth").toReal(), 0.75 * label->property("room").toReal());
            }
        }
        // An empty list would pass the loop without a check, and the next line needs a first size
        // to compare with.
        ASSERT_FALSE(sizes.isEmpty());
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), sizes.first()), sizes.size()) << "sizes differ";
    }
    void pressReturn()
    {
        // Key presses go by focus, and an item has active focus only in an active window, so the
        // press waits for activation.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_Return);
    }
    /// Signs `account` in as its browser would: the page, then its app link.
    void signInAs(const QString &account)
    {
        // Beginning the sign-in makes the opener record a page, so the last recorded address is
        // that of this attempt. The link read from it has to go to the same session, which knows
        // the attempt it began.
        runTask(session->beginBrowserSignIn(Intent::SignIn));
        const QUrl link = Testing::signInLink(*services.http, opener->opened.last(), account);
        ASSERT_FALSE(link.isEmpty()) << "the sign-in page offers no link";
        runTask(session->handle(link));
        ASSERT_EQ(session->state(), SessionStore::State::SignedIn);
    }

    // Members are destroyed from the bottom up: the item, its window and the engine first, then
    // the session, and only after it the services and the server it talks to.
    QTemporaryDir dir;
    Standin::StandinServer server;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Platform::Sim::RecordingUrlOpener *opener = nullptr;
    std::unique_ptr<SessionStore> session;
    Testing::QmlMessages messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace

// Follows one session through both welcomes: Return on the first run begins a sign-up, which is
// then cancelled, and a later attempt is made to fail so that both versions show the same error.
TEST_F(AccountScreensRenderTest, TheWelcomeOnAFirstRunAfterAnUpdateAndWithAnError)
{
    auto firstRun = steps();
    auto updated = steps(QStringLiteral("2.4.1"));
    open("WelcomeStep.qml", {{QStringLiteral("steps"), QVariant::fromValue(&firstRun)}});
    EXPECT_EQ(text("onboardingPrimary"), QStringLiteral("Create my account"));
    EXPECT_TRUE(find("welcomeFootNote")->isVisible());
    EXPECT_FALSE(find("welcomeError")->isVisible());
    shoot(QStringLiteral("welcome-first-run"));
    pressReturn();
    // The key press only starts the sign-in; the page is opened once the event loop has run, so
    // the test waits for it.
    ASSERT_TRUE(Testing::waitUntil([&] { return !opener->opened.isEmpty(); }));
    EXPECT_EQ(opener->opened.last().path(), QStringLiteral("/sign-up")) << "Return is the default button";

    open("WelcomeStep.qml", {{QStringLiteral("steps"), QVariant::fromValue(&updated)}});
    // The Return above left a sign-up waiting for the browser. It is ended here, so the updated
    // welcome is checked and drawn at rest.
    session->cancelBrowserSignIn();
    EXPECT_EQ(text("onboardingPrimary"), QStringLiteral("Sign in"));
    EXPECT_EQ(text("welcomeSecondary"), QStringLiteral("Create an account"));
    EXPECT_FALSE(find("welcomeFootNote")->isVisible());
    shoot(QStringLiteral("welcome-updated"));

    // A link that was not this computer's ends the wait with the session's error.
    runTask(session->beginBrowserSignIn(Intent::SignUp));
    runTask(session->handle(QUrl(QStringLiteral("velto://auth?code=abc&state=someone-else"))));
    ASSERT_FALSE(session->error().isEmpty());
    for (auto *model : {&updated, &firstRun}) {
        open("WelcomeStep.qml", {{QStringLiteral("steps"), QVariant::fromValue(model)}});
        EXPECT_TRUE(find("welcomeError")->isVisible());
        EXPECT_EQ(text("welcomeError"), session->error());
        shoot(model == &firstRun ? QStringLiteral("welcome-error") : QStringLiteral("welcome-updated-error"));
    }
}

// One model serves all three screens. The second attempt begins while the first still waits, and
// the sign-in at the end starts a third, whose link is the one that counts.
TEST_F(AccountScreensRenderTest, TheWaitForEitherPageAndTheWelcomeBack)
{
    auto model = steps();
    for (const Intent intent : {Intent::SignIn, Intent::SignUp}) {
        runTask(session->beginBrowserSignIn(intent));
        open("WaitingStep.qml", {{QStringLiteral("steps"), QVariant::fromValue(&model)}});
        EXPECT_EQ(find("waitingContent")->property("title").toString(), model.waiting().title);
        shoot(intent == Intent::SignIn ? QStringLiteral("waiting-sign-in") : QStringLiteral("waiting-sign-up"));
    }
    signInAs(QStringLiteral("usr_new"));
    open("SignedInStep.qml", {{QStringLiteral("steps"), QVariant::fromValue(&model)}});
    EXPECT_EQ(text("initials"), QStringLiteral("KJ"));
    shoot(QStringLiteral("welcome-back"));
}

// The first question has an answer already and no actions, so its tile is lit from the start and
// it offers no way back. The second starts unanswered, and the back action, though empty, is what
// brings its button up.
TEST_F(AccountScreensRenderTest, BothQuestionsWithOneTileLitAndOneHovered)
{
    QuestionStepModel role(QuestionStepModel::Kind::role, QStringLiteral("sales"), clock, {});
    open("QuestionStep.qml", {{QStringLiteral("step"), QVariant::fromValue(&role)}});
    EXPECT_TRUE(find("answer_sales")->property("lit").toBool());
    EXPECT_FALSE(find("questionBack")->isVisible());
    // Hovering is set as a property, so the picture does not depend on where the pointer is.
    find("answer_founder")->setProperty("hovering", true);
    shoot(QStringLiteral("role"));
    expectOneSizeWhole(OnboardingAnswers::roles());

    QStringList picks;
    QuestionStepModel::Actions actions;
    actions.pick = [&](const QString &id) { picks << id; };
    actions.back = [] {};
    QuestionStepModel source(QuestionStepModel::Kind::source, std::nullopt, clock, actions);
    open("QuestionStep.qml", {{QStringLiteral("step"), QVariant::fromValue(&source)}});
    EXPECT_TRUE(find("questionBack")->isVisible());
    // Emits the tile's own signal, as a press would. The tile lights at once, while the answer is
    // passed on after a delay on the fake clock.
    QMetaObject::invokeMethod(find("answer_friend"), "clicked");
    EXPECT_TRUE(find("answer_friend")->property("lit").toBool());
    find("answer_work")->setProperty("hovering", true);
    shoot(QStringLiteral("source"));
    expectOneSizeWhole(OnboardingAnswers::sources());
    // The fake clock stands still until this line, however long the picture took. The list then
    // holds "friend" exactly once.
    clock->advance(QuestionStepModel::kPickDelay);
    EXPECT_EQ(picks, QStringList{QStringLiteral("friend")});
}

// Signing in comes first because the texts are made from the session's user, which is dereferenced
// below. Each row opens the screen afresh, and Return must finish it exactly once.
TEST_F(AccountScreensRenderTest, TheReadyScreenWithAndWithoutANoteAndReturnPressesItsButton)
{
    signInAs(QStringLiteral("usr_demo"));
    const struct {
        const char *name;
        std::optional<QString> noteId;
        bool pending;
    } rows[] = {{"ready-note", QStringLiteral("note_1"), false}, {"ready-pending", std::nullopt, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto texts = ReadyTexts::ready(*session->user(), row.noteId, row.pending,
                                             armedKeyOf(nullptr, DictationKey::rightAlt),
                                             QStringLiteral("app.velto.test"));
        open("ReadyStep.qml", {{QStringLiteral("texts"), ReadyTexts::toMap(texts)}});
        EXPECT_EQ(text("readyFinish"), texts.button);
        EXPECT_EQ(find("readyFootNote")->property("note").toString(), texts.footNote);
        shoot(QString::fromLatin1(row.name));
        // finish is declared in QML and has no C++ member to point at, so the spy takes it by its
        // signature.
        QSignalSpy finish(root.get(), SIGNAL(finish()));
        pressReturn();
        EXPECT_EQ(finish.count(), 1);
    }
}
