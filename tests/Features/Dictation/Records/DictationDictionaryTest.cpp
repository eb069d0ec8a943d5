#include "Core/Json/JsonDecode.h"
#include "Features/Dictation/Records/DictationDictionary.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

using namespace Velto;
using Velto::Testing::RecordsFolder;

namespace {

class Dictionary : public ::testing::Test {
protected:
    QJsonObject file() const { return QJsonDocument::fromJson(folder.read(dictionary.path())).object(); }

    RecordsFolder folder;
    DictationDictionary dictionary{folder.files};
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'750'000'000'123);
};

DictionaryTerm term(const char *t, std::optional<QString> replacement = std::nullopt, bool starred = false)
{
    return {QString::fromLatin1(t), QString::fromLatin1(t), replacement,
            starred ? std::optional<bool>(true) : std::nullopt};
}

} // namespace

TEST_F(Dictionary, LoadsFieldByField)
{
    QSignalSpy loaded(&dictionary, &DictationDictionary::loadedChanged);
    dictionary.load();
    EXPECT_TRUE(dictionary.loaded());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(dictionary.cache(), DictationDictionary::Cache{});

    folder.write(dictionary.path(), R"({"enabled":"no","keepText":false,"keyterms":["a",2],"learnedTerms":["x"],
        "replacements":[{"from":"teh","to":"the"}],"fetchedAt":5,"commands":[{"kind":"command"}]})");
    dictionary.load();
    const auto &c = dictionary.cache();
    EXPECT_TRUE(c.enabled) << "a wrong type falls back alone";
    EXPECT_FALSE(c.keepText);
    EXPECT_TRUE(c.keyterms.isEmpty()) << "one bad element";
    EXPECT_EQ(c.learnedTerms, QStringList{QStringLiteral("x")});
    EXPECT_EQ(c.replacements.size(), 1);
    EXPECT_EQ(c.fetchedAt, 5);
    EXPECT_TRUE(c.commands.isEmpty());

    folder.write(dictionary.path(), "[1,2]");
    dictionary.load();
    EXPECT_EQ(dictionary.cache(), DictationDictionary::Cache{});
}

TEST_F(Dictionary, WritesAllTwelveKeysSortedAndPretty)
{
    dictionary.update(true, std::nullopt, std::nullopt, true);
    const QByteArray bytes = folder.read(dictionary.path());
    EXPECT_TRUE(bytes.contains("\n    \"autoLearn\": true,\n    \"commands\": [\n    ],\n"));
    EXPECT_EQ(file().keys(),
              (QStringList{"autoLearn", "commands", "enabled", "fetchedAt", "keepText", "keyterms", "learnedPairs",
                           "learnedTerms", "modes", "onDeviceOnly", "refusedLessons", "replacements"}));
    EXPECT_EQ(RecordsFolder::mode(dictionary.path()), 0600);
    DictationDictionary reread(folder.files);
    reread.load();
    EXPECT_EQ(reread.cache(), dictionary.cache());
}

TEST_F(Dictionary, TheListPutsStarredFirstAndKeepsRealReplacements)
{
    dictionary.learn({QStringLiteral("B"), QStringLiteral("zeta")}, {{QStringLiteral("A"), QStringLiteral("x")}});
    dictionary.update({term("a", QStringLiteral(" Alpha ")), term("b", std::nullopt, true),
                       term("c", QStringLiteral("c")), term("d", std::nullopt, true),
                       DictionaryTerm{QStringLiteral("e"), QStringLiteral("  "), QStringLiteral("E")}},
                      now);
    const auto &c = dictionary.cache();
    EXPECT_EQ(c.keyterms, (QStringList{"b", "d", "a", "c"}));
    EXPECT_EQ(c.replacements, (QList<ReplacementPair>{{QStringLiteral("a"), QStringLiteral("Alpha")}}));
    EXPECT_EQ(c.fetchedAt, 1'750'000'000'123);
    EXPECT_EQ(c.learnedTerms, QStringList{QStringLiteral("zeta")}) << "pruned: the service serves b now";
    EXPECT_TRUE(c.learnedPairs.isEmpty());
}

TEST_F(Dictionary, TokenUpdatesReplaceOnlyNonEmptyLists)
{
    DictationMode mode;
    mode.key = QStringLiteral("mail");
    SttToken first;
    first.modes = {mode};
    first.keyterms = {QStringLiteral("Velto")};
    dictionary.update(first, now);
    SttToken second;
    second.onDeviceOnly = true;
    QSignalSpy changed(&dictionary, &DictationDictionary::cacheChanged);
    dictionary.update(second, now.addSecs(1));
    EXPECT_EQ(dictionary.cache().modes.size(), 1);
    EXPECT_EQ(dictionary.cache().keyterms, QStringList{QStringLiteral("Velto")});
    EXPECT_TRUE(dictionary.cache().onDeviceOnly);
    EXPECT_EQ(dictionary.cache().fetchedAt, now.addSecs(1).toMSecsSinceEpoch());
    EXPECT_EQ(changed.count(), 1);
    dictionary.setCache(dictionary.cache());
    EXPECT_EQ(changed.count(), 1) << "an equal value notifies nobody";
}

