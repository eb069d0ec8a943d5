/*
 * Covers the small values passed around during a dictation: the application, the widget's state
 * and events, cloud failures and results, and capture records. Their texts are compared by
 * canonical equivalence, so "é" as one code point or two is the same text, and hashing has to
 * agree with that. Kinds with fields compare both kind and fields. Where a type has a JSON or text
 * form, the exact output is pinned, and decoding refuses values of the wrong type.
 */
#include "Core/Json/JsonDecode.h"
#include "Models/Dictation/DictationText.h"
#include "Features/Dictation/Foundation/DictationTypes.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtCore/QTimeZone>

using namespace Velto;

namespace {
// "é" precomposed and as e + combining acute: canonically equivalent.
const QString composed = QStringLiteral("caf\u00e9");
// This spelling has five UTF-16 units against four, so QString's own == sees two different
// strings; both show four characters.
const QString decomposed = QStringLiteral("cafe\u0301");

// Only the level varies, so two states built from this differ in nothing else. The values are
// given by position and must follow the field order of ListeningInfo.
ListeningInfo listening(double level)
{
    return ListeningInfo{AppInfo{QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 42},
                         level,
                         false,
                         1200,
                         QStringLiteral("en"),
                         0,
                         QStringLiteral("hello"),
                         std::nullopt,
                         std::nullopt};
}
} // namespace

TEST(DictationText, ComparesCanonicallyAndCountsGraphemes)
{
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(sameText(composed, decomposed));
    EXPECT_FALSE(sameText(composed, QStringLiteral("cafe")));
    EXPECT_TRUE(sameText(std::optional<QString>(), std::nullopt));
    // A present but empty text is not the same as no text.
    EXPECT_FALSE(sameText(std::optional<QString>(QString()), std::nullopt));
    using Pairs = QHash<QString, QString>;
    // Keys need the canonical rule as well as values. An ordinary QHash lookup would miss here,
    // because the two spellings of the key have different code units.
    EXPECT_TRUE(sameTexts(Pairs{{composed, decomposed}}, Pairs{{decomposed, composed}}));
    EXPECT_FALSE(sameTexts(Pairs{{composed, composed}}, Pairs{{decomposed, QStringLiteral("cafe")}}));
    // The sizes must agree too: a map with one pair doesn't equal an empty one.
    EXPECT_FALSE(sameTexts(Pairs{{composed, composed}}, Pairs{}));

    // The last character is the letter with its accent, not the bare combining mark that ends the
    // string.
    EXPECT_EQ(lastCharacter(decomposed), QStringLiteral("e\u0301"));
    EXPECT_EQ(firstCharacter(QStringLiteral("\U0001F44D\U0001F3FDok")), QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_EQ(lastCharacter(QString()), std::nullopt);
    EXPECT_EQ(characterCount(decomposed), 4);
}

TEST(AppInfo, EncodesInOrderAndDecodesStrictly)
{
    const AppInfo app{QStringLiteral("Slack"), QStringLiteral("com.tinyspeck.slackmacgap"), 311};
    // The comparison is on bytes, so key order and the absence of blanks are part of what is
    // pinned.
    EXPECT_EQ(app.toJson().toJson(), R"({"name":"Slack","bundleId":"com.tinyspeck.slackmacgap","pid":311})");
    EXPECT_EQ(AppInfo::fromJson(Json::parse(app.toJson().toJson()).toObject()), app);

    // The rows are a missing number, a number given as a string, a fraction, and a null name. None
    // is converted or replaced by a default.
    const char *bad[] = {
        R"({"name":"Slack","bundleId":"x"})",
        R"({"name":"Slack","bundleId":"x","pid":"311"})",
        R"({"name":"Slack","bundleId":"x","pid":3.5})",
        R"({"name":null,"bundleId":"x","pid":1})",
    };
    for (const char *json : bad)
        EXPECT_THROW(AppInfo::fromJson(Json::parse(json).toObject()), Json::DecodingError) << json;
}

TEST(AppInfo, EqualityAndHashFollowCanonicalText)
{
    // The names differ in code units but are the same text. Equal values must hash alike, or the
    // set below would keep both and have size 2.
    const AppInfo a{composed, QStringLiteral("x"), 1};
    const AppInfo b{decomposed, QStringLiteral("x"), 1};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<AppInfo>({a, b}).size(), 1);
    EXPECT_NE(a, (AppInfo{composed, QStringLiteral("x"), 2}));
    EXPECT_TRUE(AppInfo{}.isEmpty());
    // A process number by itself makes the value non-empty, even with both texts missing.
    EXPECT_FALSE((AppInfo{QString(), QString(), 7}).isEmpty());
}

TEST(NotTypedReason, RawValuesMatchExactly)
{
    // The round trip shows that no two reasons share a raw name. It would hold for any consistent
    // spelling, so the next line pins one.
    for (NotTypedReason r : allNotTypedReasons())
        EXPECT_EQ(notTypedReasonFromRaw(rawValue(r)), r);
    EXPECT_EQ(rawValue(NotTypedReason::needsPermission), QStringLiteral("needsPermission"));
    EXPECT_EQ(notTypedReasonFromRaw(QStringLiteral("Refused")), std::nullopt);
    EXPECT_EQ(notTypedReasonFromRaw(QStringLiteral("NeedsPermission")), std::nullopt);
}

