#include "Features/Dictation/Insert/InsertLadder.h"

namespace Velto {

QString rawValue(InsertStrategy strategy)
{
    switch (strategy) {
    case InsertStrategy::ax:
        return QStringLiteral("ax");
    case InsertStrategy::axVerified:
        return QStringLiteral("axVerified");
    case InsertStrategy::pasteHID:
        return QStringLiteral("pasteHID");
    case InsertStrategy::pasteMenu:
        return QStringLiteral("pasteMenu");
    case InsertStrategy::keys:
        return QStringLiteral("keys");
    }
    return {};
}

QList<InsertStrategy> allInsertStrategies()
{
    return {InsertStrategy::ax, InsertStrategy::axVerified, InsertStrategy::pasteHID, InsertStrategy::pasteMenu,
            InsertStrategy::keys};
}

std::optional<InsertStrategy> insertStrategyFromRaw(const QString &raw)
{
    for (InsertStrategy s : allInsertStrategies())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

InsertMethod methodOf(InsertStrategy strategy)
{
    switch (strategy) {
    case InsertStrategy::ax:
    case InsertStrategy::axVerified:
        return InsertMethod::ax;
    case InsertStrategy::pasteHID:
    case InsertStrategy::pasteMenu:
        return InsertMethod::paste;
    case InsertStrategy::keys:
        break;
    }
    return InsertMethod::keys;
}

QList<InsertStrategy> InsertLadder::row(AppClass appClass, bool hasField)
{
    using S = InsertStrategy;
    if (!hasField)
        return {S::keys};
    switch (appClass.value) {
    case AppClass::native:
    case AppClass::mail:
    case AppClass::messages:
    case AppClass::xcode:
    case AppClass::velto:
        return {S::ax, S::pasteHID};
    case AppClass::webkit:
    case AppClass::unknown:
        return {S::axVerified, S::pasteHID, S::keys};
    case AppClass::chromium:
        return {S::pasteMenu, S::pasteHID, S::keys};
    case AppClass::electron:
        return {S::pasteHID, S::pasteMenu, S::keys};
    case AppClass::terminal:
    case AppClass::catalyst:
        return {S::pasteHID, S::keys};
    case AppClass::jetbrains:
        return {S::pasteHID, S::axVerified, S::keys};
    case AppClass::office:
        return {S::pasteHID, S::axVerified};
    }
    return {S::keys};
}

QString InsertLadder::demotionKey(InsertStrategy strategy, AppClass appClass)
{
    const QString name = methodOf(strategy) == InsertMethod::ax ? QStringLiteral("ax") : rawValue(strategy);
    return appClass.rawValue() + QLatin1Char(':') + name;
}

QList<InsertStrategy> InsertLadder::active(AppClass appClass, bool hasField) const
{
    const QList<InsertStrategy> full = row(appClass, hasField);
    QList<InsertStrategy> out;
    for (qsizetype i = 0; i < full.size(); ++i) {
        const bool last = i == full.size() - 1;
        if (last || !m_demoted.contains(demotionKey(full[i], appClass)))
            out.append(full[i]);
    }
    return out;
}

void InsertLadder::demote(InsertStrategy strategy, AppClass appClass)
{
    m_demoted.insert(demotionKey(strategy, appClass));
}

} // namespace Velto
