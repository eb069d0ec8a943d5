// Text with a line break, accents and an emoji lands in real fields by each
// way of the ladder, read back over AT-SPI and from the fixture itself.

#include "DesktopRig.h"
#include "Features/Dictation/Focus/FocusProbe.h"
#include "Features/Dictation/Insert/Inserter.h"
#include "Platform/Accessibility/AtspiDesktop.h"
#include "Platform/Accessibility/AtspiWriter.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Keys/X11KeySource.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

using Rig = Testing::DesktopRig;

const QString dictated = QStringLiteral("Line one\nCaf\u00e9 \u00fc \U0001F600");
const QString dictatedEscaped = QStringLiteral("Line one\\nCaf\u00e9 \u00fc \\U0001F600");

} // namespace

TEST(InsertDesktop, LandsInTheQtFieldByEachWay)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    auto fixture = Testing::privateDesktop->startQtFixture();
    if (!fixture || !fixture->ok())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("the Qt fixture did not start");
    Rig rig;
    ASSERT_TRUE(rig.keys.canPost());
    ASSERT_TRUE(waitUntil([&] { return rig.desktop.busAnswers(); }, std::chrono::seconds(10)));

    // The key source of the display sees none of the posted keys as the user's.
    Platform::Keys::X11KeySource source(rig.posted, {Testing::privateDesktop->display()});
    QList<Platform::Keys::RawKeyEvent> userKeys;
    auto tap = source.createTap([&](const Platform::Keys::RawKeyEvent &e) {
        userKeys << e;
        return true;
    });

    using S = InsertStrategy;
    for (S strategy : {S::accessible, S::pasteKeys, S::pasteMenu, S::keys}) {
        SCOPED_TRACE(rawValue(strategy).toStdString());
        rig.inserter.onlyTry(QList<S>{strategy});
        // The menu way gives each call over the accessibility bus 100 ms, and
        // counts a fixture held longer by a loaded machine as a failed paste,
        // as it must; a walk that can't find or press the item fails all three.
        const int tries = strategy == S::pasteMenu ? 3 : 1;
        std::optional<InsertResult> r;
        for (int t = 0; t < tries && !(r && r->outcome.is<InsertOutcome::Landed>()); ++t) {
            ASSERT_TRUE(fixture->command(QStringLiteral("text multi ")));
            ASSERT_TRUE(fixture->command(QStringLiteral("focus multi")));
            const auto target = rig.focusOf(fixture->pid());
            ASSERT_TRUE(target);
            r = runTask(rig.inserter.insert(dictated, *target), std::chrono::seconds(20));
        }
        ASSERT_TRUE(r->outcome.is<InsertOutcome::Landed>()) << rig.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r->outcome.as<InsertOutcome::Landed>()->method, methodOf(strategy));
        EXPECT_TRUE(r->outcome.as<InsertOutcome::Landed>()->verified) << "read back over AT-SPI";
        EXPECT_TRUE(fixture->commandServing(QStringLiteral("value multi ") + dictatedEscaped))
            << "the fixture's own text";
    }
    if (tap) {
        // A key from another tool still counts as the user's.
        Testing::XClient other(Testing::privateDesktop->display());
        ASSERT_TRUE(other.ok());
        other.key(0x61, true);
        other.key(0x61, false);
        waitUntil([&] { return userKeys.size() >= 2; });
        EXPECT_EQ(userKeys.size(), 2) << "only the other tool's key";
    }
}

TEST(InsertDesktop, TypesOneLineIntoTheGtkEntry)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    QString why;
    auto gtk = Testing::privateDesktop->startGtkFixture(&why);
    if (!gtk)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE(why.toStdString().c_str());
    Rig rig;
    ASSERT_TRUE(waitUntil([&] { return rig.desktop.busAnswers(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(gtk->command(QStringLiteral("activate")));
    const auto target = rig.focusOf(gtk->pid());
    ASSERT_TRUE(target);
    const QString line = QStringLiteral("Caf\u00e9 \u00fc \U0001F600");
    const InsertResult r = runTask(rig.inserter.insert(line, *target), std::chrono::seconds(20));
    ASSERT_TRUE(r.outcome.is<InsertOutcome::Landed>()) << rig.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.outcome.as<InsertOutcome::Landed>()->verified);
    EXPECT_TRUE(gtk->commandServing(QStringLiteral("value ") + line));
}
