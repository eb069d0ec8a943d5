/*
 * Checks what the island shows for a given input and how wide and high that comes out. The content
 * tests build inputs at one fixed time, pass them to IslandContent::make and compare the result
 * with values written out in tables. The layout tests take contents, mostly made the same way, and
 * measure them with a layout in which a character is 6 points wide, so their sums can be redone by
 * hand. The last test drives the level bars with hand-written millisecond times. The tests share
 * constants and builders but no changing state, so they can run in any order.
 */
#include "Features/Dictation/HUD/IslandContent.h"
#include "Features/Dictation/HUD/IslandLayout.h"
#include "IslandCases.h"

#include <gtest/gtest.h>

using namespace Velto;
using namespace Velto::IslandCases;
using W = WidgetState;

namespace {

// What the notes app becomes in a content: its name and identifier, without the number 7 that
// AppInfo also carries.
const IslandDestination notesDest{QStringLiteral("Notes"), QStringLiteral("org.notes")};

// Builds a listening state whose language and clock are set in each case, so a row where the chip
// or clock is missing or different shows a rule at work and not a missing input.
ListeningInfo listening(QString text, bool locked = false)
{
    ListeningInfo info;
    info.app = notes;
    info.liveText = std::move(text);
    info.locked = locked;
    info.language = QStringLiteral("English");
    // One millisecond short of 66 seconds: cutting off gives 1:05 where rounding would give 1:06,
    // so the expected clock tells the two apart.
    info.clockMs = 65'999;
    return info;
}

// The plainest finished dictation: one word, with no text, chip, pictures or undo set. Receipt
// cases start from a fresh copy and change just what they are about.
DoneInfo doneInfo()
{
    DoneInfo d;
    d.app = notes;
    // One is the count that needs the singular, so a receipt built from this reads "1 word".
    d.words = 1;
    return d;
}

// What one row of the table asks of a content, field by field; fields not
// named are absent.
struct Row {
    // Rows are filled by position, so moving or inserting a field here shifts the meaning of the
    // values in the table. Add new fields at the end, with a default.
    const char *name;
    IslandInput in;
    IslandShape shape;
    std::optional<IslandMark> mark;
    // An empty {} in a row gives a null QString, which Qt compares equal to an empty one.
    QString text;
    IslandTextStyle style;
    IslandTrailing trailing;
    IslandGlow glow;
    // In the table this is true for exactly the open rows that have no action. A main button such
    // as Stop, Open Settings or Retry takes the place of cancelling, and slivers have nothing to
    // cancel.
    bool cancellable;
    // From here on a row may stop early, and what it leaves out is expected to be absent. To reach
    // a later field, a row writes {} for the ones between.
    std::optional<QString> chip = std::nullopt;
    std::optional<IslandAction> action = std::nullopt;
    std::optional<QString> detail = std::nullopt;
    // Set for the dictation states from armed to correcting. The "moved" and "partly" rows pass an
    // app too but expect none here; "moved" puts the name in its sentence instead.
    std::optional<IslandDestination> app = std::nullopt;
    // Expected in the locked row alone, although the other listening inputs carry the same 65'999
    // ms: a clock goes with hands-free listening.
    std::optional<QString> clock = std::nullopt;
    // No row fills this, so the table also states that these states have no second button.
    // Receipts, which can have one, are tested separately.
    std::optional<IslandAction> secondary = std::nullopt;
};

} // namespace

