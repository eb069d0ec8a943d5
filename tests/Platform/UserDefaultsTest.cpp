#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto::Platform;

TEST(UserDefaults, EveryKindSurvivesAReloadAsItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    {
        UserDefaults d(path);
        d.set(QStringLiteral("flag"), true);
        d.set(QStringLiteral("count"), qint64(9007199254740993LL));
        d.set(QStringLiteral("one"), 1.0);
        d.set(QStringLiteral("name"), QStringLiteral("Ada"));
        d.set(QStringLiteral("list"), QStringList{QStringLiteral("en"), QStringLiteral("de")});
        d.set(QStringLiteral("map"), StringMap{{QStringLiteral("k"), QStringLiteral("v")}});
        d.set(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
        EXPECT_TRUE(d.lastWriteSucceeded());
    }
    UserDefaults d(path);
    EXPECT_EQ(d.object(QStringLiteral("flag")), DefaultsValue(true));
    EXPECT_EQ(d.object(QStringLiteral("count")), DefaultsValue(qint64(9007199254740993LL)));
    // 1.0 stays a floating value: it is not an integer 1.
    EXPECT_EQ(d.object(QStringLiteral("one")), DefaultsValue(1.0));
    EXPECT_EQ(d.stringValue(QStringLiteral("name")), QStringLiteral("Ada"));
    EXPECT_EQ(d.stringListValue(QStringLiteral("list")), (QStringList{QStringLiteral("en"), QStringLiteral("de")}));
    EXPECT_EQ(d.stringMapValue(QStringLiteral("map"))->value(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(d.dataValue(QStringLiteral("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(d.object(QStringLiteral("absent")));
    EXPECT_FALSE(d.stringValue(QStringLiteral("flag"))) << "a Bool is not a string";
}

TEST(UserDefaults, BooleanReadingCoercesOtherKinds)
{
    UserDefaults d;
    struct Row {
        DefaultsValue value;
        bool expected;
    };
    const Row rows[] = {
        {true, true},        {false, false},
        {qint64(0), false},  {qint64(-2), true},
        {0.0, false},        {0.5, true},
        {QStringLiteral("YES"), true}, {QStringLiteral("true"), true},
        {QStringLiteral("1"), true},   {QStringLiteral("7 days"), true},
        {QStringLiteral("0"), false},  {QStringLiteral("no"), false},
        {QStringLiteral(""), false},   {QStringList{QStringLiteral("true")}, false},
    };
    for (const Row &row : rows) {
        d.set(QStringLiteral("k"), row.value);
        EXPECT_EQ(d.boolValue(QStringLiteral("k")), row.expected) << row.value.index();
    }
    EXPECT_FALSE(d.boolValue(QStringLiteral("absent")));
    d.set(QStringLiteral("n"), QStringLiteral("12 apples"));
    EXPECT_EQ(d.integerValue(QStringLiteral("n")), 12);
    d.set(QStringLiteral("n"), -2.7);
    EXPECT_EQ(d.integerValue(QStringLiteral("n")), -2);
}

TEST(UserDefaults, WritesAtomicallyAndSetsAsideAnUnreadableFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();

    UserDefaults d(path);
    EXPECT_FALSE(d.contains(QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad")));
    d.set(QStringLiteral("x"), 3);
    // Nothing but the final file is left behind by the atomic write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("x")), 3);

    // A folder in the file's place makes the write fail, and the caller can tell.
    UserDefaults blocked(dir.path());
    blocked.set(QStringLiteral("x"), 1);
    EXPECT_FALSE(blocked.lastWriteSucceeded());
    EXPECT_EQ(blocked.integerValue(QStringLiteral("x")), 1);
}
