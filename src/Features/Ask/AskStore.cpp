#include "Features/Ask/AskStore.h"

namespace Velto {

AskStore::AskStore(APIClient api, QObject *parent) : QObject(parent), m_api(std::move(api)) {}

void AskStore::setFocusRequest(const QUuid &request)
{
    if (m_focusRequest == request)
        return;
    m_focusRequest = request;
    emit focusRequestChanged();
}

void AskStore::setComposerFocusRequest(const QUuid &request)
{
    if (m_composerFocusRequest == request)
        return;
    m_composerFocusRequest = request;
    emit composerFocusRequestChanged();
}

void AskStore::newChat() { setComposerFocusRequest(QUuid::createUuid()); }

} // namespace Velto
