#include "Features/Dictation/Foundation/DictationFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace Velto {

namespace {
struct State {
    QMutex mutex;
    Platform::Paths paths = Platform::Paths::system();
    std::optional<QString> rootOverride;
};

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
