/*
 * Checks how version texts are read and ordered, and how a release entry is decoded from JSON,
 * compared, matched against a system version and given a date label. Most tests walk a table of
 * inputs with their expected results. The decoding and equality tests start from one complete
 * entry and alter it, usually one key at a time, so that a failure points at that key. The tests
 * share no objects, but the date test changes the TZ variable of the whole process.
 */
#include "Features/Update/UpdateFeed.h"

#include "Core/Json/JsonDecode.h"
#include "Platform/Environment.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

using namespace Velto;

namespace {

// Has every key, required and optional, with a valid value, and builds a new object per call so
// that edits stay with the caller. `resets` and `critical` differ, so mixing them up would show.
QJsonObject goodRelease()
{
    return QJsonDocument::fromJson(R"({"version":"2.5","build":9,"date":"2026-01-02",
        "url":"https://example.com/v.zip","bytes":10,"sha256":"AB","minMacOS":"14.2","notes":["a","b"],
        "resets":false,"critical":true,"signature":"sig"})")
        .object();
}

AppVersion v(const char *text, qint64 build = 0)
{
    return AppVersion(QString::fromUtf8(text), build);
}

} // namespace

// The text is split at dots, empty pieces are dropped, and each remaining piece gives its leading
// number or 0. So "1.4-beta2" gives 1 and 4, while "rc2.0" gives 0 and 0 because "rc2" does not
// begin with a digit. A number past 64 bits becomes 0 and is not clamped.
TEST(AppVersion, ReadsTheLeadingNumberOfEachPiece)
{
    const struct {
        const char *text;
        QList<qint64> parts;
    } cases[] = {
        {"2.10.3", {2, 10, 3}},
        {"1.4-beta2", {1, 4}},
        {"rc2.0", {0, 0}},
        {"1.2 (345)", {1, 2}},
        {"1..2", {1, 2}},
        {".1.2", {1, 2}},
        {"1.2.", {1, 2}},
        {"", {}},
        {"...", {}},
        {"\u0661\u0662.3", {0, 3}}, // Arabic-Indic digits are numeric, but not 0-9
        {"1\u00B2.3", {0, 3}},      // a superscript two joins the run and spoils it
        {"9223372036854775807.1", {9223372036854775807LL, 1}},
        {"9223372036854775808.1", {0, 1}}, // past 64 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(v(c.text).parts, c.parts) << c.text;
}

// The numbers are compared first, with missing ones counted as 0, and the build only breaks a tie.
// 1.2 (40) is older than 1.2.0 (41) by build, yet 1.9 (900) is older than 2.0 (5) by number.
TEST(AppVersion, OrdersByNumbersThenBuildAndLabelsWithTheBuild)
{
    const struct {
        AppVersion older, newer;
    } ordered[] = {
        {v("1.2", 40), v("1.2.0", 41)},
        {v("1.9"), v("1.10")},
        {v("1.9", 900), v("2.0", 5)},
        {v("1.2.0.0.0", 7), v("1.2.0.0.1", 1)},
    };
    for (const auto &c : ordered) {
        EXPECT_TRUE(c.older < c.newer) << c.older.label().toStdString() << " < " << c.newer.label().toStdString();
        // The reverse check catches a comparison that answers true both ways, which would break
        // sorting.
        EXPECT_FALSE(c.newer < c.older);
    }
    // Same numbers and build: the same version whatever the text says.
    EXPECT_FALSE(v("1.2", 5) < v("1.2.0", 5));
    EXPECT_FALSE(v("1.2.0", 5) < v("1.2", 5));
    EXPECT_EQ(v("2.4.0", 812).label(), QStringLiteral("2.4.0 (812)"));
}

// The two fields fall back separately: a build of "1.2" becomes 0 while the text stays 2.4.0. A
// build may be a whole JSON number or a string holding one, with an optional plus sign; a leading
// space, a fraction or a value past 64 bits gives 0.
TEST(AppVersion, CurrentReadsTheInstallsFileWithItsFallbacks)
{
    const struct {
        std::optional<QByteArray> file;
        QString text;
        qint64 build;
    } cases[] = {
        {R"({"id":"app.velto.Velto","version":"2.4.0","build":812})", "2.4.0", 812},
        {R"({"version":"2.4.0","build":"812"})", "2.4.0", 812},
        {R"({"version":"2.4.0","build":"+812"})", "2.4.0", 812},
        {R"({"version":"2.4.0","build":"1.2"})", "2.4.0", 0},
        {R"({"version":"2.4.0","build":" 812"})", "2.4.0", 0},
        {R"({"version":"2.4.0","build":8.5})", "2.4.0", 0},
        {R"({"version":"2.4.0","build":"99999999999999999999"})", "2.4.0", 0},
        {R"({"version":7,"build":true})", "0", 0},
        {"not json", "0", 0},
        {std::nullopt, "0", 0},
    };
    for (const auto &c : cases) {
        const AppVersion current = AppVersion::current([&] { return c.file; });
        EXPECT_EQ(current.text, c.text) << c.file.value_or("(none)").constData();
        EXPECT_EQ(current.build, c.build) << c.file.value_or("(none)").constData();
    }
    EXPECT_TRUE(AppVersion::current([] { return std::nullopt; }) < v("0.0.1"))
        << "a copy that can't say its version is older than any release";
}

// The major number decides first, so a minimum of 14.9 runs on 15.0. Missing pieces count as 0.
// Unlike AppVersion, which reads a leading number, a piece here must be wholly numeric: "2beta.5"
// means 0.5.
TEST(UpdateFeed, RunsOnComparesMajorThenMinorOfWholeNumbers)
{
    const auto runs = [](std::optional<QString> minimum, int major, int minor) {
        UpdateFeed::Release r;
        r.minMacOS = std::move(minimum);
        return r.runs(Platform::OsVersion{QString(), major, minor, 9});
    };
    EXPECT_TRUE(runs(std::nullopt, 1, 0));
    EXPECT_TRUE(runs(QStringLiteral("14.6"), 14, 7));
    EXPECT_FALSE(runs(QStringLiteral("15.0"), 14, 7));
    EXPECT_TRUE(runs(QStringLiteral("14.9"), 15, 0));
    EXPECT_FALSE(runs(QStringLiteral("14"), 13, 9)) << "14 is 14.0";
    EXPECT_TRUE(runs(QStringLiteral("14"), 14, 0));
    EXPECT_FALSE(runs(QStringLiteral("14.2.1"), 14, 1)) << "14.2.1 is 14.2";
    EXPECT_TRUE(runs(QStringLiteral("14.2.1"), 14, 2));
    EXPECT_TRUE(runs(QString(), 0, 0)) << "empty: no minimum";
    EXPECT_TRUE(runs(QStringLiteral("."), 0, 0));
    EXPECT_TRUE(runs(QStringLiteral("15.x"), 15, 0)) << "15.x is 15.0";
    EXPECT_TRUE(runs(QStringLiteral("2beta.5"), 0, 5)) << "a piece that is not a whole number counts 0";
}

TEST(UpdateFeed, DateLabelNamesTheFeedsDayInEveryZone)
{
    UpdateFeed::Release r;
    r.date = QStringLiteral("2025-03-04");
    const QByteArray zone = qgetenv("TZ");
    // These zones lie near the two ends of the UTC range, so a label that passed through a moment
    // in time would slip to a neighbouring day in one of them.
    for (const char *tz : {"Pacific/Kiritimati", "America/Adak"}) {
        qputenv("TZ", tz);
        // The C library keeps the zone it has read until tzset makes it look at TZ again.
        tzset();
        EXPECT_EQ(r.dateLabel(QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("4 Mar")) << tz;
    }
    qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(r.dateLabel(QLocale(QLocale::German)), QStringLiteral("4 März"));
    // Text that is not a real date in zero-padded ASCII digits comes back unchanged instead of
    // being guessed at.
    for (const char *other : {"March 4", "2025-3-4", "2025-13-04", "２０２５-03-04"}) {
        r.date = QString::fromUtf8(other);
        EXPECT_EQ(r.dateLabel(QLocale(QLocale::English)), r.date) << other;
    }
}

TEST(UpdateFeed, DecodesStrictlyKeyByKeyInFieldOrder)
{
    const UpdateFeed::Release r = UpdateFeed::Release::fromJson(goodRelease());
    EXPECT_EQ(r.build, 9);
    EXPECT_EQ(r.minMacOS, QStringLiteral("14.2"));
    EXPECT_EQ(r.notes, (QStringList{"a", "b"}));
    EXPECT_EQ(r.resets, false);
    EXPECT_TRUE(r.isCritical());

    const QStringList required{"version", "build", "date", "url", "bytes", "sha256", "notes"};
    const QStringList optional{"minMacOS", "resets", "critical", "signature"};
    // Gives the path of the key that stopped the decoding, or an empty string when the object
    // decodes.
    const auto fails = [](const QJsonObject &o) -> QString {
        try {
            UpdateFeed::Release::fromJson(o);
            return QString();
        } catch (const Json::DecodingError &e) {
            return e.path();
        }
    };
    for (const QString &key : required) {
        QJsonObject missing = goodRelease();
        missing.remove(key);
        EXPECT_EQ(fails(missing), key) << "missing " << key.toStdString();
        QJsonObject null = goodRelease();
        null[key] = QJsonValue::Null;
        EXPECT_EQ(fails(null), key) << "null " << key.toStdString();
    }
    for (const QString &key : required + optional) {
        QJsonObject wrong = goodRelease();
        // Text keys get a number and the others get the string "5", which also shows that `build`
        // and `bytes` do not accept digits in quotes, as the installed file's build does.
        wrong[key] = key == "version" || key == "date" || key == "sha256" || key == "url" || key == "minMacOS"
                             || key == "signature"
                         ? QJsonValue(5)
                         : QJsonValue(QStringLiteral("5"));
        EXPECT_EQ(fails(wrong), key) << "wrong type " << key.toStdString();
    }
    // For these keys null means the same as leaving the key out; for the required ones above it is
    // an error.
    for (const QString &key : optional) {
        QJsonObject null = goodRelease();
        null[key] = QJsonValue::Null;
        EXPECT_EQ(fails(null), QString()) << "null " << key.toStdString();
    }
    // The first failing key ends it.
    QJsonObject two = goodRelease();
    two["sha256"] = 1;
    two["build"] = "x";
    EXPECT_EQ(fails(two), QStringLiteral("build"));
    QJsonObject badUrl = goodRelease();
    badUrl["url"] = "not a url";
    EXPECT_EQ(fails(badUrl), QStringLiteral("url"));
    QJsonObject big = goodRelease();
    // A valid JSON number, but far past 64 bits: it is refused, not clamped.
    big["bytes"] = 1e30;
    EXPECT_EQ(fails(big), QStringLiteral("bytes"));
    QJsonObject emptyNotes = goodRelease();
    emptyNotes["notes"] = QJsonArray();
    EXPECT_EQ(fails(emptyNotes), QString());
}

TEST(UpdateFeed, ReleasesAreEqualOnlyWhenAllElevenFieldsAre)
{
    const UpdateFeed::Release base = UpdateFeed::Release::fromJson(goodRelease());
    // Each entry differs from goodRelease in one field. "ab" against "AB" shows that the hash is
    // compared with case, and the swapped notes show that their order counts.
    const QList<std::pair<QString, QJsonValue>> changes{
        {"version", "2.6"}, {"build", 10},       {"date", "2026-01-03"}, {"url", "https://example.com/w.zip"},
        {"bytes", 11},      {"sha256", "ab"},    {"minMacOS", "14.3"},   {"notes", QJsonArray{"b", "a"}},
        {"resets", true},   {"critical", false}, {"signature", "other"},
    };
    for (const auto &[key, value] : changes) {
        QJsonObject o = goodRelease();
        o[key] = value;
        EXPECT_FALSE(UpdateFeed::Release::fromJson(o) == base) << key.toStdString();
    }
    QJsonObject absent = goodRelease();
    absent.remove("signature");
    EXPECT_FALSE(UpdateFeed::Release::fromJson(absent) == base) << "absent against present";
    EXPECT_TRUE(UpdateFeed::Release::fromJson(goodRelease()) == base);
    EXPECT_EQ(base.id(), 9);
}
