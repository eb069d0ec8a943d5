// Theme colours, lightening, font sizing, springs, icons and screen-share hiding.

#include "Design/Icons.h"
#include "Design/ScreenCapture.h"
#include "Design/Springs.h"
#include "Design/Theme.h"
#include "Platform/Sim/SimWindowSharing.h"

#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <functional>

using namespace Velto::Design;

TEST(Theme, ColoursAreWhiteAtAnOpacityExceptTheAccent)
{
    EXPECT_EQ(Theme::primary(), QColor(0x70, 0x63, 0xBE));
    const struct {
        QColor c;
        double a;
    } whites[] = {{Theme::text(), 1},
                  {Theme::secondary(), 0.62},
                  {Theme::tertiary(), 0.38},
                  {Theme::hairline(), 0.08},
                  {Theme::fill(), 0.06}};
    for (const auto &w : whites) {
        EXPECT_EQ(w.c.red(), 255);
        EXPECT_EQ(w.c.green(), 255);
        EXPECT_EQ(w.c.blue(), 255);
        // The tolerance is tighter than 8-bit alpha could meet: 0.08 rounded to 20/255 is 0.0784,
        // off by 0.0016. The opacities have to be stored finer than 0 to 255 steps.
        EXPECT_NEAR(w.c.alphaF(), w.a, 1e-3);
    }
    // rgb() reports alpha as opaque, so the top byte is masked off and the opacity gets its own
    // check below.
    EXPECT_EQ(Theme::dialogFill().rgb() & 0xFFFFFF, 0x1C1C20u);
    EXPECT_NEAR(Theme::dialogFill().alphaF(), 0.97, 1e-3);
}

struct LightenCase {
    const char *name;
    double fraction;
    double expected; // for the red 0.2 component of the probe colour
};

class LightenTest : public ::testing::TestWithParam<LightenCase> {};

TEST_P(LightenTest, MovesTowardWhiteWithTheFractionClamped)
{
    // 0.2 and 0.4 fall on exact steps of QColor's 16-bit channels (13107 and 26214 of 65535), so
    // storage rounding doesn't use up the 1e-5 tolerance.
    const QColor probe = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.4f);
    const QColor out = Theme::lighten(probe, GetParam().fraction);
    EXPECT_NEAR(out.redF(), GetParam().expected, 1e-5);
    EXPECT_NEAR(out.alphaF(), 0.4, 1e-5) << "alpha is kept";
}

// Half covers half of the 0.8 left to white: 0.2 + 0.4 = 0.6. Fractions outside 0 to 1 act as the
// nearer end. The names become test name suffixes, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fractions, LightenTest,
                         ::testing::Values(LightenCase{"zero", 0, 0.2}, LightenCase{"one", 1, 1},
                                           LightenCase{"negative", -0.5, 0.2}, LightenCase{"two", 2, 1},
                                           LightenCase{"half", 0.5, 0.6}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Theme, LightenOfPrimaryByHalf)
{
    const QColor out = Theme::lighten(Theme::primary(), 0.5);
    // Red is 112/255 = 0.4392; half of the remaining 0.5608 is added, giving 0.7196.
    EXPECT_NEAR(out.redF(), 0.7196078, 1e-4);
    EXPECT_NEAR(out.greenF(), 0.6941176, 1e-4);
    EXPECT_NEAR(out.blueF(), 0.8725490, 1e-4);
    EXPECT_DOUBLE_EQ(out.alphaF(), 1.0);
}

TEST(Theme, LightenOfAColourWithoutRgbFormIsUnchanged)
{
    EXPECT_FALSE(Theme::lighten(QColor(), 0.5).isValid());
}

TEST(Theme, FontsAreSizedInLogicalPixels)
{
    // Points are pixels * 72 / dpi: 13 * 72 / 96 = 9.75.
    EXPECT_DOUBLE_EQ(Theme::pointSizeForPixels(13, 96), 9.75);
    EXPECT_DOUBLE_EQ(Theme::pointSizeForPixels(11.5, 144), 5.75);
    const struct {
        QFont f;
        double px;
        QFont::Weight w;
    } fonts[] = {{Theme::vtTitle(), 26, QFont::Bold},       {Theme::vtSubtitle(), 14, QFont::Normal},
                 {Theme::vtHeading(), 15, QFont::DemiBold}, {Theme::vtBody(), 13, QFont::Normal},
                 {Theme::vtLabel(), 13, QFont::Medium},     {Theme::vtCaption(), 11.5, QFont::Medium},
                 {Theme::vtMono(), 12, QFont::Medium}};
    // Needs a QGuiApplication with a screen, because primaryScreen() is null without one and is
    // dereferenced here.
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (const auto &f : fonts) {
        EXPECT_NEAR(f.f.pointSizeF() * dpi / 72.0, f.px, 1e-6);
        EXPECT_EQ(f.f.weight(), f.w);
    }
    // QFontInfo describes the font actually matched, not the one asked for, so the machine running
    // this needs a fixed-pitch font.
    EXPECT_TRUE(QFontInfo(Theme::vtMono()).fixedPitch());
}

