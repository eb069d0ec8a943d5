// The permissions and voice screens drawn offscreen in the states users meet
// them in, each saved to shell-shots/onboarding-*.png beside the test.

#include "Features/Dictation/HUD/DictationWidget.h"
#include "Features/Dictation/Keys/KeyPicker.h"
#include "Features/Dictation/Keys/KeySensor.h"
#include "Features/Onboarding/PermissionsStepModel.h"
#include "Features/Onboarding/VoiceStepModel.h"
#include "Features/Settings/Store/Settings.h"
#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeKeySource.h"
#include "Platform/Sim/FakeLocalKeyMonitor.h"
#include "Platform/Sim/ScriptedPermissionProbe.h"
#include "Platform/Sim/SimAutostart.h"
#include "Platform/Sim/SimServices.h"
#include "Platform/UserDefaults.h"
#include "Support/Animations.h"
#include "Support/OffscreenWindow.h"
#include "Support/QmlLoadCheck.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

using namespace Velto;
using Probe = Platform::Sim::ScriptedPermissionProbe;

namespace {

// Loads the real QML screens over real step models, checks a few items against the state, and
// saves a picture of each state. `open` creates a screen with its step and shows it in a window,
// `find` looks up items by object name, and `shoot` waits for animations, grabs the window and
// fails on any QML message. The engine, services and message log are set up once per test and
// shared by its shots. Wherever a screen is opened again, the previous root and window are dropped
// first.
class SetupStepsRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt Quick settles on its rendering backend with the first window, so this has to come
        // before one exists.
        Testing::useSoftwareScene();
        services = Platform::Sim::makeServices(dir.path());
        clock = Platform::Sim::fakeClock(services);
        Testing::prepareEngine(engine);
        // Listening starts before any screen is loaded, so that warnings raised while loading
        // count as well.
        messages.watch(engine);
    }
    /// The screen at `file` over `step`, shown in a window of the main window's size.
    void open(const char *file, QObject *step)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Onboarding/") + QLatin1String(file)));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The step is handed over as an initial property, so the screen's bindings find it when
        // they are first evaluated instead of running once against nothing.
        root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("step"), QVariant::fromValue(step)}})));
        ASSERT_TRUE(root);
        window = Testing::showInWindow(root.get(), QSize(900, 640));
    }
    /// The item named `name` among the visual children (a repeater's
    /// delegates are not the QObject children of anything here).
    QQuickItem *find(const char *name) const { return find(root.get(), QLatin1String(name)); }
    // Goes depth first and takes the item itself before its children, so the first match in that
    // order wins; null when no item bears the name. Visibility plays no part, so hidden items are
    // found too.
    static QQuickItem *find(QQuickItem *item, QLatin1String name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    void shoot(const QString &name)
    {
        // A grab in mid-animation would differ from run to run, so the screen has to come to rest
        // first.
        ASSERT_TRUE(Testing::waitForAnimations(window.get())) << name.toStdString();
        const QImage shot = window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-shots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/onboarding-%1.png").arg(name)));
        // Checked after the grab, so messages from drawing are included, and cleared below so that
        // the next shot answers only for its own.
        EXPECT_TRUE(messages.isEmpty()) << name.toStdString() << ":\n" << messages.text().toStdString();
        messages.clear();
    }

    QTemporaryDir dir;
    Platform::Services services;
    Platform::Sim::FakeClock *clock = nullptr;
    Testing::QmlMessages messages;
    QQmlEngine engine;
    // Members are destroyed in reverse order: the root item goes before its window, and both
    // before the engine that created the item.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace

TEST_F(SetupStepsRenderTest, ThePermissionsScreenWithNothingAllAndSystemAudioRefused)
{
    const struct {
        const char *name;
        Probe::States states;
        const char *grant;
    } rows[] = {
        {"permissions-nothing", {}, nullptr},
        {"permissions-all", {true, true, true, true}, "asked"},
        {"permissions-audio-refused", {true, true, true, true}, "denied"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        services.defaults->remove(QStringLiteral("systemAudioGrant"));
        if (row.grant)
            services.defaults->set(QStringLiteral("systemAudioGrant"), QString::fromLatin1(row.grant));
        Probe probe;
        probe.set(row.states);
        // Both the ask for system audio and the news of grants are left empty, as this test only
        // draws the step and presses nothing.
        PermissionsStepModel step(
            {std::make_unique<Permissions>(&probe, Permissions::SystemAudio{services.defaults.get(), {}}), clock, {}},
            [] {});
        step.show();
        open("PermissionsStep.qml", &step);
        auto *next = find("permissionsContinue");
        ASSERT_TRUE(next);
        // Compared with the model, not with a fixed value: what is checked here is that the button
        // follows the step.
        EXPECT_EQ(next->isEnabled(), step.canContinue());
        // The row at index 1 is system audio. With "asked" it reads allowed and its button is
        // hidden; with "denied" the button shows, although every other grant is there.
        auto *audioAllow = find("allow1");
        ASSERT_TRUE(audioAllow);
        EXPECT_EQ(audioAllow->isVisible(), !step.allowed(PermissionsStepModel::systemAudio));
        shoot(QString::fromLatin1(row.name));
        // The step and its probe end with this pass, so the screen bound to them has to go first.
        root.reset();
        window.reset();
    }
}

TEST_F(SetupStepsRenderTest, TheVoiceScreenIdleHoldingRecordingAndWithWordsNotTyped)
{
    Platform::Sim::SimAutostart autostart;
    Settings settings(services.defaults.get(), &autostart);
    settings.setDictationKey(DictationKey::rightAlt);
    Platform::Sim::FakeKeySource source;
    source.allowed = false;
    KeySensor sensor(source, *clock);
    // The sensor gets the same key as the settings, so the screen cannot find the two disagreeing.
    sensor.arm(DictationKey::rightAlt);
    DictationWidget widget(DictationWidget::Deps{clock});
    Platform::Keys::FakeLocalKeyMonitor monitor;
    KeyPickerActivity pickers(monitor);
    std::optional<VoiceResult> result;
    // Stands in for whatever announces new results: changing its object name is the signal, and
    // `result` is what the step then reads.
    QObject news;
    VoiceStepDeps deps;
    deps.settings = &settings;
    deps.sensor = &sensor;
    deps.widget = &widget;
    deps.pickers = &pickers;
    deps.lastResult = [&] { return result; };
    deps.watchResults = [&](QObject *context, std::function<void()> then) {
        // Tying the connection to `context` ends it with that object, so `then` is not called for
        // a step that is gone.
        QObject::connect(&news, &QObject::objectNameChanged, context, then);
    };
    VoiceStepModel step(deps, [] {});
    step.show();
    open("VoiceStep.qml", &step);
    auto *orb = find("voiceOrb");
    ASSERT_TRUE(orb);
    EXPECT_EQ(orb->opacity(), 0);
    shoot(QStringLiteral("voice-idle"));

    widget.set(WidgetState::Listening{});
    // Read straight after the change, before any animation has had time to run, so the orb has to
    // be fully there at once.
    EXPECT_EQ(orb->opacity(), 1);
    shoot(QStringLiteral("voice-holding"));
    // Back to idle first, so that the next shot shows only the recording of a key.
    widget.set(WidgetState::Idle{});

    step.changeKey();
    EXPECT_EQ(find("voiceChangeKey")->property("text").toString(), QStringLiteral("Cancel"));
    EXPECT_FALSE(find("voiceContinue")->isEnabled());
    shoot(QStringLiteral("voice-recording-key"));
    // Ends the recording, so the last shot is about the words and not about the key.
    step.cancelKey();

    widget.set(WidgetState::NotTyped{NotTypedReason::needsPermission});
    // Set before the name changes: the signal calls the step directly, and the step has to find
    // the new result by then.
    result = VoiceResult{QStringLiteral("k1"), QStringLiteral("Notes for the Monday call"), 5, false};
    news.setObjectName(QStringLiteral("changed"));
    // The words still appear although they were typed nowhere; the reason in the widget's state
    // only adds the foot note.
    EXPECT_EQ(find("voiceText")->property("text").toString(), QStringLiteral("Notes for the Monday call"));
    EXPECT_EQ(find("voiceFootNote")->property("note").toString(),
              QStringLiteral("Velto can't type yet. Allow Accessibility in the previous step to type into any app."));
    shoot(QStringLiteral("voice-not-typed"));
}
