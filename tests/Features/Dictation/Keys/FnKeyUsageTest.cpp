// Holding the system's fn action off while fn dictates, and the fn note.

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Features/Dictation/Keys/FnKeyUsage.h"
#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace Velto;
using Usage = FnKeyUsage::Usage;

namespace {

class FnKeyUsageTest : public ::testing::Test {
protected:
    // With writable false, s.write stays an empty function, which stands for a system whose action
    // can be read but not changed. The lambdas capture this, so a System must not be used after
    // its fixture.
    FnKeyUsage::System system(bool writable = true)
    {
        FnKeyUsage::System s;
        s.read = [this] { return systemValue; };
        if (writable)
            s.write = [this](int v) { systemValue = v; };
        return s;
    }

    // Flushes before reading, since the lines may not be on disk yet, and drops the first two
    // space-separated fields so that lines can be compared exactly.
    QStringList logLines()
    {
        log.flush();
        QFile f(log.file());
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    lines << QString::fromUtf8(line).section(u' ', 2);
        return lines;
    }

    std::optional<Platform::DefaultsValue> stored() const { return store.object(FnKeyUsage::storeKey); }

    QTemporaryDir dir;
    DictationLog log{DictationFiles(Platform::Paths::under(dir.path())).log()};
    Platform::UserDefaults store;
    int systemValue = 2;
};

TEST_F(FnKeyUsageTest, HoldsAndPutsBackTheAction)
{
    FnKeyUsage usage(system(), store, nullptr, &log);
    EXPECT_EQ(usage.current(), Usage::emoji);
    usage.hold(false);
    EXPECT_EQ(stored(), Platform::DefaultsValue(qint64(2)));
    EXPECT_EQ(systemValue, 0);
    EXPECT_EQ(usage.current(), Usage::nothing);
    EXPECT_EQ(usage.heldFrom(), Usage::emoji);

    // A second hold must not remember the 0 it wrote itself, or release would have no real action
    // to put back.
    usage.hold(false);
    EXPECT_EQ(stored(), Platform::DefaultsValue(qint64(2)));

    usage.release();
    EXPECT_EQ(systemValue, 2);
    EXPECT_FALSE(stored());
    EXPECT_EQ(usage.current(), Usage::emoji);
    EXPECT_EQ(usage.heldFrom(), std::nullopt);
    EXPECT_EQ(logLines(), (QStringList{"fn: macOS fn action 2 turned off while fn is the dictation key",
                                       "fn: macOS fn action 2 put back"}));
}

TEST_F(FnKeyUsageTest, TheUsersOwnNewChoiceWins)
{
    FnKeyUsage usage(system(), store, nullptr, &log);
    usage.hold(false);
    // A value other than the held 0 means somebody chose anew, so refresh gives the hold up.
    systemValue = 1;
    usage.refresh();
    EXPECT_EQ(usage.current(), Usage::inputSource);
    EXPECT_EQ(usage.heldFrom(), std::nullopt);
    usage.hold(false);
    EXPECT_EQ(systemValue, 1) << "the automatic hold leaves the user's choice alone";
    // True marks an asked-for hold, which may override that choice; it remembers 1, not the
    // earlier 2.
    usage.hold(true);
    EXPECT_EQ(systemValue, 0);
    EXPECT_EQ(stored(), Platform::DefaultsValue(qint64(1)));

    // Release finds 3 where it left 0, so it forgets the remembered 1 without writing it.
    systemValue = 3;
    usage.release();
    EXPECT_FALSE(stored());
    EXPECT_EQ(systemValue, 3);
}

TEST_F(FnKeyUsageTest, NothingToHoldOrNoWayToWrite)
{
    systemValue = 0;
    FnKeyUsage off(system(), store, nullptr, &log);
    off.hold(true);
    EXPECT_FALSE(stored());

    systemValue = 2;
    FnKeyUsage readOnly(system(false), store, nullptr, &log);
    readOnly.hold(true);
    EXPECT_FALSE(stored());
    EXPECT_EQ(systemValue, 2);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(FnKeyUsageTest, ARememberedActionSurvivesUntilItCanBePutBack)
{
    // Held earlier (say before a restart), and now the system cannot be written.
    store.set(FnKeyUsage::storeKey, qint64(3));
    systemValue = 0;
    FnKeyUsage usage(system(false), store, nullptr, &log);
    EXPECT_EQ(usage.heldFrom(), Usage::appleDictation);
    // With no writer the entry has to stay, or the 3 would be lost for the later object.
    usage.release();
    EXPECT_EQ(stored(), Platform::DefaultsValue(qint64(3)));

    FnKeyUsage later(system(true), store, nullptr, &log);
    later.release();
    EXPECT_EQ(systemValue, 3);
    EXPECT_FALSE(stored());
}

TEST_F(FnKeyUsageTest, ANonIntegerStoredValueIsNotAHold)
{
    // The text "2" is not an integer, so it neither counts as a hold nor gets overwritten or
    // removed.
    store.set(FnKeyUsage::storeKey, QStringLiteral("2"));
    FnKeyUsage usage(system(), store, nullptr, &log);
    usage.hold(false);
    EXPECT_EQ(systemValue, 2);
    usage.release();
    EXPECT_TRUE(stored()) << "left in place";
    EXPECT_EQ(usage.heldFrom(), std::nullopt);
}

TEST_F(FnKeyUsageTest, TheLiveSystemHasNoFnAction)
{
    FnKeyUsage usage(FnKeyUsage::System::live(), store, nullptr, &log);
    EXPECT_EQ(usage.current(), Usage::nothing);
    EXPECT_FALSE(usage.canWrite());
}

} // namespace
