#pragma once

// A private session bus for one test: a dbus-daemon of its own, so nothing
// on the developer's desktop answers. `address` stays empty when the
// daemon is missing or does not come up; the test then reports the
// service as unavailable.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace Velto::Testing {

class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process.start(daemon,
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!process.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        process.kill();
        process.waitForFinished();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QProcess process;
    QString address;
};

} // namespace Velto::Testing
