#include "Features/Notes/ShapesStore.h"

#include "Features/Notes/NotesStore.h"

namespace Velto {

ShapesStore::ShapesStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

NotesStore *ShapesStore::notes() const { return m_notes; }

void ShapesStore::setNotes(NotesStore *notes) { m_notes = notes; }

std::optional<ShapesStore::Stream> ShapesStore::stream(const QString &noteId) const
{
    const auto it = m_streams.constFind(noteId);
    return it == m_streams.cend() ? std::nullopt : std::optional<Stream>(*it);
}

void ShapesStore::setStream(const QString &noteId, const std::optional<Stream> &stream)
{
    const auto it = m_streams.constFind(noteId);
    if (!stream) {
        if (it == m_streams.cend())
            return;
        m_streams.remove(noteId);
    } else {
        if (it != m_streams.cend() && *it == *stream)
            return;
        m_streams.insert(noteId, *stream);
    }
    emit streamsChanged();
}

void ShapesStore::reset()
{
    m_work = TaskHandle();
    const bool had = m_library.has_value() || !m_versions.isEmpty();
    m_library.reset();
    m_fetchedAt.reset();
    m_versions.clear();
    if (had)
        emit changed();
    if (!m_streams.isEmpty()) {
        m_streams.clear();
        emit streamsChanged();
    }
}

} // namespace Velto
