// The floating panel's view drawn offscreen in the states users meet it in,
// each saved to shell-shots/spotter-*.png beside the test; the questions are
// answered by the stand-in's chat service.

#include "Backend/Backend.h"
#include "Design/Theme.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Settings/Store/Settings.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Spotter/SpotterPanelModel.h"
#include "Platform/Http/QtHttpTransport.h"
#include "Platform/Sim/SimLoginItem.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"
#include "Support/RunTask.h"

#include "ChatService.h"
#include "NotesBook.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QSignalSpy>

Q_IMPORT_QML_PLUGIN(Velto_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velto_SpotterPlugin)
Q_IMPORT_QML_PLUGIN(Velto_ThinkingOrbsPlugin)

using namespace Velto;

namespace {

// A front window and a heard conversation, so answers carry their chips.
class FixedSources : public SpotterSources {
public:
    QList<Turn> transcript() const override
    {
        return {Turn{QStringLiteral("t1"), Turn::Who::other, QStringLiteral("Ann"), 0,
                     QStringLiteral("Can you send the numbers by Friday?")}};
    }
    QCoro::Task<std::optional<SpotterScreen::Read>> readScreen(CancelToken) override
    {
        co_return SpotterScreen::Read{QStringLiteral("Firefox"), QStringLiteral("Quarterly numbers: 1.2M")};
    }
};

class SpotterViewRenderTest : public ::testing::Test {
protected:
    SpotterViewRenderTest() : settings(&defaults, &loginItem) {}
    void SetUp() override
    {
        Testing::useSoftwareScene();
        ASSERT_NE(server.start(), 0);
        chat = Standin::installChat(server, std::make_shared<Standin::NotesBook>(),
                                    Standin::bearerOwner("t", QStringLiteral("usr_ada")));
        chat->chunkMs = 1;
        spotter = std::make_unique<SpotterController>(
            &settings, &capture,
            APIClient(Backend::BaseUrls::at(server.baseUrl()), &transport,
                      []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }),
            &defaults);
        model = std::make_unique<SpotterPanelModel>(spotter.get());
        Testing::prepareEngine(engine);
        messages.watch(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Spotter/SpotterView.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}})));
        ASSERT_TRUE(root);
    }
    void TearDown() override
    {
        root.reset();
        window.reset();
    }
    void shoot(const QString &name, QSize size)
    {
        window = Testing::showInWindow(root.get(), size);
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/spotter-%1.png").arg(name)));
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        messages.clear();
    }
    QString text(const char *name) const
    {
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(const char *name) const
    {
        auto *item = root->findChild<QQuickItem *>(QLatin1String(name));
        return item && item->isVisible();
    }
    void askAndWait()
    {
        spotter->ask();
        ASSERT_TRUE(Testing::waitUntil([&] { return !spotter->store()->busy(); }, std::chrono::seconds(10)));
    }

    Standin::StandinServer server;
    std::shared_ptr<Standin::ChatService> chat;
    Platform::QtHttpTransport transport;
    Platform::UserDefaults defaults;
    Platform::Sim::SimLoginItem loginItem;
    Settings settings;
    CaptureStore capture;
    std::unique_ptr<SpotterController> spotter;
    std::unique_ptr<SpotterPanelModel> model;
    QQmlEngine engine;
    Testing::QmlMessages messages;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(SpotterViewRenderTest, PillAndIdleCard)
{
    spotter->show();
    shoot(QStringLiteral("pill"), QSize(440, 52));
    spotter->open(false);
    shoot(QStringLiteral("idle"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterEmptyLine"));
    EXPECT_EQ(text("spotterEmptyLine"), model->look().emptyLine);
    EXPECT_EQ(text("spotterAsk"), QStringLiteral("Help"));
}

TEST_F(SpotterViewRenderTest, AnAnswerWithChipsAndAFailure)
{
    spotter->store()->setSources(std::make_shared<FixedSources>());
    spotter->store()->setInput(QStringLiteral("What should I answer?"));
    askAndWait();
    ASSERT_EQ(spotter->store()->phase(), SpotterStore::Phase::done());
    shoot(QStringLiteral("answer"), QSize(640, 540));
    EXPECT_EQ(text("spotterHeader"), QStringLiteral("What should I answer?"));
    EXPECT_EQ(text("spotterAnswer"), spotter->store()->answer());
    EXPECT_TRUE(model->look().chips.contains(QStringLiteral("Used screen: Firefox")));

    chat->failNextAnswer(Standin::ChatService::AnswerFailure::forbidden);
    spotter->store()->setInput(QString());
    askAndWait();
    shoot(QStringLiteral("failure"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterFailure"));
    EXPECT_EQ(text("spotterFailure"), QStringLiteral("Velto Spotter isn't turned on for this account."));
    EXPECT_EQ(text("spotterHeader"), QStringLiteral("Help with this moment"));
}

// The guided tour's card on each step, with motion and with reduced motion:
// shell-shots/spotter-tour-<step>[-still].png.
TEST_F(SpotterViewRenderTest, TheTourCardOnEachStep)
{
    auto *theme = engine.singletonInstance<Design::Theme *>(qmlTypeId("Velto.Design", 1, 0, "Theme"));
    ASSERT_TRUE(theme);
    const auto item = [&](const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); };
    spotter->show();
    shoot(QStringLiteral("tour-none"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterTourTitle")); // nothing drawn without a tour

    const char *names[] = {"welcome", "permissions", "showhide", "move", "ask", "listen", "modes", "privacy", "done"};
    for (const bool still : {false, true}) {
        theme->setReduceMotion(still);
        spotter->startLearning();
        for (int i = 0; i < SpotterLearnFlow::stepCount; ++i) {
            SCOPED_TRACE(names[i]);
            ASSERT_EQ(int(spotter->learn()->step), i);
            const SpotterLearnLook &look = model->tour()->look();
            shoot(QStringLiteral("tour-%1%2").arg(QLatin1String(names[i]), still ? QStringLiteral("-still") : QString()),
                  QSize(640, 540));
            EXPECT_EQ(text("spotterTourTitle"), look.title);
            EXPECT_EQ(item("spotterTourTitle")->property("identity").toString(), QStringLiteral("t-") + look.title);
            EXPECT_EQ(text("spotterTourBody"), look.body);
            EXPECT_EQ(item("spotterTourBody")->property("identity").toString(), QStringLiteral("b-") + look.body);
            EXPECT_EQ(text("spotterTourMain"), look.mainTitle);
            EXPECT_EQ(shown("spotterTourBack"), i != 0);
            EXPECT_EQ(shown("spotterTourKey"), look.cue == SpotterLearnLook::Cue::key);
            if (look.cue == SpotterLearnLook::Cue::key) {
                EXPECT_EQ(text("spotterTourKey"), look.press);
                EXPECT_EQ(shown("spotterTourRing"), !still);
            }
            if (i + 1 < SpotterLearnFlow::stepCount)
                QMetaObject::invokeMethod(item("spotterTourMain"), "clicked");
        }
    }
    theme->setReduceMotion(false);

    // A waiting step done shows the check mark and "Next"; the main button
    // on the last step ends the tour as "Skip guide" does.
    spotter->startLearning();
    spotter->learnNext();
    spotter->learnNext();
    spotter->perform(SpotterAction::toggle);
    spotter->perform(SpotterAction::toggle);
    spotter->open(false);
    shoot(QStringLiteral("tour-showhide-done"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterTourDone"));
    EXPECT_EQ(text("spotterTourMain"), QStringLiteral("Next"));
    QMetaObject::invokeMethod(item("spotterTourBack"), "clicked");
    EXPECT_EQ(spotter->learn()->step, SpotterLearnFlow::Step::permissions);
    QMetaObject::invokeMethod(item("spotterTourSkip"), "clicked");
    EXPECT_FALSE(spotter->learning());
    EXPECT_TRUE(spotter->learned());
    shoot(QStringLiteral("tour-after"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterTourTitle"));
    EXPECT_TRUE(shown("spotterEmptyLine"));
}

TEST_F(SpotterViewRenderTest, TheTourSpeaksTheUsersShortcutsElseTheDefaults)
{
    spotter->startLearning();
    spotter->learnNext();
    spotter->learnNext();
    SpotterTourModel *tour = model->tour();
    EXPECT_EQ(tour->title(), QStringLiteral("Hide Spotter using Super+\\"));
    EXPECT_EQ(tour->press(), QStringLiteral("Super+\\"));

    // A changed shortcut shows at once in the title and the key cap.
    QSignalSpy changed(tour, &SpotterTourModel::changed);
    spotter->keys()->setKeys(
        {{SpotterAction::toggle, {quint16(40), SpotterShortcut::control | SpotterShortcut::option, QStringLiteral("K")}}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tour->title(), QStringLiteral("Hide Spotter using Ctrl+Alt+K"));
    EXPECT_EQ(tour->press(), QStringLiteral("Ctrl+Alt+K"));

    // The ask and listen steps fall back to their defaults.
    spotter->learnNext();
    spotter->learnNext();
    EXPECT_EQ(tour->press(), QStringLiteral("Super+Return"));
    spotter->learnNext();
    EXPECT_EQ(tour->press(), QStringLiteral("Super+Shift+\\"));
}
