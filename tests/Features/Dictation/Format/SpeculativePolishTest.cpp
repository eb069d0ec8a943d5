// The rules of polishing while the user speaks, as tables.

#include "Features/Dictation/Format/SpeculativePolish.h"

#include <gtest/gtest.h>

using namespace Velto;
namespace SP = Velto::SpeculativePolish;

namespace {

// Pins the rules for reusing polish results made while the user is still speaking. Cue and bullet
// checks spot texts that an early result cannot stand for, tail() finds the words early turns
// missed, and decide() turns such checks into a verdict with a reason. The remaining tests cover
// which early results may be used, how preceding text is gathered as context, and how several
// results become one. All of it runs on plain values, with no server or clock.
TEST(SpeculativePolish, CorrectionCuesAreWholeWords)
{
    // Case and punctuation are ignored, but the words must match whole and in full: "factually"
    // contains "actually" and still does not count, nor does "scratch" without "that".
    const std::pair<const char *, bool> cases[] = {
        {"send it, Scratch That! then go", true},
        {"Actually, no.", true},
        {"I mean it", true},
        {"no wait", true},
        {"factually right", false},
        {"scratch the surface", false},
        {"meaning", false},
    };
    for (const auto &[text, cue] : cases)
        EXPECT_EQ(SP::hasCorrectionCue(QString::fromUtf8(text)), cue) << text;
}

TEST(SpeculativePolish, BulletedLines)
{
    // A number needs a closing mark and then a space, which is why "3.14" is no bullet but "12.
    // twelve" is. One bulleted line anywhere is enough, and it may be indented.
    const std::pair<const char *, bool> cases[] = {
        {"3.14 is pi", false},      {"1) milk", true},    {"shopping\n  - eggs", true}, {"* bread", true},
        {"\xE2\x80\xA2 tea", true}, {"12. twelve", true}, {"-no space", false},         {"plain words", false},
    };
    for (const auto &[text, bulleted] : cases)
        EXPECT_EQ(SP::isBulleted(QString::fromUtf8(text)), bulleted) << text;
}

TEST(SpeculativePolish, TailIsWhatTheEarlyTurnsDoNotCover)
{
    const QString final = QStringLiteral("send the report to finance today");
    struct Case {
        QStringList raws;
        std::optional<QString> tail;
    };
    // An empty string means the early turns cover everything, while nullopt means they cannot be
    // used. The turns must match the start of the final text word for word, including case:
    // "reports" against "report" fails, as do turns that run past the end or an empty list.
    const Case cases[] = {
        {{QStringLiteral("send the report"), QStringLiteral("to finance")}, QStringLiteral("today")},
        {{QStringLiteral("send the reports")}, std::nullopt},
        {{QStringLiteral("send the report to finance today")}, QString()},
        {{}, std::nullopt},
        {{QStringLiteral("Send the report")}, std::nullopt},
        {{QStringLiteral("send the report to finance today and more")}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SP::tail(final, c.raws), c.tail) << c.raws.join(u'|').toStdString();
}

TEST(SpeculativePolish, DecideTakesTheFirstRuleThatHolds)
{
    const QString final = QStringLiteral("Send the report today.");
    struct Case {
        QString final;
        QStringList directives;
        std::optional<QString> early;
        SP::Verdict verdict;
    };
    // Without an early text the verdict is none, even if a directive is present. After that come
    // directive, cue, bullets and finally the text, so the reason names the first obstacle. The
    // text comparison ignores case and punctuation, which makes "Send the report today." a hit,
    // but two texts without any words never match.
    const Case cases[] = {
        {final, {QStringLiteral("bullets")}, std::nullopt, SP::Verdict::none()},
        {final, {QStringLiteral("shorten")}, final, SP::Verdict::miss(QStringLiteral("directive"))},
        {QStringLiteral("send it, no wait, keep it"), {}, final, SP::Verdict::miss(QStringLiteral("cue"))},
        {QStringLiteral("- eggs\n- milk"), {}, final, SP::Verdict::miss(QStringLiteral("bullets"))},
        {final, {}, QStringLiteral("send the report, today"), SP::Verdict::hit()},
        {final, {}, QStringLiteral("send the report today please"), SP::Verdict::miss(QStringLiteral("text"))},
        {QStringLiteral("..."), {}, QStringLiteral("..."), SP::Verdict::miss(QStringLiteral("text"))},
    };
    for (const Case &c : cases) {
        const SP::Verdict v = SP::decide(c.final, c.directives, c.early);
        EXPECT_EQ(v, c.verdict) << c.final.toStdString() << " -> " << v.name().toStdString() << " "
                                << v.reason.toStdString();
    }
    EXPECT_EQ(SP::Verdict::miss(QStringLiteral("cue")).name(), QStringLiteral("miss"));
}

TEST(SpeculativePolish, UsableAndBefore)
{
    auto result = [](PolishOutcome o) {
        return std::optional(PolishResult{QStringLiteral("x"), o, 0, 4000, {}, false, {}});
    };
    // A timeout still carries usable text, because a run falls back to its input. Offline and
    // error results are rejected although they carry text too.
    EXPECT_TRUE(SP::usable(result(PolishOutcome::timeout)));
    EXPECT_TRUE(SP::usable(result(PolishOutcome::unchanged)));
    EXPECT_FALSE(SP::usable(result(PolishOutcome::offline)));
    EXPECT_FALSE(SP::usable(result(PolishOutcome::error)));
    EXPECT_FALSE(SP::usable(std::nullopt));

    EXPECT_EQ(SP::before(std::nullopt, {}, 300), std::nullopt);
    EXPECT_EQ(SP::before(QStringLiteral("  "), {QStringLiteral("\n")}, 300), std::nullopt);
    // Each part is trimmed and joined with one space, the screen text first and the earlier turns
    // after it.
    EXPECT_EQ(SP::before(QStringLiteral(" Dear Sam,\n"), {QStringLiteral("Thanks. "), QStringLiteral("See you.")}, 300),
              QStringLiteral("Dear Sam, Thanks. See you."));
    const QString screen = QString(200, u'a') + QString(300, u'b');
    // Of 500 characters the last 300 are kept, since the text nearest the caret is the end.
    EXPECT_EQ(SP::before(screen, {}, 300), QString(300, u'b'));
}

TEST(SpeculativePolish, StitchJoinsEarlyResults)
{
    EXPECT_EQ(SP::stitch({}), std::nullopt);
    const PolishResult a{
        QStringLiteral(" Hello there. "), PolishOutcome::unchanged, 900, 4000, std::nullopt, false, 30};
    const PolishResult b{QStringLiteral("How are you?"), PolishOutcome::ok, 1200, 4000, QStringLiteral("m"), true, 80};
    const PolishResult blank{QStringLiteral("\n"), PolishOutcome::timeout, 10, 5000, QStringLiteral("n"), false,
                             std::nullopt};
    // Elapsed times add up, 900 + 1200 = 2100, but budget and server time do not: 30 and 80 give
    // 80. A missing model is filled from the other result, and ok outranks unchanged.
    EXPECT_EQ(SP::stitch({a, b}), (PolishResult{QStringLiteral("Hello there. How are you?"), PolishOutcome::ok, 2100,
                                                4000, QStringLiteral("m"), true, 80}));
    // The blank text adds no stray space, yet its time still counts, 10 + 900 = 910, and its
    // timeout outranks unchanged.
    EXPECT_EQ(SP::stitch({blank, a}), (PolishResult{QStringLiteral("Hello there."), PolishOutcome::timeout, 910, 5000,
                                                    QStringLiteral("n"), false, 30}));
}

} // namespace
