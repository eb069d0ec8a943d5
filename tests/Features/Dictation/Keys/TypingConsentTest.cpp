// When the desktop is asked to lend its keyboard, against a scripted
// keyboard and a fake clock: never before sign-in, never during a
// dictation, never over another window, and only after Velto's own line;
// a refusal is asked again on the user's word, not before.

#include "Features/Dictation/Keys/TypingConsent.h"
#include "Features/Shell/Navigation.h"

#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/FakeRemoteKeyboard.h"

#include <gtest/gtest.h>

using namespace Velto;
using Platform::Keys::RemoteKeyboard;
using Platform::Sim::FakeClock;
using Platform::Sim::FakeRemoteKeyboard;
using State = RemoteKeyboard::State;

namespace {

struct Desk {
    FakeRemoteKeyboard keyboard;
    FakeClock clock;
    bool signedIn = false;
    bool dictating = false;
    int windowsShown = 0;
    Navigation navigation;
    std::unique_ptr<TypingConsent> consent;

    Desk()
    {
        keyboard.startsAs = State::starting;
        TypingConsent::Deps deps;
        deps.keyboard = &keyboard;
        deps.clock = &clock;
        deps.signedIn = [this] { return signedIn; };
        deps.dictating = [this] { return dictating; };
        deps.navigation = &navigation;
        QObject::connect(&navigation, &Navigation::mainWindowWanted, [this] { ++windowsShown; });
        consent = std::make_unique<TypingConsent>(std::move(deps));
    }
    void signIn()
    {
        signedIn = true;
        consent->update();
    }
    void lineTime() { clock.advance(TypingConsent::lineFirst); }
};

TEST(TypingConsent, TheDesktopAsksOnlyWhenSignedInAfterVeltosLineOverItsWindow)
{
    Desk desk;
    desk.consent->setWindowActive(true, QStringLiteral("x11:3c00007"));
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 0) << "nothing asked over the welcome or the sign-in";
    EXPECT_TRUE(desk.consent->line().isEmpty());

    desk.signIn();
    EXPECT_EQ(desk.keyboard.starts, 0) << "Velto's line comes first";
    EXPECT_TRUE(desk.consent->line().contains(u"keyboard")) << desk.consent->line().toStdString();
    EXPECT_EQ(desk.consent->block(), TypingBlock::keyboardNotLent);
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 1);
    EXPECT_EQ(desk.keyboard.parentWindow, "x11:3c00007") << "the dialog goes over the window that has the keyboard";
    // The line stays while the desktop's dialog asks, then goes.
    EXPECT_TRUE(desk.consent->line().contains(u"asking")) << desk.consent->line().toStdString();
    desk.keyboard.set(State::ready);
    EXPECT_TRUE(desk.consent->line().isEmpty());
    EXPECT_EQ(desk.consent->block(), TypingBlock::accessibility) << "nothing of the keyboard's keeps words back";
}

TEST(TypingConsent, NoDialogWhileADictationRunsOrAnotherWindowHasTheKeyboard)
{
    Desk desk;
    desk.dictating = true;
    desk.consent->setWindowActive(true);
    desk.signIn();
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 0) << "a dialog would take the keyboard from the field dictated into";
    EXPECT_TRUE(desk.consent->line().isEmpty());

    desk.dictating = false;
    desk.consent->update();
    // The user leaves Velto's window while its line shows: no dialog then,
    // and Velto's line again first when the user is back.
    desk.consent->setWindowActive(false);
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 0);
    EXPECT_TRUE(desk.consent->line().isEmpty());
    desk.consent->setWindowActive(true);
    EXPECT_FALSE(desk.consent->line().isEmpty());
    desk.clock.advance(TypingConsent::lineFirst / 2);
    EXPECT_EQ(desk.keyboard.starts, 0) << "the full line's time, counted afresh";
    desk.clock.advance(TypingConsent::lineFirst / 2);
    EXPECT_EQ(desk.keyboard.starts, 1);
}

