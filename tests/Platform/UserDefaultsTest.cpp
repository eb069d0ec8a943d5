/*
 * Runs the UserDefaults store against real JSON files, in which each key maps to an object naming
 * the kind of its value, such as {"int": 1}. Values are mostly written through one store and read
 * through a second on the same path, so that the answer comes from disk and not from memory. Files
 * that are corrupt, unreadable or hold unknown entries are laid down by hand to show that the
 * user's data is not lost. Stores made without a path serve where only conversions between kinds
 * matter.
 */
#include "Platform/UserDefaults.h"

#include "Support/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velto::Platform;

TEST(UserDefaults, EveryKindSurvivesAReloadAsItself)
{
    QTemporaryDir dir;
    // The folder sub does not exist yet; the store has to make it before it can write.
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    {
        UserDefaults d(path);
        d.set(QStringLiteral("flag"), true);
        // This is 2^53 + 1, the first whole number a double cannot hold. Passed through a double
        // it would come back as 9007199254740992.
        d.set(QStringLiteral("count"), qint64(9007199254740993LL));
        d.set(QStringLiteral("one"), 1.0);
        d.set(QStringLiteral("name"), QStringLiteral("Ada"));
        d.set(QStringLiteral("list"), QStringList{QStringLiteral("en"), QStringLiteral("de")});
        d.set(QStringLiteral("map"), StringMap{{QStringLiteral("k"), QStringLiteral("v")}});
        // The length is given because the first byte is zero and would end a C string. 0xff is not
        // valid UTF-8, so the bytes cannot be stored as plain JSON text.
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
    // Numbers are true unless zero, and a fraction such as 0.5 is not cut to 0 first. Text counts
    // by how it begins, so "7 days" is true. A list is false even when its only item is "true".
    const Row rows[] = {
        {true, true},
        {false, false},
        {qint64(0), false},
        {qint64(-2), true},
        {0.0, false},
        {0.5, true},
        {QStringLiteral("YES"), true},
        {QStringLiteral("true"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("7 days"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("no"), false},
        {QStringLiteral(""), false},
        {QStringList{QStringLiteral("true")}, false},
    };
    for (const Row &row : rows) {
        d.set(QStringLiteral("k"), row.value);
        // index() is the variant's position and tells which kind a failing row held.
        EXPECT_EQ(d.boolValue(QStringLiteral("k")), row.expected) << row.value.index();
    }
    EXPECT_FALSE(d.boolValue(QStringLiteral("absent")));
    d.set(QStringLiteral("n"), QStringLiteral("12 apples"));
    // The leading digits are read and the rest is ignored.
    EXPECT_EQ(d.integerValue(QStringLiteral("n")), 12);
    d.set(QStringLiteral("n"), -2.7);
    // Cut towards zero; rounding down would give -3.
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
    // The broken file is moved when the store opens, before any value is set, so the first write
    // cannot destroy it.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad")));
    d.set(QStringLiteral("x"), 3);
    // Nothing but the final file is left behind by the atomic write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // A new store on the same path proves that set wrote the value to the file at once.
    EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("x")), 3);

    // A folder in the file's place makes the write fail, and the caller can tell.
    UserDefaults blocked(dir.path());
    blocked.set(QStringLiteral("x"), 1);
    EXPECT_FALSE(blocked.lastWriteSucceeded());
    // A failed write does not undo the change in memory.
    EXPECT_EQ(blocked.integerValue(QStringLiteral("x")), 1);
}

namespace {
// The file closes as the QFile goes out of scope, so the bytes are on disk when this returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one, and shows up in
// failure messages.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

// A key or text that begins with a byte-order mark keeps it through a rewrite,
// whether the file wrote the mark escaped or as its UTF-8 bytes, and with or
// without a mark that opens the file itself.
TEST(UserDefaults, ALeadingByteOrderMarkSurvivesARewrite)
{
    const QByteArray raw("\xEF\xBB\xBF");
    // The first file holds the mark as a JSON escape, which the raw string literal leaves for the
    // store's parser to decode. The second has its three bytes inside the key and text, and the
    // third has them at the very start of the file as well.
    const QList<QByteArray> files{
        R"({"\ufeffread": {"int": 1}, "text": {"string": "\ufeffwords"}})",
        "{\"" + raw + "read\": {\"int\": 1}, \"text\": {\"string\": \"" + raw + "words\"}}",
        raw + "{\"" + raw + "read\": {\"int\": 1}, \"text\": {\"string\": \"" + raw + "words\"}}",
    };
    const QString mark(QChar(0xFEFF));
    for (const QByteArray &contents : files) {
        SCOPED_TRACE(contents.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(path, contents);
        {
            UserDefaults d(path);
            EXPECT_EQ(d.integerValue(mark + QStringLiteral("read")), 1);
            EXPECT_EQ(d.stringValue(QStringLiteral("text")), mark + QStringLiteral("words"));
            // Setting a new value forces the whole file to be rewritten, and adds a key and text
            // that begin with the mark themselves.
            d.set(mark + QStringLiteral("set"), mark + QStringLiteral("text"));
        }
        UserDefaults d(path);
        EXPECT_EQ(d.integerValue(mark + QStringLiteral("read")), 1) << readFile(path).constData();
        // A mark dropped on the way would turn the key into plain "read", so that key must not
        // exist.
        EXPECT_FALSE(d.contains(QStringLiteral("read"))) << readFile(path).constData();
        EXPECT_EQ(d.stringValue(QStringLiteral("text")), mark + QStringLiteral("words")) << readFile(path).constData();
        EXPECT_EQ(d.stringValue(mark + QStringLiteral("set")), mark + QStringLiteral("text"))
            << readFile(path).constData();
    }
}

// Entries this version does not read, or reads as something else, survive a
// rewrite exactly as they were written, and are absent to the reader.
TEST(UserDefaults, KeepsEveryEntryItDoesNotReadByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    struct Entry {
        const char *key;
        QByteArray raw;
    };
    // Each entry misses a readable form in its own way. 9223372036854775808 is 2^63, one more than
    // a qint64 holds; "QQ" lacks its base64 padding; extraKeys has a valid bool but a second
    // member that would be lost if only the bool were kept.
    const Entry strange[] = {
        {"futureKind", R"({"date": "2024-01-01"})"},
        {"wrongType", R"({"int":"12"})"},
        {"extraKeys", R"({"bool":true,"note":"x"})"},
        {"fraction", R"({"int":1.5})"},
        {"huge", R"({"int": 9223372036854775808})"},
        {"badBase64", R"({"data":"!!not base64"})"},
        {"unpadded", R"({"data":"QQ"})"},
        {"quotedDouble", R"({"double": "1.5"})"},
        {"bare", R"("just a string")"},
        {"mixedList", R"({"strings":["a",1]})"},
    };
    // The uneven spacing around the colon shows what is preserved: the value's own bytes stay,
    // while the text between key and value may be set anew.
    QByteArray file = "{\n";
    for (const Entry &e : strange)
        file += "  \"" + QByteArray(e.key) + "\" :  " + e.raw + ",\n";
    file += "  \"known\": { \"bool\" : true }\n}\n";
    writeFile(path, file);

    UserDefaults d(path);
    for (const Entry &e : strange) {
        const QString key = QString::fromLatin1(e.key);
        EXPECT_FALSE(d.object(key).has_value()) << e.key;
        EXPECT_FALSE(d.contains(key)) << e.key;
    }
    // An unread entry acts like an absent one for the typed readers too: 1.5 under "int" gives
    // false and 0, not true and 1.
    EXPECT_FALSE(d.boolValue(QStringLiteral("fraction")));
    EXPECT_EQ(d.integerValue(QStringLiteral("fraction")), 0);
    EXPECT_EQ(d.object(QStringLiteral("known")), DefaultsValue(true));

    // Any set rewrites the file, which is the moment the unread entries could be lost.
    d.set(QStringLiteral("added"), 3);
    ASSERT_TRUE(d.lastWriteSucceeded());
    const QByteArray written = readFile(path);
    for (const Entry &e : strange)
        EXPECT_TRUE(written.contains("\"" + QByteArray(e.key) + "\": " + e.raw)) << e.key << "\n"
                                                                                 << written.constData();
    EXPECT_TRUE(written.contains(R"("known": { "bool" : true })")) << written.constData();

    UserDefaults again(path);
    EXPECT_EQ(again.integerValue(QStringLiteral("added")), 3);
    EXPECT_EQ(again.object(QStringLiteral("known")), DefaultsValue(true));
    EXPECT_FALSE(again.object(QStringLiteral("fraction")).has_value());
    // Setting a key replaces what was there, read or not.
    again.set(QStringLiteral("fraction"), 2.5);
    EXPECT_EQ(UserDefaults(path).object(QStringLiteral("fraction")), DefaultsValue(2.5));
}

TEST(UserDefaults, EachCorruptFileIsKeptUnderItsOwnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    // One is malformed from the start, one is valid JSON but an array where an object is needed,
    // and one breaks off in the middle of a value.
    const QByteArray corrupt[] = {"{not json", "[1, 2]", "{\"a\": {\"bool\": tru"};
    for (const QByteArray &bytes : corrupt) {
        writeFile(path, bytes);
        UserDefaults d(path);
        EXPECT_FALSE(d.contains(QStringLiteral("a")));
        // Writes a good file in place of the one set aside; the next round overwrites it with new
        // damage.
        d.set(QStringLiteral("x"), 1);
    }
    // The names follow the order of arrival, and the first copy is still intact after two more
    // were set aside.
    EXPECT_EQ(readFile(path + QStringLiteral(".bad")), corrupt[0]);
    EXPECT_EQ(readFile(path + QStringLiteral(".bad-2")), corrupt[1]);
    EXPECT_EQ(readFile(path + QStringLiteral(".bad-3")), corrupt[2]);
}

// Permission checks apply to root only through a file-system uid of another
// user; this thread takes one for as long as it lives.
class AsAnotherUser {
public:
    AsAnotherUser()
    {
        // Any other user is already bound by file modes, so the identity is changed for root
        // alone. setfsuid affects only the calling thread, so the object must be destroyed on the
        // thread that made it.
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            m_active = true;
        }
    }
    ~AsAnotherUser()
    {
        // Undoes only a change the constructor made.
        if (m_active)
            ::setfsuid(0);
    }
    // A missing file fails to open as well, so the path must exist for the answer to mean denied.
    bool deniesUnreadable(const QString &path) const { return !QFile(path).open(QIODevice::ReadOnly); }

private:
    bool m_active = false;
};

TEST(UserDefaults, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // The folder is then opened to everyone, so the other user could replace the file in it; only
    // the store's own restraint protects the original.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray original = R"({"keep": {"string": "mine"}})";
    writeFile(path, original);
    ::chmod(QFile::encodeName(path).constData(), 0);
    {
        // Taken after the file is prepared and declared before the store, so the store is also
        // destroyed under this identity and its last chance to write is covered.
        AsAnotherUser other;
        ASSERT_TRUE(other.deniesUnreadable(path)) << "this system lets the file be read";
        UserDefaults d(path);
        d.set(QStringLiteral("x"), 1);
        EXPECT_FALSE(d.lastWriteSucceeded());
        EXPECT_EQ(d.integerValue(QStringLiteral("x")), 1) << "kept in memory";
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Compared byte for byte, once the old identity and a readable mode are back.
    EXPECT_EQ(readFile(path), original);
}

TEST(UserDefaults, AFarOutDoubleReadAsAnIntegerIsZero)
{
    UserDefaults d;
    // The last value is 2^63, the smallest double too large for a qint64. Such values give 0
    // rather than the nearest limit.
    for (double far : {1e30, -1e30, 9223372036854775808.0}) {
        d.set(QStringLiteral("n"), far);
        EXPECT_EQ(d.integerValue(QStringLiteral("n")), 0) << far;
    }
    // The next double above -2^63, 1024 away from it, still fits and must convert exactly.
    d.set(QStringLiteral("n"), -9223372036854774784.0);
    EXPECT_EQ(d.integerValue(QStringLiteral("n")), -9223372036854774784LL);
}

TEST(UserDefaults, ARunOfSoonChangesIsWrittenOnceAfterAMoment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    // Opens a new store each time, so it sees what the file holds and not what d remembers.
    const auto onDisk = [&](const QString &key) { return UserDefaults(path).stringValue(key); };
    UserDefaults d(path);
    d.set(QStringLiteral("first"), QStringLiteral("a"));
    d.setSoon(QStringLiteral("draft"), QStringLiteral("h"));
    d.setSoon(QStringLiteral("draft"), QStringLiteral("he"));
    EXPECT_EQ(d.stringValue(QStringLiteral("draft")), QStringLiteral("he")) << "readers see it at once";
    // Checked before waiting, while the change exists only in d.
    EXPECT_FALSE(onDisk(QStringLiteral("draft"))) << "the file waits";
    ASSERT_TRUE(Velto::Testing::waitUntil([&] { return !d.writeWaiting(); }));
    EXPECT_EQ(onDisk(QStringLiteral("draft")), QStringLiteral("he"));

    // Another write, a flush and the store's end each carry what waits.
    d.setSoon(QStringLiteral("draft"), QStringLiteral("hel"));
    // Setting a different key writes the whole store, so the waiting draft goes out with it and
    // nothing is left to wait for.
    d.set(QStringLiteral("other"), true);
    EXPECT_FALSE(d.writeWaiting());
    EXPECT_EQ(onDisk(QStringLiteral("draft")), QStringLiteral("hel"));
    d.setSoon(QStringLiteral("draft"), QStringLiteral("hell"));
    d.flush();
    EXPECT_EQ(onDisk(QStringLiteral("draft")), QStringLiteral("hell"));
    {
        // The scope ends with the change still waiting, so only the destructor can have written
        // it. d was flushed just before and has nothing of its own waiting.
        UserDefaults second(path);
        second.setSoon(QStringLiteral("draft"), QStringLiteral("hello"));
    }
    EXPECT_EQ(onDisk(QStringLiteral("draft")), QStringLiteral("hello"));
}
