/*
 * Gives a test a temporary folder with its own dictation files and log, plus helpers that write
 * and read files, check permission bits and list log lines. The files are built from the folder
 * and the log from the files, so the member order matters.
 */
#pragma once

#include "Features/Dictation/Foundation/DictationFiles.h"
#include "Features/Dictation/Foundation/DictationLog.h"
#include "Platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <sys/stat.h>

namespace Velto::Testing {

/// A dictation folder and log of its own.
struct RecordsFolder {
    QTemporaryDir dir;
    DictationFiles files{Platform::Paths::under(dir.path())};
    mutable DictationLog log{files.log()};

    QByteArray read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &path, const QByteArray &bytes) const
    {
        files.ensureRoot();
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    /// The dictation log's lines, without their time stamps.
    QStringList logLines() const
    {
        // Flushed first so that lines not yet written out are in the file when it is read.
        log.flush();
        QStringList out;
        // The stamp takes 24 bytes; shorter pieces, such as the empty one after the last newline,
        // are skipped.
        for (const QByteArray &line : read(files.log()).split('\n'))
            if (line.size() > 24)
                out << QString::fromUtf8(line.mid(24));
        return out;
    }
    // Gives -1 when the path cannot be examined, which no real mode equals.
    static int mode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

} // namespace Velto::Testing
