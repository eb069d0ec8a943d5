#include "Features/Integrations/IntegrationsStore.h"

#include "Platform/UrlOpener.h"

namespace Velto {

IntegrationsStore::IntegrationsStore(APIClient api, Platform::UrlOpener *openPage, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_openPage(openPage)
{
}

void IntegrationsStore::openPage(const QUrl &url) const
{
    if (m_openPage)
        m_openPage->open(url);
}

void IntegrationsStore::reset()
{
    if (!m_loaded && m_error.isEmpty())
        return;
    m_loaded = false;
    m_error.clear();
    emit changed();
}

} // namespace Velto
