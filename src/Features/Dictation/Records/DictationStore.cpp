#include "Features/Dictation/Records/DictationStore.h"

namespace Velto {

DictationStore::DictationStore(std::optional<QList<DictationSession>> samples, QObject *parent)
    : QObject(parent), m_samples(std::move(samples))
{
}

} // namespace Velto
