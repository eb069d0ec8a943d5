/*
 * Takes one snapshot of three byte values from the user defaults at construction; a null store or
 * an absent value leaves the matching member empty.
 */
#include "Features/Dictation/Format/OutputRuleStore.h"

#include "Platform/UserDefaults.h"

namespace Velto {

OutputRuleStore::OutputRuleStore(Platform::UserDefaults *store, QObject *parent)
    : QObject(parent), m_store(store)
{
    if (!store)
        return;
    m_rules = store->dataValue(QStringLiteral("dictationRules")).value_or(QByteArray());
    m_votes = store->dataValue(QStringLiteral("dictationRuleVotes")).value_or(QByteArray());
    m_asked = store->dataValue(QStringLiteral("dictationRuleAsked")).value_or(QByteArray());
}

} // namespace Velto