struct QueryCase {
    const char *name;
    QStringList keyterms, learned, extra;
    int maxTerms, maxChars, budget;
    QStringList expected;
};

class DictionaryQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DictionaryQuery, KeepsWithinItsBudgets)
{
    const QueryCase &q = GetParam();
    RecordsFolder folder;
    DictationDictionary d(folder.files);
    DictationDictionary::Cache c;
    c.keyterms = q.keyterms;
    c.learnedTerms = q.learned;
    d.setCache(c);
    EXPECT_EQ(d.keytermsQuery(q.extra, q.maxTerms, q.maxChars, q.budget), q.expected) << q.name;
}

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("t%1").arg(i);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, DictionaryQuery,
    ::testing::Values(QueryCase{"max terms", numbered(150), {}, {}, 100, 50, 100000, numbered(100)},
                      QueryCase{"first case wins",
                                {"Velto"},
                                {"velto", "Ada"},
                                {" ADA ", "screen"},
                                100,
                                50,
                                6000,
                                {"Velto", "Ada", "screen"}},
                      QueryCase{
                          "length", {QString(51, u'a'), QString(50, u'b')}, {}, {}, 100, 50, 6000, {QString(50, u'b')}},
                      // "a b" costs 5 + 17 = 22; "ab" 2 + 17 = 19; "é" 1 + 17.
                      QueryCase{"space costs three", {"a b", "ab"}, {}, {}, 100, 50, 40, {"a b"}},
                      QueryCase{"overflow ends the list", {"ab", "abcdef", "a"}, {}, {}, 100, 50, 40, {"ab"}},
                      QueryCase{"letters stay",
                                {QStringLiteral("é"), QStringLiteral("日本")},
                                {},
                                {},
                                100,
                                50,
                                37,
                                {QStringLiteral("é"), QStringLiteral("日本")}},
                      QueryCase{"empty", {}, {}, {"  "}, 100, 50, 6000, {}}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST_F(Dictionary, CommandsAreCompletedWithTheEssentialBuiltIns)
{
    EXPECT_EQ(dictionary.commands(), CommandPhrase::seeded());
    DictationDictionary::Cache c;
    c.commands = {
        CommandPhrase{QStringLiteral("command"), QStringLiteral("Send!"), QStringLiteral("send"), std::nullopt}};
    dictionary.setCache(c);
    QStringList phrases;
    for (const CommandPhrase &p : dictionary.commands())
        phrases << p.phrase;
    EXPECT_EQ(phrases.first(), QStringLiteral("Send!"));
    EXPECT_FALSE(phrases.contains(QStringLiteral("send")));
    for (const char *p : {"send it", "select all", "delete that"})
        EXPECT_TRUE(phrases.contains(QString::fromLatin1(p))) << p;
    EXPECT_EQ(DictationDictionary::bare(QStringLiteral("  Send -- it!")), QStringLiteral("send it"));
}

TEST_F(Dictionary, LearnPromoteRefuse)
{
    DictationDictionary::Cache c;
    c.keyterms = {QStringLiteral("Velto")};
    dictionary.setCache(c);
    dictionary.learn({QStringLiteral("velto")}, {});
    EXPECT_TRUE(dictionary.cache().learnedTerms.isEmpty());
    EXPECT_TRUE(QFile::exists(dictionary.path())) << "saved even when nothing was added";

    dictionary.learn({QStringLiteral("Lovelace"), QStringLiteral("lovelace")},
                     {{QStringLiteral("teh"), QStringLiteral("the")}, {QStringLiteral("TEH"), QStringLiteral("thy")}});
    EXPECT_EQ(dictionary.cache().learnedTerms, QStringList{QStringLiteral("Lovelace")});
    EXPECT_EQ(dictionary.cache().learnedPairs.size(), 1);

    dictionary.promote({{QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("pair"), QStringLiteral("1")}});
    EXPECT_EQ(dictionary.cache().replacements,
              (QList<ReplacementPair>{{QStringLiteral("teh"), QStringLiteral("the")}}));
    EXPECT_TRUE(dictionary.cache().keyterms.contains(QStringLiteral("the")));
    EXPECT_TRUE(dictionary.cache().learnedPairs.isEmpty());

    dictionary.learn({}, {{QStringLiteral("adda"), QStringLiteral("Ada")}});
    const QList<QPair<QString, QString>> lesson{{QStringLiteral(" Teh "), QStringLiteral("The")}};
    dictionary.refuse(
        {{QStringLiteral("ADDA"), QStringLiteral("ada")}, {QStringLiteral("x"), QStringLiteral("LOVELACE")}});
    dictionary.refuse(lesson);
    dictionary.refuse(lesson);
    EXPECT_TRUE(dictionary.cache().learnedPairs.isEmpty());
    EXPECT_TRUE(dictionary.cache().learnedTerms.isEmpty());
    EXPECT_EQ(dictionary.cache().refusedLessons.count(QStringLiteral("teh") + QChar(0x1F) + QStringLiteral("the")), 1);
    EXPECT_EQ(DictationDictionary::lessonKey(QStringLiteral(" Teh "), QStringLiteral("The")),
              QStringLiteral("teh\u001Fthe"));

    DictationDictionary reread(folder.files);
    reread.load();
    EXPECT_EQ(reread.cache(), dictionary.cache());
}
