#include "Features/Dictation/Foundation/DictationLog.h"

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Platform/LogWriter.h"

#include <QtCore/QDateTime>
#include <QtCore/QMutex>

#include <map>
#include <memory>

namespace Velto {

namespace {
struct Writers {
    QMutex mutex;
    std::map<QString, std::unique_ptr<Platform::LogWriter>> byFile;
};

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

void DictationLog::write(const QString &text)
{
    write(text, DictationFiles::log());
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