// Turns each row into a full expected content and compares it with what make returns. Inputs that
// need more than a state are prepared first, because input() fills in just the state and the time.
TEST(IslandContent, EveryStateRow)
{
    using S = IslandShape;
    using M = IslandMark;
    using T = IslandTextStyle;
    using R = IslandTrailing;
    using G = IslandGlow;
    // Has a wait label and no parts left, so the label becomes the chip and there is no detail
    // line. The last live words stay on show while the work goes on.
    auto finishing = input(W::Finishing{notes, 2});
    finishing.lastLiveText = QStringLiteral("last words");
    finishing.waitLabel = QStringLiteral("Polishing");
    // The third value is the number of parts left. Three gives the detail "Finishing 3 parts on
    // this computer", and with no wait label there is no chip.
    auto partsLeft = input(W::Finishing{notes, 0, 3});
    partsLeft.lastLiveText = QStringLiteral("last words");
    // One part left has its own wording, "the last part", not "1 parts" or "1 part".
    auto lastPart = input(W::Finishing{notes, 0, 1});
    lastPart.lastLiveText = QStringLiteral("last words");
    auto locked = input(W::Listening{listening(QStringLiteral("hello"), true)});
    // The lambda is called on the spot, so the info can be adjusted inside the expression. One
    // picture and a command are both present, to show that the command wins the chip.
    auto command = input(W::Listening{[] {
        auto i = listening(QString());
        i.captures = 1;
        i.lastCommand = QStringLiteral("new line");
        return i;
    }()});
    // The flag belongs to the input, not to the listening info: the command text alone does not
    // show, as the pictures case below proves.
    command.showCommand = true;
    auto pictures = input(W::Listening{[] {
        auto i = listening(QStringLiteral("x"));
        i.captures = 2;
        i.lastCommand = QStringLiteral("new line"); // not shown: showCommand is off
        return i;
    }()});
    // With no words yet, warming up replaces the usual "Listening" prompt. Both are dim, which
    // marks them as prompts and not as dictated text.
    auto warming = input(W::Listening{[] {
        auto i = listening(QString());
        i.warming = true;
        return i;
    }()});
    // Still warming, but with words: these win over the prompt and are drawn in the live style.
    auto warmingWithWords = input(W::Listening{[] {
        auto i = listening(QStringLiteral("hello"));
        i.warming = true;
        return i;
    }()});
    const IslandAction stop{QStringLiteral("Stop"), IslandActionKind::stop};
    // A sliver row still states a style, trailing part and glow, since they belong to the compared
    // value. "Done not held" has no receiptUntil, so it is a sliver, yet it keeps the flash. In
    // the row with the name that turns text around, the expected sentence opens an isolate
    // (U+2068) before the name and closes it once (U+2069). That ends the override inside it, so
    // the words after the name keep their normal direction. The plain name "Notes" gets no such
    // marks.
    const std::vector<Row> rows = {
        {"idle", input(W::Idle{}), S::sliver, {}, {}, T::live, R::none, G::breathe, false},
        {"armed",
         input(W::Armed{notes}),
         S::open,
         M::waiting,
         QStringLiteral("Listening"),
         T::dim,
         R::wave,
         G::level,
         true,
         {},
         {},
         {},
         notesDest},
        {"listening empty",
         input(W::Listening{listening(QString())}),
         S::open,
         M::live,
         QStringLiteral("Listening"),
         T::dim,
         R::wave,
         G::level,
         true,
         QStringLiteral("EN"),
         {},
         {},
         notesDest},
        {"warming up",
         warming,
         S::open,
         M::live,
         QStringLiteral("Warming up, keep talking"),
         T::dim,
         R::wave,
         G::level,
         true,
         QStringLiteral("EN"),
         {},
         {},
         notesDest},
        {"warming, words already",
         warmingWithWords,
         S::open,
         M::live,
         QStringLiteral("hello"),
         T::live,
         R::wave,
         G::level,
         true,
         QStringLiteral("EN"),
         {},
         {},
         notesDest},
        {"listening locked",
         locked,
         S::open,
         M::ring,
         QStringLiteral("hello"),
         T::live,
         R::wave,
         G::level,
         false,
         QStringLiteral("EN"),
         stop,
         {},
         notesDest,
         QStringLiteral("1:05")},
        {"command beats pictures",
         command,
         S::open,
         M::live,
         QStringLiteral("Listening"),
         T::dim,
         R::wave,
         G::level,
         true,
         QString(QChar(0x21A9)) + QStringLiteral(" new line"),
         {},
         {},
         notesDest},
        {"pictures",
         pictures,
         S::open,
         M::live,
         QStringLiteral("x"),
         T::live,
         R::wave,
         G::level,
         true,
         QStringLiteral("2 pictures"),
         {},
         {},
         notesDest},
        {"finishing",
         finishing,
         S::open,
         M::working,
         QStringLiteral("last words"),
         T::live,
         R::orb,
         G::working,
         true,
         QStringLiteral("Polishing"),
         {},
         {},
         notesDest},
        {"finishing, stretches left",
         partsLeft,
         S::open,
         M::working,
         QStringLiteral("last words"),
         T::live,
         R::orb,
         G::working,
         true,
         {},
         {},
         QStringLiteral("Finishing 3 parts on this computer"),
         notesDest},
        {"finishing, the last stretch",
         lastPart,
         S::open,
         M::working,
         QStringLiteral("last words"),
         T::live,
         R::orb,
         G::working,
         true,
         {},
         {},
         QStringLiteral("Finishing the last part on this computer"),
         notesDest},
        {"drafted",
         input(W::Drafted{notes, 3, QStringLiteral("draft")}),
         S::open,
         M::working,
         QStringLiteral("draft"),
         T::settled,
         R::orb,
         G::working,
         true,
         {},
         {},
         {},
         notesDest},
        {"correcting",
         input(W::Correcting{notes, QStringLiteral("fix")}),
         S::open,
         M::working,
         QStringLiteral("fix"),
         T::settled,
         R::orb,
         G::working,
         true,
         {},
         {},
         {},
         notesDest},
        {"done not held", input(W::Done{doneInfo()}), S::sliver, {}, {}, T::live, R::none, G::flash, false},
        {"not typed, permission",
         input(W::NotTyped{NotTypedReason::needsPermission, 1}),
         S::open,
         M::alert,
         QStringLiteral("Velto can't type yet"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Open Settings"), IslandActionKind::openSettings},
         QStringLiteral("Allow Accessibility. Your words are in History.")},
        {"not typed, the desktop's keyboard not lent",
         input(W::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::keyboardNotLent}),
         S::open,
         M::alert,
         QStringLiteral("Velto can't type yet"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Ask again"), IslandActionKind::askAgain},
         QStringLiteral("Your desktop hasn't lent its keyboard. Your words are in History.")},
        {"not typed, the desktop's request declined",
         input(W::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::keyboardDeclined}),
         S::open,
         M::alert,
         QStringLiteral("Velto can't type yet"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Ask again"), IslandActionKind::askAgain},
         QStringLiteral("You declined the desktop's request. Your words are in History.")},
        {"not typed, the portal failing",
         input(W::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::portalFailing}),
         S::open,
         M::alert,
         QStringLiteral("Velto can't type yet"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Ask again"), IslandActionKind::askAgain},
         QStringLiteral("The desktop's typing service failed. Your words are in History.")},
        {"not typed, no portal",
         input(W::NotTyped{NotTypedReason::needsPermission, 0, AppInfo{}, TypingBlock::noPortal}),
         S::open,
         M::alert,
         QStringLiteral("Velto can't type here"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Copy to clipboard"), IslandActionKind::copy},
         QStringLiteral("This desktop lends no keyboard. Your words are in History.")},
        {"not typed, refused",
         input(W::NotTyped{NotTypedReason::refused, 0}),
         S::open,
         M::alert,
         QStringLiteral("Couldn't type here"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Copy to clipboard"), IslandActionKind::copy},
         QStringLiteral("Your words are saved in History.")},
        {"not typed, the app went behind",
         input(W::NotTyped{NotTypedReason::moved, 0, notes}),
         S::open,
         M::alert,
         QStringLiteral("Not typed: Notes is no longer in front"),
         T::settled,
         R::none,
         G::still,
         true,
         {},
         {},
         QStringLiteral("Your words are on the clipboard and in History.")},
        {"not typed, an app without a name went behind",
         input(W::NotTyped{NotTypedReason::moved, 0, AppInfo{}}),
         S::open,
         M::alert,
         QStringLiteral("Not typed: the app you spoke to is no longer in front"),
         T::settled,
         R::none,
         G::still,
         true,
         {},
         {},
         QStringLiteral("Your words are on the clipboard and in History.")},
        {"not typed, a name that turns text around",
         input(W::NotTyped{NotTypedReason::moved, 0,
                           AppInfo{QStringLiteral("\u202Eevil\u2069"), QStringLiteral("org.evil"), 7}}),
         S::open,
         M::alert,
         QStringLiteral("Not typed: \u2068\u202Eevil\u2069 is no longer in front"),
         T::settled,
         R::none,
         G::still,
         true,
         {},
         {},
         QStringLiteral("Your words are on the clipboard and in History.")},
        {"typed only in part",
         input(W::NotTyped{NotTypedReason::partly, 0, notes}),
         S::open,
         M::alert,
         QStringLiteral("Only part of the text was typed"),
         T::settled,
         R::none,
         G::still,
         true,
         {},
         {},
         QStringLiteral("The rest is on the clipboard and in History.")},
        {"error with action",
         input(W::Error{QStringLiteral("Mic failed"), QStringLiteral("Retry")}),
         S::open,
         M::alert,
         QStringLiteral("Mic failed"),
         T::settled,
         R::none,
         G::still,
         false,
         {},
         IslandAction{QStringLiteral("Retry"), IslandActionKind::error}},
        {"error, empty action", input(W::Error{QStringLiteral("Copied"), QString()}), S::open, M::alert,
         QStringLiteral("Copied"), T::settled, R::none, G::still, true},
        {"empty", input(W::Empty{}), S::open, M::quiet, QStringLiteral("Nothing heard"), T::dim, R::none, G::still,
         true},
        {"secure", input(W::Secure{}), S::open, M::lock, QStringLiteral("Password fields are off limits"), T::settled,
         R::none, G::still, true},
        {"capture permission",
         input(W::CapturePermission{}),
         S::open,
         M::alert,
         QStringLiteral("Circling needs screen capture"),
         T::settled,
         R::none,
         G::still,
         true,
         {},
         {},
         QStringLiteral("Allow it in Settings to capture what you circle.")},
        {"cancelled", input(W::Cancelled{}), S::sliver, {}, {}, T::live, R::none, G::breathe, false},
    };
    for (const auto &row : rows) {
        // Names the row in any failure below. The checks are EXPECT, so one bad row does not hide
        // the rows after it.
        SCOPED_TRACE(row.name);
        IslandContent want;
        want.shape = row.shape;
        want.mark = row.mark;
        want.text = row.text;
        want.style = row.style;
        want.trailing = row.trailing;
        want.glow = row.glow;
        want.cancellable = row.cancellable;
        want.chip = row.chip;
        want.action = row.action;
        want.detail = row.detail;
        want.app = row.app;
        want.clock = row.clock;
        want.secondary = row.secondary;
        const IslandContent got = IslandContent::make(row.in);
        // Shape, text, chip and clock are compared one by one first, to narrow down a failure. The
        // comparison of the whole value at the end is the sole check here on the rest, such as
        // mark, glow, action and detail, and it reports no more than true or false.
        EXPECT_EQ(caseName(got.shape), caseName(want.shape));
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.chip, want.chip);
        EXPECT_EQ(got.clock, want.clock);
        EXPECT_TRUE(got == want);
    }
}

// Covers a finished dictation while its receipt is held open: which text, chip, detail and buttons
// it gets when several could apply. The shape, mark, glow and app are the same in all cases and
// are checked in the loop.
TEST(IslandContent, ReceiptRules)
{
    // Three seconds after the input's own time, so an undo that ends here is still open.
    const auto later = now.addSecs(3);
    struct Case {
        const char *name;
        DoneInfo info;
        bool useMyWords;
        std::optional<IslandLettersOffer> letters;
        QString text;
        std::optional<QString> chip;
        std::optional<QString> detail;
        // Just the kind of the main button and the label of the second are compared, which is
        // enough to tell which button won its place.
        std::optional<IslandActionKind> action;
        std::optional<QString> secondary;
        bool cancellable;
    };
    // Applies one change to a fresh doneInfo(), so cases cannot affect each other and each shows
    // just what differs from the plain receipt.
    auto with = [](auto change) {
        DoneInfo d = doneInfo();
        change(d);
        return d;
    };
    // The first string is the button's label, the second the note for the detail line. The note
    // shows in both cases that pass the offer, but the label becomes the second button only in the
    // one where undo has closed.
    const IslandLettersOffer offer{QStringLiteral("Hindi letters"), QStringLiteral("Switch for Notes?")};
    const std::vector<Case> cases = {
        {"one word, nothing else",
         doneInfo(),
         false,
         {},
         QStringLiteral("1 word"),
         QStringLiteral("1 word"),
         {},
         {},
         {},
         true},
        {"on-device",
         with([](DoneInfo &d) {
             // On-device takes the chip from the word count, and the dictated text, when there is
             // one, takes the place of "1 word".
             d.onDevice = true;
             d.text = QStringLiteral("hi");
         }),
         false,
         {},
         QStringLiteral("hi"),
         QStringLiteral("on-device"),
         {},
         {},
         {},
         true},
        {"pictures not pasted",
         with([](DoneInfo &d) {
             // Both pictures and an own chip are set: the pictures win. Since they were not
             // pasted, the chip adds "copied".
             d.captures = 2;
             d.chip = QStringLiteral("x");
         }),
         false,
         {},
         QStringLiteral("1 word"),
         QStringLiteral("2 pictures copied"),
         {},
         {},
         {},
         true},
        {"pictures pasted",
         with([](DoneInfo &d) {
             d.captures = 2;
             d.pasted = true;
         }),
         false,
         {},
         QStringLiteral("1 word"),
         QStringLiteral("2 pictures"),
         {},
         {},
         {},
         true},
        {"own chip and detail",
         with([](DoneInfo &d) {
             // An own chip replaces the word count when there are no pictures, and an own detail
             // passes through unchanged.
             d.chip = QStringLiteral("Polished");
             d.detail = QStringLiteral("d");
         }),
         false,
         {},
         QStringLiteral("1 word"),
         QStringLiteral("Polished"),
         QStringLiteral("d"),
         {},
         {},
         true},
        {"undo, my words, letters note", with([&](DoneInfo &d) {
             // While undo is open it is the main button, so the receipt is not cancellable, and
             // "Use my words" takes the second place ahead of the letters offer. In the next case
             // undo ends exactly now, which counts as closed: the "Use my words" button goes with
             // it, though its flag is still set, and the letters label moves in.
             d.undoUntil = later;
             d.words = 4;
         }),
         true, offer, QStringLiteral("4 words"), QStringLiteral("4 words"), QStringLiteral("Switch for Notes?"),
         IslandActionKind::undo, QStringLiteral("Use my words"), false},
        {"undo closed: letters label instead",
         with([&](DoneInfo &d) { d.undoUntil = now; }),
         true,
         offer,
         QStringLiteral("1 word"),
         QStringLiteral("1 word"),
         QStringLiteral("Switch for Notes?"),
         {},
         QStringLiteral("Hindi letters"),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto in = input(W::Done{c.info});
        // Must lie after the input's time, or make would return a sliver and the checks below
        // would fail. The controller gives the same 1400 ms to a receipt without undo.
        in.receiptUntil = now.addMSecs(1400);
        in.useMyWords = c.useMyWords;
        in.letters = c.letters;
        const auto got = IslandContent::make(in);
        EXPECT_EQ(got.shape, IslandShape::open);
        EXPECT_EQ(got.mark, IslandMark::landed);
        EXPECT_EQ(got.glow, IslandGlow::flash);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.chip, c.chip);
        EXPECT_EQ(got.detail, c.detail);
        // Mapped to an optional kind, so that a missing button is compared as well and is never
        // dereferenced.
        EXPECT_EQ(got.action ? std::optional(got.action->kind) : std::nullopt, c.action);
        EXPECT_EQ(got.secondary ? std::optional(got.secondary->label) : std::nullopt, c.secondary);
        EXPECT_EQ(got.cancellable, c.cancellable);
        EXPECT_EQ(got.app, notesDest);
    }
    // A hold that already ended collapses to the sliver.
    auto past = input(W::Done{doneInfo()});
    // Equal to the input's time is the boundary: a hold is over at its end time, not a moment
    // after it.
    past.receiptUntil = now;
    EXPECT_EQ(IslandContent::make(past).shape, IslandShape::sliver);
}

// Checks the small text helpers directly, at the edges the state table does not reach.
TEST(IslandContent, CountLanguageChipAndClock)
{
    EXPECT_EQ(IslandContent::count(1, QStringLiteral("picture")), QStringLiteral("1 picture"));
    EXPECT_EQ(IslandContent::count(3, QStringLiteral("picture")), QStringLiteral("3 pictures"));
    // Zero takes the plural; just one is singular.
    EXPECT_EQ(IslandContent::count(0, QStringLiteral("picture")), QStringLiteral("0 pictures"));
    // Case does not matter, and a missing language falls back to EN. Spanish gives ES, which is
    // not its first two letters, while german gives GE, which is. Hinglish needs three letters,
    // since two would make it look like Hindi.
    const std::vector<std::pair<QString, QString>> chips = {
        {QStringLiteral("English"), QStringLiteral("EN")},
        {QStringLiteral("en"), QStringLiteral("EN")},
        {QString(), QStringLiteral("EN")},
        {QStringLiteral("Hinglish"), QStringLiteral("HIN")},
        {QStringLiteral("hindi"), QStringLiteral("HI")},
        {QStringLiteral("Spanish"), QStringLiteral("ES")},
        {QStringLiteral("german"), QStringLiteral("GE")},
    };
    for (const auto &[name, chip] : chips)
        EXPECT_EQ(IslandContent::languageChip(name), chip) << name.toStdString();
    // A negative time is held at zero, and seconds are padded to two digits while minutes are not.
    EXPECT_EQ(IslandContent::clockText(-500), QStringLiteral("0:00"));
    EXPECT_EQ(IslandContent::clockText(7000), QStringLiteral("0:07"));
    EXPECT_EQ(IslandContent::clockText(65'999), QStringLiteral("1:05"));
}

// Checks the width of single parts first, then the chrome, which is the width taken by everything
// but the text. Later sums reuse the earlier results, such as 55 for the Notes label and 14 for
// the letters of "EN".
TEST(IslandLayout, MeasureAndChrome)
{
    const auto layout = fixedLayout();
    // Empty text is 0 wide even with tracking given, so an absent text adds no stray space.
    EXPECT_EQ(layout.measure(QString(), IslandLayout::textFont, 0.9), 0);
    EXPECT_EQ(layout.measure(QStringLiteral("EN"), IslandLayout::chipFont,
                             IslandLayout::chipTracking(QStringLiteral("EN"))),
              14); // 12 + 1.8
    // Tracking depends on the chip's text: a word such as this is set much tighter than a short
    // code like "EN".
    EXPECT_EQ(IslandLayout::chipTracking(QStringLiteral("Polishing")), 0.1);
    // No destination and one with an empty name and identifier both take no room.
    EXPECT_EQ(layout.appWidth(std::nullopt), 0);
    EXPECT_EQ(layout.appWidth(IslandDestination{QString(), QString()}), 0);
    EXPECT_EQ(layout.appWidth(IslandDestination{QStringLiteral("Notes"), QString()}), 30 + 5 + 1); // no icon part
    // An identifier adds an icon of 14 and a gap of 5 before the name, 55 in all.
    EXPECT_EQ(layout.appWidth(notesDest), 14 + 5 + 30 + 5 + 1);
    // Forty characters would be 240 wide; the name is cut off at 96, so a long app name cannot
    // push out the dictated words.
    EXPECT_EQ(layout.appWidth(IslandDestination{QString(40, QLatin1Char('n')), QStringLiteral("a")}),
              14 + 5 + 96 + 5 + 1);

    IslandContent c = IslandContent::make(input(W::Listening{listening(QStringLiteral("hello"), true)}));
    // app 55, mark 12, wave 56, clock "1:05" 24, chip EN 14+10, stop 28: six parts.
    EXPECT_EQ(layout.chrome(c), 55 + 12 + 56 + 24 + 24 + 28 + 6 * 9 + 32);
    // Changes the made content by hand to see two effects in one sum: losing the chip drops its 24
    // and one gap, and being cancellable adds 27. That gives 175 + 45 + 32 + 27 = 279.
    c.chip.reset();
    c.cancellable = true;
    EXPECT_EQ(layout.chrome(c), 55 + 12 + 56 + 24 + 28 + 5 * 9 + 32 + 27);
    const auto error = IslandContent::make(input(W::Error{QStringLiteral("x"), QStringLiteral("Retry")}));
    // A labelled button is its text plus 28, here 5 × 6 + 28 = 58. With the mark that makes two
    // parts, 120 in all, with no app, wave or cancel.
    EXPECT_EQ(layout.chrome(error), 12 + (30 + 28) + 2 * 9 + 32);
}

// Checks the whole size: the least width of 240, the greatest of 560, and the height of 40 that
// becomes 56 when there is a detail line.
TEST(IslandLayout, Sizes)
{
    const auto layout = fixedLayout();
    // Fifty characters are 300 points, more than the least width, so a result of 240 shows that
    // closed shapes ignore their text.
    auto shaped = [](IslandShape s) {
        IslandContent c;
        c.shape = s;
        c.text = QString(50, QLatin1Char('w'));
        return c;
    };
    for (auto s : {IslandShape::hidden, IslandShape::sliver})
        EXPECT_EQ(layout.size(shaped(s)), QSizeF(240, 40));

    auto empty = IslandContent::make(input(W::Empty{}));
    // chrome 12 + 9 + 32 + 27 = 80, text 13 chars = 78: below the floor.
    EXPECT_EQ(layout.size(empty), QSizeF(240, 40));
    auto wide = IslandContent::make(input(W::Listening{listening(QString(200, QLatin1Char('w')))}));
    // The chrome here is 55 + 12 + 56 + 24 + 4 × 9 + 32 + 27 = 242, which leaves 318 of the 560.
    // That is under the 400 limit, so the room left decides, and the 1200 points of text are cut
    // to it.
    EXPECT_EQ(layout.textWidth(wide), std::min(400.0, 560 - layout.chrome(wide)));
    EXPECT_EQ(layout.size(wide), QSizeF(560, 40));
    // A refused dictation has a detail line, which adds 16 to the height.
    auto detail = IslandContent::make(input(W::NotTyped{NotTypedReason::refused, 0}));
    EXPECT_EQ(layout.size(detail).height(), 56);

    // A long dictation being finished keeps to one line of words, the
    // count of what is left under it: the pill never grows with the speech.
    QStringList words;
    // Gives 649 characters with the spaces, or 3894 points: far more than one line holds, so
    // wrapping would show up in the line count.
    for (int i = 0; i < 130; ++i)
        words << QStringLiteral("word");
    auto longFinish = input(W::Finishing{notes, 0, 2});
    longFinish.lastLiveText = words.join(u' ');
    // Parts left and a wait label are both set, a mix the state table does not have; the height
    // must still be that of one line and a detail.
    longFinish.waitLabel = QStringLiteral("Polishing");
    const IslandContent finishing = IslandContent::make(longFinish);
    EXPECT_EQ(layout.textLines(finishing), 1);
    EXPECT_EQ(layout.size(finishing), QSizeF(560, 56));
}

// The time is passed in, so the pace is tested without waiting. Bars move one place to the left at
// most once every 42 ms, and the newest is last.
TEST(IslandLevels, RollAtTheirPace)
{
    IslandLevels levels;
    // Above the range on purpose: a level is held to 0 to 1 when it becomes a bar. The first
    // advance rolls at once.
    levels.live = 1.7;
    levels.advance(1000);
    EXPECT_EQ(levels.bars.last(), 1.0);
    levels.live = 0.5;
    // 41 ms after the last roll. The refused call must not restart the wait, or the roll at 1042
    // would not happen.
    levels.advance(1041); // too soon: no roll
    EXPECT_EQ(levels.bars.last(), 1.0);
    levels.advance(1042);
    EXPECT_EQ(levels.bars.last(), 0.5);
    // The earlier bar has moved one place to the left and kept its value.
    EXPECT_EQ(levels.bars[IslandLevels::count - 2], 1.0);
    levels.live = -0.2;
    // Advancing also returns the bars, and their number stays the same however often they roll.
    EXPECT_EQ(levels.advance(2000).size(), IslandLevels::count);
    EXPECT_EQ(levels.bars.last(), 0.0);
}
