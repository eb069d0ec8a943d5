/*
 * Finds a note's recording folder through a map that is rebuilt from disk when the root changes or
 * the map grows older than freshMs.
 */
#include "Features/Capture/NoteFolders.h"

#include "Features/Capture/RecordingFiles.h"
#include "Platform/Clock.h"

#include <QtCore/QFileInfo>

namespace Velto {

std::optional<QString> NoteFolders::folder(const QString &noteId, const QString &root)
{
    std::lock_guard guard(m_lock);
    const qint64 now = m_clock.continuousMs();
    if (!(m_root == root && m_builtAt && now - *m_builtAt <= freshMs)) {
        m_map.clear();
        // The first folder listed for a note id wins.
        for (const RecordingFiles::Entry &e : RecordingFiles::all(root))
            if (const auto id = e.meta.noteId(); id && !m_map.contains(*id))
                m_map.insert(*id, e.folder);
        m_root = root;
        m_builtAt = now;
    }
    const auto it = m_map.constFind(noteId);
    // The folder may have been removed since the map was built.
    if (it == m_map.constEnd() || !QFileInfo::exists(*it))
        return std::nullopt;
    return *it;
}

} // namespace Velto