TEST(TypingConsent, AKeptAnswerIsAskedAtOnceUnseenAndAClosedKeyboardByTheSameRules)
{
    Desk desk;
    desk.keyboard.remembers = true;
    desk.keyboard.startsAs = State::ready;
    desk.signIn();
    EXPECT_EQ(desk.keyboard.starts, 1) << "the desktop asks the user nothing: no need to wait for the window";
    EXPECT_TRUE(desk.consent->line().isEmpty());

    // The desktop closes the session during a dictation: asked again only
    // once the dictation is over.
    desk.dictating = true;
    desk.keyboard.set(State::off);
    EXPECT_EQ(desk.keyboard.starts, 1);
    desk.dictating = false;
    desk.consent->update();
    EXPECT_EQ(desk.keyboard.starts, 2);

    // Without a kept answer (GNOME 43) the dialog comes again: after the line.
    desk.keyboard.remembers = false;
    desk.keyboard.set(State::off);
    EXPECT_EQ(desk.keyboard.starts, 2);
    desk.consent->setWindowActive(true);
    EXPECT_FALSE(desk.consent->line().isEmpty());
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 3);
}

TEST(TypingConsent, AfterANoTheUserAsksAgainWithoutARestart)
{
    Desk desk;
    desk.consent->setWindowActive(true);
    desk.signIn();
    desk.lineTime();
    desk.keyboard.failedAs = RemoteKeyboard::Refusal::declined;
    desk.keyboard.set(State::failed);
    EXPECT_EQ(desk.consent->block(), TypingBlock::keyboardDeclined);
    EXPECT_TRUE(desk.consent->canAskAgain());
    desk.consent->update();
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 1) << "a no is not asked again unbidden";

    // "Ask again" in the island: Velto's window comes forward, where the
    // line shows before the dialog, even where the desktop kept an answer.
    desk.keyboard.remembers = true;
    desk.consent->setWindowActive(false);
    desk.consent->askAgain();
    EXPECT_EQ(desk.windowsShown, 1);
    EXPECT_FALSE(desk.consent->canAskAgain());
    EXPECT_EQ(desk.keyboard.starts, 1);
    desk.consent->setWindowActive(true, QStringLiteral("x11:3c00009"));
    EXPECT_FALSE(desk.consent->line().isEmpty());
    desk.lineTime();
    EXPECT_EQ(desk.keyboard.starts, 2);
    EXPECT_EQ(desk.keyboard.parentWindow, "x11:3c00009");
    desk.keyboard.set(State::ready);
    EXPECT_FALSE(desk.consent->canAskAgain());
}

TEST(TypingConsent, SaysTheCauseThatHolds)
{
    struct Case {
        const char *name;
        State state;
        RemoteKeyboard::Refusal refusal;
        TypingBlock block;
        bool askAgain;
    };
    const Case cases[] = {
        {"not asked yet", State::off, RemoteKeyboard::Refusal::none, TypingBlock::keyboardNotLent, false},
        {"asking", State::starting, RemoteKeyboard::Refusal::none, TypingBlock::keyboardNotLent, false},
        {"declined", State::failed, RemoteKeyboard::Refusal::declined, TypingBlock::keyboardDeclined, true},
        {"no portal", State::failed, RemoteKeyboard::Refusal::noPortal, TypingBlock::noPortal, false},
        {"portal failing", State::failed, RemoteKeyboard::Refusal::failing, TypingBlock::portalFailing, true},
        {"lent", State::ready, RemoteKeyboard::Refusal::none, TypingBlock::accessibility, false},
    };
    for (const Case &c : cases) {
        Desk desk;
        desk.keyboard.failedAs = c.refusal;
        desk.keyboard.set(c.state);
        EXPECT_EQ(desk.consent->block(), c.block) << c.name;
        EXPECT_EQ(desk.consent->canAskAgain(), c.askAgain) << c.name;
    }
}

} // namespace
