#pragma once

// Tests of real system services (a private X server, D-Bus, PulseAudio, a
// keyring, the settings portal) start what they need themselves. Where a
// service can't start, a developer's run skips the test with the reason; CI
// sets VELTO_REQUIRE_SYSTEM_TESTS=1 and then the same test fails, so a broken
// install step can't hide behind a green run.

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <string>

namespace Velto::Testing {

/// True when system tests must run: VELTO_REQUIRE_SYSTEM_TESTS is "1".
inline bool systemTestsRequired()
{
    return qgetenv("VELTO_REQUIRE_SYSTEM_TESTS") == QByteArrayLiteral("1");
}

} // namespace Velto::Testing

/// Use where a test's service did not come up: skips, or fails when system
/// tests are required. Returns from the calling function (SetUp or the test
/// body), as GTEST_SKIP and FAIL do.
#define VELTO_SYSTEM_SERVICE_UNAVAILABLE(reason)                                                                       \
    do {                                                                                                               \
        const std::string velto_reason_ = (reason);                                                                    \
        if (::Velto::Testing::systemTestsRequired())                                                                   \
            FAIL() << "system service unavailable (VELTO_REQUIRE_SYSTEM_TESTS=1): " << velto_reason_;                  \
        else                                                                                                           \
            GTEST_SKIP() << velto_reason_;                                                                             \
    } while (false)
