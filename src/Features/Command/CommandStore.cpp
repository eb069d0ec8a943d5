#include "Features/Command/CommandStore.h"

namespace Velto {

CommandStore::CommandStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

void CommandStore::open()
{
    if (m_isOpen)
        return;
    setQuery(QString());
    setSearchError(QString());
    setSelection(0);
    setOpen(true);
}

void CommandStore::close()
{
    if (!m_isOpen)
        return;
    setSearching(false);
    setOpen(false);
}

void CommandStore::reset()
{
    close();
    setQuery(QString());
    setSelection(0);
    setSearchError(QString());
}

void CommandStore::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
}

void CommandStore::setSelection(int selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void CommandStore::setOpen(bool open)
{
    if (m_isOpen == open)
        return;
    m_isOpen = open;
    emit isOpenChanged();
}

void CommandStore::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void CommandStore::setSearchError(const QString &error)
{
    if (m_searchError == error)
        return;
    m_searchError = error;
    emit searchErrorChanged();
}

} // namespace Velto
