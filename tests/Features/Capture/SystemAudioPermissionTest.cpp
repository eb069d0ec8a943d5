// The system-audio permission as onboarding and the column's "Allow" ask
// for it: "asked" is written once, and only the first request asks the tap.

#include "Features/Permissions/Permissions.h"
#include "Platform/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velto;

TEST(SystemAudioPermission, OpenAndRequestRecordAskedOnce)
{
    struct Case {
        const char *stored; ///< nullptr: nothing stored
        bool request;       ///< requestSystemAudio, else openSystemAudio
        const char *after;
        int asks;
    };
    const Case cases[] = {
        {nullptr, false, "asked", 0},     {"unasked", false, "asked", 0},  {"denied", false, "denied", 0},
        {"allowed", false, "allowed", 0}, {"nonsense", false, "asked", 0}, {nullptr, true, "asked", 1},
        {"asked", true, "asked", 0},      {"denied", true, "denied", 0},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        Platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        if (c.stored)
            defaults.set(QStringLiteral("systemAudioGrant"), QString::fromLatin1(c.stored));
        int asks = 0;
        Permissions permissions(nullptr, [](Permissions::Panel) { return false; });
        permissions.setSystemAudio({&defaults, [&]() -> QCoro::Task<> {
                                        ++asks;
                                        co_return;
                                    }});
        if (c.request)
            permissions.requestSystemAudio();
        else
            permissions.openSystemAudio();
        const QString stored = defaults.stringValue(QStringLiteral("systemAudioGrant")).value_or(QString());
        EXPECT_EQ(stored, QString::fromLatin1(c.after)) << (c.stored ? c.stored : "none") << " " << c.request;
        EXPECT_EQ(permissions.systemAudioGrant(), QString::fromLatin1(c.after)) << (c.stored ? c.stored : "none");
        EXPECT_EQ(asks, c.asks) << (c.stored ? c.stored : "none") << " " << c.request;
        // Opening the settings leaves what to do, as there is no such pane here.
        EXPECT_EQ(permissions.help().isEmpty(), c.request && c.asks == 1);
    }
}
