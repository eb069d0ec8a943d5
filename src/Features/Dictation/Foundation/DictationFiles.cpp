/*
 * Works out the dictation paths from the platform folders on each call; only ensureRoot() touches
 * the disk, creating missing parent folders too.
 */
#include "Features/Dictation/Foundation/DictationFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace Velto {

QString DictationFiles::root() const
{
    return m_root ? *m_root : m_paths.dataDir + QStringLiteral("/Dictation");
}

QString DictationFiles::log() const
{
    return m_paths.logsDir + QStringLiteral("/dictation.log");
}

void DictationFiles::ensureRoot() const
{
    QDir().mkpath(root());
    QDir().mkpath(QFileInfo(log()).path());
}

} // namespace Velto
