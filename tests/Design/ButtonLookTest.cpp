// The button look per variant, size and state.

#include "Design/ButtonLook.h"
#include "Design/Theme.h"

#include <gtest/gtest.h>

using namespace Velto::Design;
using V = ButtonLook::Variant;
using S = ButtonLook::Size;

namespace {
// QColor compares stored channel values, so the expected whites are built from fractions to round
// in the same way throughout the table.
QColor white(double a)
{
    return QColor::fromRgbF(1, 1, 1, float(a));
}

// The defaults describe an enabled, idle button. The table fills this by position: {true, true} is
// hovered, {false} is disabled, and {true, true, false, true} is hovered while loading. Reordering
// the fields would change the meaning of those rows without a compile error.
struct State {
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool loading = false;
};

// Sets every state flag, including those left at their default, so a look depends on the row alone
// and not on what a new ButtonLook starts with.
void set(ButtonLook &look, V v, State s)
{
    look.setVariant(v);
    look.setEnabled(s.enabled);
    look.setHovered(s.hovered);
    look.setPressed(s.pressed);
    look.setLoading(s.loading);
}
} // namespace

struct LookCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest requires.
    const char *name;
    V variant;
    State state;
    QColor foreground;
    QColor fill;
    QColor border;
    double borderWidth;
    QColor shadow;
};

class ButtonLookColours : public ::testing::TestWithParam<LookCase> {};

TEST_P(ButtonLookColours, FollowTheVariantAndState)
{
    const LookCase &c = GetParam();
    ButtonLook look;
    set(look, c.variant, c.state);
    EXPECT_EQ(look.foreground(), c.foreground);
    EXPECT_EQ(look.fillColor(), c.fill);
    EXPECT_EQ(look.borderColor(), c.border);
    EXPECT_DOUBLE_EQ(look.borderWidth(), c.borderWidth);
    EXPECT_EQ(look.shadowColor(), c.shadow);
}

// Qt::transparent is black with alpha 0. The colours are compared channel by channel, so white(0)
// would not equal it even though both are invisible.
const QColor none = Qt::transparent;
const QColor primaryShadow = QColor::fromRgbF(0, 0, 0, 0.28f);

// Hovering lights a button only while it is enabled and not loading: primary goes from 0.92 to 1,
// but its loading row stays at 0.92. Disabled wins over hovered and pressed, and takes the border
// and shadow from primary. Loading leaves the foreground and shadow as they were. Ghost has no
// fill to brighten, so its text colour changes instead.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonLookColours,
    ::testing::Values(
        LookCase{"primary", V::Primary, {}, ButtonLook::ink(), white(0.92), white(0.6), 0.5, primaryShadow},
        LookCase{"primaryLit", V::Primary, {true, true}, ButtonLook::ink(), white(1), white(0.6), 0.5, primaryShadow},
        LookCase{"primaryDisabledHovered", V::Primary, {false, true, true}, white(0.3), white(0.06), none, 0, none},
        LookCase{"primaryLoadingHovered",
                 V::Primary,
                 {true, true, false, true},
                 ButtonLook::ink(),
                 white(0.92),
                 white(0.6),
                 0.5,
                 primaryShadow},
        LookCase{"secondary", V::Secondary, {}, white(1), white(0.08), white(0.14), 1, none},
        LookCase{"secondaryLit", V::Secondary, {true, true}, white(1), white(0.13), white(0.14), 1, none},
        LookCase{
            "accent", V::Accent, {}, white(1), Theme::primary(), white(0.18), 0.5, Theme::alpha(Theme::primary(), 0.3)},
        LookCase{"accentLit",
                 V::Accent,
                 {true, true},
                 white(1),
                 ButtonLook::irisHover(),
                 white(0.18),
                 0.5,
                 Theme::alpha(Theme::primary(), 0.3)},
        LookCase{"accentLoadingHovered",
                 V::Accent,
                 {true, true, false, true},
                 white(1),
                 Theme::primary(),
                 white(0.18),
                 0.5,
                 Theme::alpha(Theme::primary(), 0.3)},
        LookCase{"ghost", V::Ghost, {}, Theme::secondary(), none, none, 0, none},
        LookCase{"ghostLit", V::Ghost, {true, true}, white(1), none, none, 0, none},
        LookCase{"ghostDisabled", V::Ghost, {false}, white(0.3), none, none, 0, none}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ButtonLook, GhostHasNoBackgroundAtAll)
{
    ButtonLook look;
    look.setVariant(V::Ghost);
    EXPECT_FALSE(look.hasBackground());
    look.setVariant(V::Secondary);
    EXPECT_TRUE(look.hasBackground());
    // The material needs an enabled button; the same secondary look loses it as soon as it is
    // disabled.
    EXPECT_TRUE(look.material());
    look.setEnabled(false);
    EXPECT_FALSE(look.material());
}

TEST(ButtonLook, SizesGiveFontHeightAndPadding)
{
    // Font and height follow the size alone. The padding also depends on the variant and the icon:
    // a large ghost gets 10 where a large primary gets 24, and the icon rows get 0 for both
    // variants tried.
    const struct {
        S size;
        V variant;
        bool icon;
        double font, height, pad;
    } cases[] = {
        {S::Small, V::Primary, false, 12, 28, 14}, {S::Medium, V::Primary, false, 13, 34, 18},
        {S::Large, V::Primary, false, 14, 42, 24}, {S::Large, V::Ghost, false, 14, 42, 10},
        {S::Medium, V::Ghost, true, 13, 34, 0},    {S::Medium, V::Accent, true, 13, 34, 0},
    };
    for (const auto &c : cases) {
        ButtonLook look;
        look.setSize(c.size);
        look.setVariant(c.variant);
        look.setIcon(c.icon);
        EXPECT_EQ(look.fontPixelSize(), c.font);
        EXPECT_EQ(look.height(), c.height);
        // The inputs are streamed because all rows share one test, and the message would otherwise
        // not tell which row failed.
        EXPECT_EQ(look.sidePadding(), c.pad) << int(c.size) << int(c.variant) << c.icon;
    }
}

TEST(ButtonLook, PressShrinksOnlyWhileEnabledEvenWhenLoading)
{
    ButtonLook look;
    look.setPressed(true);
    EXPECT_DOUBLE_EQ(look.scale(), 0.97);
    look.setLoading(true);
    EXPECT_DOUBLE_EQ(look.scale(), 0.97);
    // The button is still pressed and loading here, so being disabled is what brings the scale
    // back to 1.
    look.setEnabled(false);
    EXPECT_DOUBLE_EQ(look.scale(), 1.0);
}

TEST(ButtonLook, SpinnerIsInkOnPrimaryAndWhiteElsewhere)
{
    ButtonLook look;
    // No variant has been set yet, so this reads the colour a new look starts with.
    EXPECT_EQ(look.spinnerColor(), ButtonLook::ink());
    look.setVariant(V::Accent);
    EXPECT_EQ(look.spinnerColor(), white(1));
}
