#include "Features/Tasks/TasksStore.h"

namespace Velto {

TasksStore::TasksStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

void TasksStore::reset()
{
    if (m_tasks.isEmpty() && m_meetings.isEmpty() && !m_loaded && !m_failed && !m_notesLoaded)
        return;
    m_tasks.clear();
    m_meetings.clear();
    m_loaded = m_failed = m_notesLoaded = false;
    emit changed();
}

} // namespace Velto
