#include "Features/Dictation/Foundation/DictationFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace Velto {

namespace {
struct State {
    QMutex mutex;
    Platform::Paths paths = Platform::Paths::system();
    bool pathsSet = false;
    std::optional<QString> rootOverride;
};

// A test run that never chose its folders must not write into the user's
// own log: the test main sets VELTO_UNDER_TEST.
bool underTestHost()
{
    static const bool flag = !qEnvironmentVariableIsEmpty("VELTO_UNDER_TEST");
    return flag;
}

State &state()
{
    static State s;
    return s;
}
} // namespace

void DictationFiles::setPaths(const Platform::Paths &paths)
{
    QMutexLocker lock(&state().mutex);
    state().paths = paths;
    state().pathsSet = true;
}

QString DictationFiles::root()
{
    QMutexLocker lock(&state().mutex);
    if (state().rootOverride)
        return *state().rootOverride;
    return state().paths.dataDir + QStringLiteral("/Dictation");
}

QString DictationFiles::log()
{
    QMutexLocker lock(&state().mutex);
    if (!state().pathsSet && underTestHost())
        return QDir::tempPath() + QStringLiteral("/VeltoTests/Logs/dictation.log");
    return state().paths.logsDir + QStringLiteral("/dictation.log");
}

std::optional<QString> DictationFiles::rootOverride()
{
    QMutexLocker lock(&state().mutex);
    return state().rootOverride;
}

void DictationFiles::setRootOverride(std::optional<QString> folder)
{
    QMutexLocker lock(&state().mutex);
    state().rootOverride = std::move(folder);
}

void DictationFiles::ensureRoot()
{
    QDir().mkpath(root());
    QDir().mkpath(QFileInfo(log()).path());
}

} // namespace Velto