TEST(Springs, SettleAtTheTargetWithASmallOvershoot)
{
    for (double response : {0.12, 0.25}) {
        double peak = 0;
        // Samples 1001 points over twice the response time, long enough to catch the peak just
        // after the first crossing of 1.
        for (int i = 0; i <= 1000; ++i)
            peak = std::max(peak, Springs::progress(response * 2 * i / 1000.0, response, 0.85));
        EXPECT_GT(peak, 1.0);
        EXPECT_LT(peak, 1.01);
        // durationMs() is in milliseconds and progress() takes seconds. At that time the spring
        // may still be 0.005 off its target.
        EXPECT_NEAR(Springs::progress(Springs::durationMs(response) / 1000.0, response, 0.85), 1.0, 0.005);
    }
    EXPECT_EQ(Springs::progress(0, 0.12, 0.85), 0);
    const QEasingCurve press = Springs::press();
    EXPECT_EQ(press.valueForProgress(0), 0);
    // The easing curve must end on exactly 1 although the spring itself is only close to it, or an
    // animation would stop slightly off its end value.
    EXPECT_EQ(press.valueForProgress(1), 1);
    EXPECT_GT(press.valueForProgress(0.5), 0.9);
}

TEST(Icons, KnownNamesHaveAnSvgAndUnknownNamesNone)
{
    for (const char *name : {"checkmark", "xmark", "chevron.up.chevron.down", "waveform", "mic.fill", "video.fill"}) {
        EXPECT_TRUE(Icons::has(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(Icons::svg(QString::fromLatin1(name), Qt::red).contains("fill=\"#ff0000\"")) << name;
    }
    EXPECT_FALSE(Icons::has(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Icons::svg(QStringLiteral("no.such.symbol"), Qt::red).isEmpty());
}

TEST(Icons, EveryRegisteredIconIsBundled)
{
    // Walks the registry itself, so a name added without its SVG fails here with no change to the
    // test.
    for (const QString &name : Icons::names())
        EXPECT_FALSE(Icons::svg(name, Qt::white).isEmpty()) << name.toStdString();
}

namespace {
class FakeWindow : public QObject, public ShareAware {
public:
    explicit FakeWindow(std::function<bool()> source) : m_source(std::move(source)) {}
    bool hiddenInShares() const override { return m_source(); }

private:
    // Asked again on each hiddenInShares() call, so a switch flipped after construction is seen.
    // The lambdas below capture S by reference and must not outlive it.
    std::function<bool()> m_source;
};

using FakeLayer = Velto::Platform::Sim::SimWindowSharing;
using Velto::Platform::SharingType;
} // namespace

TEST(ScreenShare, ApplySetsOnlyShareAwareWindowsFromTheirSwitch)
{
    FakeLayer layer;
    ScreenShareVisibility S(layer);
    EXPECT_TRUE(S.meetingPanelsHidden());
    EXPECT_TRUE(S.circleHidden());

    // A plain QObject without ShareAware, which apply has to pass over.
    QObject mainWindow;
    const auto panels = [&S] { return S.meetingPanelsHidden(); };
    FakeWindow callCard(panels), handle(panels), ink([&S] { return S.circleHidden(); });
    layer.list = {&mainWindow, &callCard, &handle, &ink};

    S.setMeetingPanelsHidden(false); // applies
    using P = std::pair<QObject *, SharingType>;
    // Calls come in list order. The ink window is set too, although its switch didn't change: one
    // setter reapplies both switches.
    const QList<P> expected{P{&callCard, SharingType::readOnly}, P{&handle, SharingType::readOnly},
                            P{&ink, SharingType::none}};
    EXPECT_EQ(layer.calls, expected);

    layer.calls.clear();
    layer.list = {&mainWindow};
    S.apply();
    EXPECT_TRUE(layer.calls.isEmpty());

    Velto::Platform::LinuxWindowSharingLayer system;
    ScreenShareVisibility onSystem(system);
    EXPECT_FALSE(onSystem.supported()) << "Linux cannot keep windows out of captures";
    onSystem.apply(); // the system layer touches nothing
}

TEST(ScreenShare, AShareAwareWindowSetsItsOwnSharingWhenCreated)
{
    FakeLayer layer;
    ScreenShareVisibility S(layer);
    // Makes the two switches differ, so the values recorded below show which one each window
    // followed.
    S.setCircleHidden(false);
    {
        ShareAwareWindow callCard;
        callCard.setVisibility(&S);
        ShareAwareWindow ink;
        ink.setVisibility(&S);
        // Set after setVisibility(), so the ink window has to send its sharing again when it
        // changes switch. That makes the third call.
        ink.setCircleLayer(true);
        ASSERT_GE(layer.calls.size(), 3);
        EXPECT_EQ(layer.calls[0], std::make_pair(static_cast<QObject *>(&callCard), SharingType::none));
        EXPECT_EQ(layer.calls.last(), std::make_pair(static_cast<QObject *>(&ink), SharingType::readOnly));
    }
}
