#include "Features/Dictation/Foundation/DictationLog.h"

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Platform/LogWriter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QMutex>

#include <map>
#include <memory>

namespace Velto {

namespace {
struct Writers {
    QMutex mutex;
    std::map<QString, std::unique_ptr<Platform::LogWriter>> byFile;
    QString file;
};

// A test run that never chose its log must not write into the user's own:
// the test main sets VELTO_UNDER_TEST.
QString defaultFile()
{
    if (!qEnvironmentVariableIsEmpty("VELTO_UNDER_TEST"))
        return QDir::tempPath() + QStringLiteral("/VeltoTests/Logs/dictation.log");
    return DictationFiles(Platform::Paths::system()).log();
}

Writers &writers()
{
    // Lives until the process ends, so lines written during shut-down still land.
    static auto *w = new Writers;
    return *w;
}
} // namespace

QString DictationLog::stamp()
{
    // QDateTime's format strings ignore the locale: always Gregorian digits.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void DictationLog::setFile(const QString &file)
{
    QMutexLocker lock(&writers().mutex);
    writers().file = file;
}

QString DictationLog::file()
{
    QMutexLocker lock(&writers().mutex);
    if (writers().file.isEmpty())
        writers().file = defaultFile();
    return writers().file;
}

void DictationLog::write(const QString &text)
{
    write(text, file());
}

void DictationLog::write(const QString &text, const QString &file)
{
    const QString line = stamp() + u' ' + text;
    QMutexLocker lock(&writers().mutex);
    auto &writer = writers().byFile[file];
    if (!writer)
        writer = std::make_unique<Platform::LogWriter>(file, limitBytes);
    writer->write(line);
}

void DictationLog::flush()
{
    QMutexLocker lock(&writers().mutex);
    for (auto &[file, writer] : writers().byFile)
        writer->flush();
}

} // namespace Velto
