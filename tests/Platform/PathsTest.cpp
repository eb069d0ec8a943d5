/*
 * Checks that the data, state and config folders follow the XDG variables or fall back to the home
 * folder, and that `under` keeps them below a given root.
 */
#include "Platform/Paths.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

using Velto::Platform::Paths;

TEST(Paths, FollowTheXdgVariablesWithTheirFallbacks)
{
    qputenv("XDG_DATA_HOME", "/tmp/velto-data");
    // A relative path does not count, so the logs folder falls back just as for the unset variable
    // below.
    qputenv("XDG_STATE_HOME", "relative/is-ignored");
    qunsetenv("XDG_CONFIG_HOME");
    const Paths p = Paths::system();
    EXPECT_EQ(p.dataDir, QStringLiteral("/tmp/velto-data/Velto"));
    EXPECT_EQ(p.logsDir, QDir::homePath() + QStringLiteral("/.local/state/Velto/logs"));
    EXPECT_EQ(p.configDir, QDir::homePath() + QStringLiteral("/.config/Velto"));

    QTemporaryDir dir;
    const Paths t = Paths::under(dir.path());
    EXPECT_TRUE(t.ensureExist());
    EXPECT_TRUE(QDir(t.logsDir).exists());
    EXPECT_TRUE(t.dataDir.startsWith(dir.path()));
}
