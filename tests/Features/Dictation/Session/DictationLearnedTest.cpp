// learned.json: what loads from it, what keep() writes, the pairs sent with
// a polish, and the Devanagari words of a text.

#include "Features/Dictation/Format/DictationLearned.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

using namespace Velto;

namespace {

// The fixture gives each test its own temporary folder, so no test sees another's learned.json.
// The file sits one folder down, and nothing creates that folder until write() or a save does.
class LearnedTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Dictation/learned.json")); }
    // QFile::open does not create parent folders, so the Dictation folder is made first. A failed
    // ASSERT here returns from this helper only, and the test that called it runs on.
    void write(const QByteArray &data)
    {
        QDir().mkpath(dir.filePath("Dictation"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A missing file and an empty one both read as an empty array. The tests rely on that to tell
    // that nothing was written.
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(LearnedTest, EachMemberLoadsOnItsOwnAndBadPartsFallBackToEmpty)
{
    struct Case {
        const char *name;
        QByteArray file;
        bool style;
        int spellings;
    };
    const std::vector<Case> cases{
        {"missing", {}, false, 0},
        {"not json", "nope", false, 0},
        {"empty object", "{}", false, 0},
        {"both", R"({"spellings":{"नमस्ते":"namaste"},"style":{"apps":{"a.b":[{"at":1.5,"observation":"contracted"}]}}})",
         true, 1},
        {"style entry without at",
         R"({"spellings":{"नमस्ते":"namaste"},"style":{"apps":{"a.b":[{"observation":"contracted"}]}}})", false, 1},
        {"unknown observation", R"({"style":{"apps":{"a.b":[{"at":1,"observation":"shouted"}]}}})", false, 0},
        {"spellings not strings",
         R"({"spellings":{"x":1},"style":{"apps":{"a.b":[{"at":2,"observation":"expanded"}]}}})", true, 0},
    };
    for (const Case &c : cases) {
        // The previous case's file goes first, and a case with empty bytes writes none. "missing"
        // therefore runs with no file at all, and the comparison with read() below still holds,
        // because both sides are empty.
        QFile::remove(path());
        if (!c.file.isEmpty())
            write(c.file);
        DictationLearned learned(path());
        EXPECT_FALSE(learned.loaded());
        learned.load();
        EXPECT_TRUE(learned.loaded()) << c.name;
        // An entry that cannot be used must leave no app behind: with "at" missing, a.b is not in
        // the map, while the spelling in the same file still counts as 1.
        EXPECT_EQ(!learned.cache().style.apps.isEmpty(), c.style) << c.name;
        EXPECT_EQ(learned.cache().spellings.size(), c.spellings) << c.name;
        EXPECT_EQ(read(), c.file) << "loading never writes: " << c.name;
    }
}

TEST_F(LearnedTest, StyleTimesAreSecondsSince2001WithAFraction)
{
    DictationLearned learned(path());
    LearnedCache cache;
    // 10 seconds and 250 milliseconds after midnight UTC on 1 January 2001, so the file must hold
    // 10.25. A time cut to whole seconds would fail both here and in the round trip.
    const QDateTime at = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10, 250), Qt::UTC);
    cache.style.apps.insert(QStringLiteral("com.apple.TextEdit"),
                            {{StyleMemory::Observation::droppedTrailingPeriod, at}});
    cache.spellings.insert(QStringLiteral("दोस्त"), QStringLiteral("dost"));
    learned.setCache(cache);
    learned.save();
    const QByteArray bytes = read();
    EXPECT_LT(bytes.indexOf("\"spellings\""), bytes.indexOf("\"style\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains('\n')) << "pretty-printed";
    // Indexing a missing member gives an undefined value, not a crash, so a wrong shape shows up
    // as 0 and an empty string in the checks below.
    const QJsonObject entry = QJsonDocument::fromJson(bytes)["style"]["apps"]["com.apple.TextEdit"][0].toObject();
    EXPECT_DOUBLE_EQ(entry["at"].toDouble(), 10.25);
    EXPECT_EQ(entry["observation"].toString(), "droppedTrailingPeriod");
    const QFile::Permissions perms = QFile::permissions(path());
    EXPECT_TRUE(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    DictationLearned again(path());
    again.load();
    EXPECT_EQ(again.cache(), cache) << "a round trip keeps the times to the millisecond";
}

TEST_F(LearnedTest, KeepingASpellingSavesOnceAndEvictsTheAlphabeticallyFirstWord)
{
    DictationLearned learned(path());
    learned.keep({QStringLiteral("दोस्त"), QStringLiteral("dost")});
    const QByteArray first = read();
    ASSERT_FALSE(first.isEmpty());
    // With the file gone, any second save would bring it back, which makes an unneeded write
    // visible.
    QFile::remove(path());
    learned.keep({QStringLiteral("दोस्त"), QStringLiteral("dost")});
    EXPECT_TRUE(read().isEmpty()) << "the same spelling twice writes the file once";

    LearnedCache full;
    // The numbers are padded to three digits, w000 to w099, so that alphabetical order matches the
    // order of insertion and w000 is first. The cache is then exactly at the 100 words the checks
    // below expect it to stay at.
    for (int i = 0; i < 100; ++i)
        full.spellings.insert(QStringLiteral("w%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("s%1").arg(i));
    learned.setCache(full);
    // The 101st word sorts before w000, so it is itself the one evicted and the other hundred
    // stay.
    learned.keep({QStringLiteral("a-first"), QStringLiteral("x")});
    EXPECT_EQ(learned.cache().spellings.size(), 100);
    EXPECT_FALSE(learned.cache().spellings.contains("a-first")) << "the word just added may be the one dropped";
    // This one sorts after every w word, so w000 is evicted in its place.
    learned.keep({QStringLiteral("z-last"), QStringLiteral("x")});
    EXPECT_EQ(learned.cache().spellings.size(), 100);
    EXPECT_TRUE(learned.cache().spellings.contains("z-last"));
    EXPECT_FALSE(learned.cache().spellings.contains("w000"));
}

TEST_F(LearnedTest, SpellingPairsLeaveOutSpellingsThatOnlyDifferInCase)
{
    DictationLearned learned(path());
    LearnedCache cache;
    const QString dost = QStringLiteral("दोस्त");
    // Resolving with no learned spellings gives the standard one. Its upper-case form differs from
    // it only in case, so that word must yield no pair, and only the second word is left.
    const QString standard = Romanizer::resolve(dost, {});
    ASSERT_FALSE(standard.isEmpty());
    cache.spellings.insert(dost, standard.toUpper());
    cache.spellings.insert(QStringLiteral("नमस्ते"), QStringLiteral("namastey"));
    learned.setCache(cache);
    const QList<QStringList> pairs = learned.spellingPairs();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].value(0), Romanizer::resolve(QStringLiteral("नमस्ते"), {}));
    EXPECT_EQ(pairs[0].value(1), "namastey");
}

TEST(LearnedSpellingsWords, DevanagariWordsEndAtDandasDigitsAndOtherLetters)
{
    struct Case {
        QString text;
        QStringList words;
    };
    // Dandas, Devanagari digits and Latin letters all split: one digit inside a word gives two
    // words, and digits alone give none. Repeats are kept in order, so दोस्त twice in the text is
    // twice in the list.
    const std::vector<Case> cases{
        {QStringLiteral("नमस्ते।दोस्त"), {"नमस्ते", "दोस्त"}},
        {QStringLiteral("नमस्ते॥ दोस्त"), {"नमस्ते", "दोस्त"}},
        {QStringLiteral("१२३"), {}},
        {QStringLiteral("नम१स्ते"), {"नम", "स्ते"}},
        {QStringLiteral("नमabस्ते"), {"नम", "स्ते"}},
        {QStringLiteral("hello दोस्त दोस्त"), {"दोस्त", "दोस्त"}},
        {QStringLiteral("॰"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LearnedSpellings::devanagariWords(c.text), c.words) << c.text.toStdString();
}
