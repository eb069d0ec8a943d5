// Unicode strokes through XTest: a character the keyboard types goes out on
// its key (with Shift where the key types it shifted, and Caps Lock taken
// into account); one it lacks goes through a spare key bound for the
// moment, bound before the text's first key when the text is prepared.

#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "Platform/Sim/FakeClock.h"
#include "XvfbDisplay.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::Platform::Keys;
using Velto::Testing::waitUntil;

namespace {

class X11UnicodeStrokes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xvfb.ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        window = std::make_unique<Testing::XClient>(xvfb.name());
        if (!window->ok())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no XTest on the virtual display");
        ASSERT_TRUE(window->focusWindow());
        ASSERT_TRUE(poster.canPost());
    }

    static QList<char32_t> scalarsOf(const QString &text)
    {
        QList<char32_t> out;
        for (const uint scalar : text.toUcs4())
            out.append(char32_t(scalar));
        return out;
    }

    // What reached the window once `count` keys typed something.
    QList<quint32> typed(qsizetype count)
    {
        QList<quint32> out;
        waitUntil([&] {
            out += window->windowTyped();
            return out.size() >= count;
        });
        return out;
    }

    Testing::XvfbDisplay xvfb;
    std::unique_ptr<Testing::XClient> window;
    Platform::Sim::FakeClock clock;
    PostedKeys posted{clock};
    X11KeyPoster poster{posted, {xvfb.name()}};
};

} // namespace

TEST_F(X11UnicodeStrokes, TypesEachScalarOnItsKeyOrOnASpareAndGivesSparesBack)
{
    const QList<char32_t> scalars = {U'a', U'\u00e9', U'\U0001F600', U'A', U'?'};
    for (char32_t s : scalars)
        ASSERT_TRUE(poster.typeScalar(s));
    EXPECT_EQ(typed(scalars.size()), (QList<quint32>{0x61, 0xe9, 0x0101F600, 0x41, 0x3f}));
    // Each stroke was known as ours before it went, down and up, Shift too.
    EXPECT_EQ(posted.pending(), 2 * 5 + 2 * 2);
    // A capital and a shifted sign take the keyboard's keys, not spares.
    EXPECT_NE(window->keycode(0x61), 0);
    EXPECT_EQ(window->keycode(0x41), window->keycode(0x61));
    const int spareOfE = window->keycode(0xe9);
    EXPECT_NE(spareOfE, 0);
    EXPECT_NE(spareOfE, window->keycode(0x0101F600));

    // Once the target has read them, the spare keys are empty again.
    poster.releaseSpares();
    Testing::XClient later(xvfb.name()); // a fresh keymap, read after the release
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(later.keycode(0xe9), 0);
    EXPECT_EQ(later.keycode(0x0101F600), 0);
    EXPECT_NE(later.keycode(0x61), 0);
}

TEST_F(X11UnicodeStrokes, APreparedTextHasItsSparesBoundBeforeItsFirstKey)
{
    // "Café — Ünïcode": three characters the keyboard lacks, bound at once.
    const QString text = QStringLiteral("Caf\u00e9 \u2014 \u00dcn\u00efcode");
    poster.prepareScalars(scalarsOf(text));
    {
        Testing::XClient before(xvfb.name()); // the keymap before any key went
        ASSERT_TRUE(before.ok());
        for (quint32 sym : {0xe9u, 0x01002014u, 0xdcu, 0xefu})
            EXPECT_NE(before.keycode(sym), 0) << std::hex << sym;
        EXPECT_EQ(before.keycode(0x43), before.keycode(0x63)) << "a capital needs no spare";
    }
    for (char32_t s : scalarsOf(text))
        ASSERT_TRUE(poster.typeScalar(s));
    QList<quint32> expected;
    for (char32_t s : scalarsOf(text))
        expected << Keysym::ofScalar(s);
    EXPECT_EQ(typed(expected.size()), expected);
    poster.releaseSpares();
}

TEST_F(X11UnicodeStrokes, CapsLockDoesNotTurnTheCaseOfTypedLetters)
{
    window->key(0xffe5, true); // Caps Lock
    window->key(0xffe5, false);
    const QString text = QStringLiteral("aB1!");
    poster.prepareScalars(scalarsOf(text));
    for (char32_t s : scalarsOf(text))
        ASSERT_TRUE(poster.typeScalar(s));
    EXPECT_EQ(typed(4), (QList<quint32>{0x61, 0x42, 0x31, 0x21}));
    window->key(0xffe5, true);
    window->key(0xffe5, false);
}
