#include "Features/Notes/ShapesStore.h"

#include "Features/Notes/NotesStore.h"

namespace Velto {

ShapesStore::ShapesStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

NotesStore *ShapesStore::notes() const { return m_notes; }

void ShapesStore::setNotes(NotesStore *notes) { m_notes = notes; }

void ShapesStore::reset()
{
    m_work = TaskHandle();
    const bool had = m_library.has_value() || !m_versions.isEmpty();
    m_library.reset();
    m_fetchedAt.reset();
    m_versions.clear();
    if (had)
        emit changed();
}

} // namespace Velto
