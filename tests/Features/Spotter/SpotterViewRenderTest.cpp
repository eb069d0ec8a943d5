// The floating panel's view drawn offscreen in the states users meet it in,
// each saved to shell-shots/spotter-*.png beside the test; the questions are
// answered by the stand-in's chat service.

#include "Backend/Backend.h"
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
#include "Support/SpeechTurns.h"

#include "ChatService.h"
#include "NotesBook.h"
#include "SimEars.h"
#include "StandinServer.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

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
    // What the ears' own audio runs on, when a test gives them ears.
    Testing::SimEars ears;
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

TEST_F(SpotterViewRenderTest, DeafEarsAndTheListeningStrip)
{
    EXPECT_FALSE(model->listenButton()) << "nothing to hear with: no Listen";
    spotter->setEars(ears.deps());
    EXPECT_TRUE(model->listenButton());

    ears.permission.current = Platform::MicPermission::Status::denied;
    spotter->open(false);
    Testing::runTask(spotter->toggleListening());
    ASSERT_FALSE(spotter->listening());
    shoot(QStringLiteral("deaf"), QSize(640, 540));
    EXPECT_TRUE(shown("spotterEarsError"));
    EXPECT_EQ(text("spotterEarsError"), QString::fromUtf8(SpotterEars::permissionText));
    EXPECT_FALSE(shown("spotterStrip"));
    EXPECT_EQ(text("spotterListen"), QStringLiteral("Listen"));

    ears.permission.current = Platform::MicPermission::Status::authorised;
    model->toggleListening();
    ASSERT_TRUE(Testing::waitUntil([&] { return spotter->listening(); }));
    shoot(QStringLiteral("listening-quiet"), QSize(640, 540));
    EXPECT_FALSE(shown("spotterEarsError"));
    EXPECT_TRUE(shown("spotterStrip"));
    EXPECT_TRUE(shown("spotterLive"));
    EXPECT_EQ(text("spotterListen"), QStringLiteral("Stop"));
    EXPECT_TRUE(model->rows().isEmpty()) << "the strip says it is listening";

    ASSERT_EQ(ears.sockets.count(), 2);
    ears.sockets.sockets()[0]->receiveText(
        Testing::turnJson(0, QStringLiteral("I think we can ship on Friday if the last tests pass tonight."), true));
    ears.sockets.sockets()[1]->receiveText(Testing::turnJson(
        0,
        QStringLiteral("Which Friday? The one before the holidays, or the week after, when everyone is back and the "
                       "release notes are written, reviewed and translated into every language we sell in?"),
        true));
    ears.sockets.sockets()[1]->receiveText(Testing::turnJson(1, QStringLiteral("And who signs it off"), false));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->rows().size() == 2; }));
    shoot(QStringLiteral("listening"), QSize(640, 540));
    const QVariantMap them = model->rows().last().toMap();
    EXPECT_EQ(them.value("label").toString(), QStringLiteral("Them"));
    EXPECT_TRUE(them.value("text").toString().endsWith(QStringLiteral("every language we sell in? And who signs it off")));
}