TEST(WidgetState, EqualityComparesCaseAndEveryField)
{
    EXPECT_NE(WidgetState(WidgetState::Listening{listening(0.2)}), WidgetState(WidgetState::Listening{listening(0.3)}));
    EXPECT_EQ(WidgetState(WidgetState::Listening{listening(0.2)}), WidgetState(WidgetState::Listening{listening(0.2)}));

    // An error without an action and one whose action text is empty are different states, even
    // though the message is the same.
    const WidgetState noAction = WidgetState::Error{QStringLiteral("Mic busy"), std::nullopt};
    const WidgetState emptyAction = WidgetState::Error{QStringLiteral("Mic busy"), QString()};
    EXPECT_NE(noAction, emptyAction);

    EXPECT_EQ(WidgetState(WidgetState::Idle{composed}), WidgetState(WidgetState::Idle{decomposed}));
    // Neither case holds any fields, so the kind is the only thing that separates them.
    EXPECT_NE(WidgetState(WidgetState::Empty{}), WidgetState(WidgetState::Cancelled{}));
    EXPECT_EQ(WidgetState(WidgetState::NotTyped{NotTypedReason::refused, 2}).caseName(), QStringLiteral("notTyped"));
    EXPECT_EQ(WidgetState(WidgetState::Cancelled{}).caseName(), QStringLiteral("cancelled"));

    // The copy is taken before undoUntil is set, so that time is the only field in which the two
    // can differ.
    DoneInfo done{AppInfo{},    3,           false, false, 0, false, QStringLiteral("hi there you"), std::nullopt,
                  std::nullopt, std::nullopt};
    DoneInfo later = done;
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    done.undoUntil = instant;
    // The second zone is 3600 seconds ahead of UTC. QDateTime compares instants, so the shifted
    // clock reading doesn't matter, while one millisecond does.
    later.undoUntil = instant.toTimeZone(QTimeZone(3600)); // same instant, other zone
    EXPECT_EQ(WidgetState(WidgetState::Done{done}), WidgetState(WidgetState::Done{later}));
    later.undoUntil = instant.addMSecs(1);
    EXPECT_NE(WidgetState(WidgetState::Done{done}), WidgetState(WidgetState::Done{later}));
}

TEST(WidgetEvent, CasesCarryTheirFields)
{
    EXPECT_EQ(WidgetEvent(WidgetEvent::Capture{2}), WidgetEvent(WidgetEvent::Capture{2}));
    EXPECT_NE(WidgetEvent(WidgetEvent::Capture{2}), WidgetEvent(WidgetEvent::Capture{3}));
    EXPECT_NE(WidgetEvent(WidgetEvent::Seal{}), WidgetEvent(WidgetEvent::Wilt{}));
    // as() gives access to the held case through a pointer, which is valid to follow here because
    // the event was just built as that case.
    EXPECT_EQ(WidgetEvent(WidgetEvent::CorrectionLanded{4}).as<WidgetEvent::CorrectionLanded>()->changedChars, 4);
}

TEST(CloudFailure, TextFormAndEquality)
{
    // Dropped carries a reason, which appears in brackets and quotes; the kinds without fields
    // give their bare name.
    const struct {
        CloudFailure failure;
        const char *text;
    } rows[] = {
        {CloudFailure::Dropped{QStringLiteral("socket closed")}, R"(dropped("socket closed"))"},
        {CloudFailure::OnDeviceOnly{}, "onDeviceOnly"},
        {CloudFailure::Offline{}, "offline"},
        {CloudFailure::Timeout{}, "timeout"},
        {CloudFailure::NoToken{}, "noToken"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.failure.text(), QString::fromUtf8(row.text));

    EXPECT_EQ(CloudFailure(CloudFailure::Timeout{}), CloudFailure(CloudFailure::Timeout{}));
    EXPECT_NE(CloudFailure(CloudFailure::Dropped{QStringLiteral("a")}),
              CloudFailure(CloudFailure::Dropped{QStringLiteral("b")}));

    const QList<WordTiming> words{{QStringLiteral("hi"), 0, 200}};
    // A final result compares its word timings too: the same text without them is a different
    // result.
    EXPECT_EQ(CloudResult(CloudResult::Final{QStringLiteral("hi"), words}),
              CloudResult(CloudResult::Final{QStringLiteral("hi"), words}));
    EXPECT_NE(CloudResult(CloudResult::Final{QStringLiteral("hi"), {}}),
              CloudResult(CloudResult::Final{QStringLiteral("hi"), words}));
    // Both results are failures, so the comparison has to reach into the failure they hold.
    EXPECT_NE(CloudResult(CloudResult::Failed{CloudFailure::Offline{}}),
              CloudResult(CloudResult::Failed{CloudFailure::Timeout{}}));
}

TEST(CaptureRecord, ComparesRectanglesExactly)
{
    // Here partialChars is -1, a value no real count can have, and it must survive unchanged.
    const CaptureRecord before{1, 850, QUrl::fromLocalFile(QStringLiteral("/tmp/Captures/1.png")), -1,
                               QRectF(10, 20, 300, 200)};
    EXPECT_EQ(before.partialChars, -1);
    CaptureRecord nudged = before;
    EXPECT_EQ(nudged, before);
    // QRectF compares its doubles with a relative tolerance of about one part in 10^12, roughly
    // 3e-10 at 300. The change here is 1e-10, so == on the rectangles would call them equal; the
    // record has to compare the numbers themselves.
    nudged.rect.setWidth(300.0000000001); // fuzzy equal, not equal
    EXPECT_NE(nudged, before);
    // Undoes the width change first, so the file is the only difference checked below.
    nudged = before;
    nudged.file = QUrl::fromLocalFile(QStringLiteral("/tmp/Captures/2.png"));
    EXPECT_NE(nudged, before);
}
