#pragma once

// A child process for tests, started with a plain fork() and exec: unlike a
// shared-memory spawn it leaves a sanitizer's view of the parent intact.

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Velto::Testing {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess() { stop(); }

    /// Starts `program` with `env` laid over this process's environment.
    /// `input` is written to its standard input from a thread of its own,
    /// then the input is closed; standard output is kept for readLine()
    /// when `keepOutput`, else discarded.
    bool start(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {},
               std::optional<QByteArray> input = std::nullopt, bool keepOutput = false)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        std::signal(SIGPIPE, SIG_IGN);
        // Everything the child needs is built before the fork.
        std::vector<std::string> argStore{path.toStdString()};
        for (const QString &a : args)
            argStore.push_back(a.toStdString());
        std::vector<std::string> envStore;
        for (char **e = environ; *e; ++e) {
            const std::string kv(*e);
            const auto name = QString::fromStdString(kv.substr(0, kv.find('=')));
            if (!env.contains(name))
                envStore.push_back(kv);
        }
        for (auto it = env.begin(); it != env.end(); ++it)
            if (!it.value().isNull()) // a null value removes the variable
                envStore.push_back((it.key() + u'=' + it.value()).toStdString());
        std::vector<char *> argv, envp;
        for (auto &s : argStore)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto &s : envStore)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if ((input && pipe2(in, O_CLOEXEC) != 0) || (keepOutput && pipe2(out, O_CLOEXEC) != 0))
            return false;
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input ? in[0] : devNull, 0);
            dup2(keepOutput ? out[1] : devNull, 1);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(devNull);
        if (input) {
            close(in[0]);
            m_writer = std::thread([fd = in[1], bytes = *input] {
                for (qsizetype done = 0; done < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                    if (n <= 0)
                        break;
                    done += n;
                }
                close(fd);
            });
        }
        if (keepOutput) {
            close(out[1]);
            m_out = out[0];
        }
        return m_pid > 0;
    }

    /// One line of standard output, without its end; empty after the time.
    QByteArray readLine(int timeoutMs)
    {
        QByteArray line;
        for (char c; m_out >= 0;) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || ::read(m_out, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    pid_t pid() const { return m_pid; }

    bool running()
    {
        if (m_pid <= 0 || m_status)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            return false;
        }
        return true;
    }

    /// The exit code once the child ended within `timeoutMs`.
    std::optional<int> wait(int timeoutMs)
    {
        for (int waited = 0; running() && waited < timeoutMs; waited += 10)
            usleep(10'000);
        if (!m_status || !WIFEXITED(*m_status))
            return std::nullopt;
        return WEXITSTATUS(*m_status);
    }

    /// Sends `sig` (SIGKILL, ...) and waits up to `timeoutMs` for the end.
    void kill(int sig, int timeoutMs = 3000)
    {
        if (running())
            ::kill(m_pid, sig);
        for (int waited = 0; running() && waited < timeoutMs; waited += 10)
            usleep(10'000);
    }

    void stop()
    {
        if (running()) {
            ::kill(m_pid, SIGTERM);
            if (!wait(3000)) {
                ::kill(m_pid, SIGKILL);
                wait(1000);
            }
        }
        if (m_writer.joinable())
            m_writer.join();
        if (m_out >= 0)
            close(m_out);
        m_out = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::optional<int> m_status;
    std::thread m_writer;
};

} // namespace Velto::Testing
