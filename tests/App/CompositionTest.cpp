// The application's real composition: the root object built as main builds
// it, on the real platform (a private X display, session and accessibility
// buses, a private sound server), with every seam of the dictation
// controller, the capture store, the upload center, the meeting detector and
// the notes page host filled, and every hand-over between features given.
// A seam left empty fails the test by name, unless it is in the list below
// of seams empty by design, each with its reason.

#include "AppOnDesktop.h"

#include "Backend/Backend.h"
#include "DesktopSession.h"
#include "App/NoteReadyNotifier.h"
#include "Features/Capture/CaptureStore.h"
#include "Features/Capture/RecordingHardware.h"
#include "Features/Dictation/Session/DictationController.h"
#include "Features/Meetings/MeetingDetector.h"
#include "Features/Notes/NotesPage.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Uploads/UploadCenter.h"
#include "Platform/Audio/PulseTestServer.h"
#include "Platform/Autostart/Autostart.h"
#include "Platform/Notifications/FreedesktopNotifications.h"
#include "Platform/Services.h"
#include "StandinServer.h"
#include "Support/SystemTest.h"
#include "Support/ServiceAddress.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

using namespace Velto;

namespace {

/// Seams the app leaves empty on purpose: the stage behind each works
/// without it. Each must really be empty, so this list stays exact.
const QHash<QString, QString> &emptyByDesign()
{
    static const QHash<QString, QString> reasons{
        // The controller's own stage runs when these are empty; tests put
        // doubles here.
        {QStringLiteral("Deps.levels"), QStringLiteral("the microphone's levels are shown")},
        {QStringLiteral("Deps.focus"), QStringLiteral("the focus probe reads the focus")},
        {QStringLiteral("Preparing.Deps.focus"), QStringLiteral("the focus probe reads the focus")},
        {QStringLiteral("Listening.Deps.levels"), QStringLiteral("the microphone's levels are shown")},
        {QStringLiteral("Deps.languageChoice"), QStringLiteral("the settings and the output rule choose")},
        {QStringLiteral("Deps.cleanUp"), QStringLiteral("the polish stage's own clean-up client")},
        {QStringLiteral("Deps.takeBackWork"), QStringLiteral("the controller's take-back stage")},
        {QStringLiteral("Deps.raceWatcher"), QStringLiteral("the race stage watches the race itself")},
        {QStringLiteral("Race.Deps.watcher"), QStringLiteral("the race stage watches the race itself")},
        {QStringLiteral("Deps.cloud"), QStringLiteral("the stream stage over the app's socket streams")},
        {QStringLiteral("Polish.Deps.cleanUp"), QStringLiteral("the polish stage's own clean-up client")},
        {QStringLiteral("Deps.landingSteps"), QStringLiteral("the after-insert, receipt and edit-watch stages")},
        {QStringLiteral("EditWatch.FieldReader.sameTarget"), QStringLiteral("the focus probe compares the targets")},
        {QStringLiteral("EditWatch.FieldReader.readValue"), QStringLiteral("the focus probe reads the field back")},
        {QStringLiteral("Deps.opener"), QStringLiteral("the app's permissions holder opens the settings")},
    };
    return reasons;
}

class Composition : public Testing::AppOnDesktop {
protected:
    void SetUp() override
    {
        startApp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    /// Every seam of the owners, named by owner and struct, and the
    /// hand-overs from one feature to another.
    Hooks all() const
    {
        Hooks hooks = prefixed(QStringLiteral("Dictation"), app->dictationController()->hooks());
        hooks += prefixed(QStringLiteral("Capture"), app->capture()->hooks());
        hooks += prefixed(QStringLiteral("Uploads"), app->uploads()->hooks());
        hooks += prefixed(QStringLiteral("Meetings"), app->meetings()->hooks());
        hooks += prefixed(QStringLiteral("NotesHost"), app->notesHost()->deps().hooks());
        hooks += Hooks{
            {QStringLiteral("NoteReady.screen"), app->noteReady()->screen() != nullptr},
            {QStringLiteral("Spotter.handovers"), app->spotter()->handovers() != nullptr},
            {QStringLiteral("UpdateIsland.choice"), app->updateIsland()->model()->choice() != nullptr},
        };
        return hooks;
    }
};

QString unprefixed(const QString &name)
{
    // "Dictation.Deps.insert" -> "Deps.insert"; the other owners keep theirs.
    return name.startsWith(QLatin1String("Dictation.")) ? name.mid(10) : name;
}

} // namespace

TEST_F(Composition, EverySeamOfTheRunningAppIsFilled)
{
    const Hooks hooks = all();
    QStringList empty, filledByDesign;
    for (const Hook &h : hooks) {
        const bool byDesign = emptyByDesign().contains(unprefixed(h.name));
        if (!h.filled && !byDesign)
            empty << h.name;
        if (h.filled && byDesign)
            filledByDesign << h.name;
    }
    EXPECT_TRUE(empty.isEmpty()) << "empty seams: " << empty.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(filledByDesign.isEmpty())
        << "listed as empty by design but filled: " << filledByDesign.join(QStringLiteral(", ")).toStdString();

    // The list names seams that exist, and the tables cover what this issue
    // found unwired.
    QStringList names;
    for (const Hook &h : hooks)
        names << unprefixed(h.name);
    for (auto it = emptyByDesign().constBegin(); it != emptyByDesign().constEnd(); ++it)
        EXPECT_TRUE(names.contains(it.key())) << it.key().toStdString();
    for (const char *wired :
         {"Deps.circles", "Listening.Deps.circles", "Deps.outputRule", "Deps.wake", "Deps.probe", "Deps.typing",
          "EditWatch.Deps.probe", "EditWatch.Deps.sync", "TakeBack.Deps.tail", "AfterInsert.Deps.keys",
          "Meetings.Deps.senses", "Meetings.Inputs.capture", "NotesHost.reveal", "Capture.hardware.mic",
          "Capture.saved", "Uploads.done", "NoteReady.screen", "Spotter.handovers", "UpdateIsland.choice"})
        EXPECT_TRUE(names.contains(QLatin1String(wired))) << wired;
}

TEST_F(Composition, AClearedSeamIsNamed)
{
    // The check above reads each table: clearing one seam shows under its name.
    DictationIsland::Deps island = app->dictationController()->island()->deps();
    island.work = nullptr;
    Hooks hooks = all();
    hooks += prefixed(QStringLiteral("Dictation.Cleared.Island.Deps"), island.hooks());
    QStringList empty;
    for (const Hook &h : hooks)
        if (!h.filled && !emptyByDesign().contains(unprefixed(h.name)))
            empty << unprefixed(h.name);
    EXPECT_EQ(empty, QStringList{QStringLiteral("Cleared.Island.Deps.work")});
}
