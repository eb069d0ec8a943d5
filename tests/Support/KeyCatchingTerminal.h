#pragma once

// An xterm on a test's display that writes every key reaching it to a file
// at once (no line editing, no echo): what was typed into a terminal, read
// back exactly.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

namespace Velto::Testing {

class KeyCatchingTerminal {
public:
    /// Starts xterm in `environment` (its DISPLAY), catching keys into `file`.
    KeyCatchingTerminal(const QProcessEnvironment &environment, QString file) : m_file(std::move(file))
    {
        m_xterm.setProcessEnvironment(environment);
        m_xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(m_file)});
        m_started = m_xterm.waitForStarted(5000);
    }
    ~KeyCatchingTerminal()
    {
        m_xterm.kill();
        m_xterm.waitForFinished(5000);
    }
    KeyCatchingTerminal(const KeyCatchingTerminal &) = delete;
    KeyCatchingTerminal &operator=(const KeyCatchingTerminal &) = delete;

    bool started() const { return m_started; }
    qint64 pid() const { return m_xterm.processId(); }
    /// Everything typed into it so far.
    QByteArray typed() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_file;
    QProcess m_xterm;
    bool m_started = false;
};

} // namespace Velto::Testing
