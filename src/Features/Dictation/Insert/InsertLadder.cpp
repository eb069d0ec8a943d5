/*
 * Chooses the order in which ways of inserting text are tried for a class of application. `row`
 * gives the fixed order, `demote` records a way that failed there, and `active` filters the row by
 * that record. The record is held in memory by each ladder object and matched through
 * `demotionKey`, so both sides must build their keys the same way.
 */
#include "Features/Dictation/Insert/InsertLadder.h"

namespace Velto {

// The names the insert log lines and the self-check carry, kept as their
// readers know them.
QString rawValue(InsertStrategy strategy)
{
    switch (strategy) {
    case InsertStrategy::accessible: return QStringLiteral("ax");
    case InsertStrategy::accessibleVerified: return QStringLiteral("axVerified");
    case InsertStrategy::pasteKeys: return QStringLiteral("pasteHID");
    case InsertStrategy::pasteMenu: return QStringLiteral("pasteMenu");
    case InsertStrategy::keys: return QStringLiteral("keys");
    }
    return {};
}

// `insertStrategyFromRaw` searches this list, so a strategy left out of it can't be read back from
// its name.
QList<InsertStrategy> allInsertStrategies()
{
    return {InsertStrategy::accessible, InsertStrategy::accessibleVerified, InsertStrategy::pasteKeys,
            InsertStrategy::pasteMenu, InsertStrategy::keys};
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
    case InsertStrategy::accessible:
    case InsertStrategy::accessibleVerified: return InsertMethod::accessible;
    case InsertStrategy::pasteKeys:
    case InsertStrategy::pasteMenu: return InsertMethod::paste;
    case InsertStrategy::keys: break;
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
    // The last entry of a row is the one `active` keeps whatever was demoted: `pasteKeys` here,
    // `keys` in most of the others.
    case AppClass::velto: return {S::accessible, S::pasteKeys};
    case AppClass::webkit:
    case AppClass::unknown: return {S::accessibleVerified, S::pasteKeys, S::keys};
    case AppClass::chromium: return {S::pasteMenu, S::pasteKeys, S::keys};
    case AppClass::electron: return {S::pasteKeys, S::pasteMenu, S::keys};
    case AppClass::terminal:
    case AppClass::catalyst: return {S::pasteKeys, S::keys};
    case AppClass::jetbrains: return {S::pasteKeys, S::accessibleVerified, S::keys};
    case AppClass::office: return {S::pasteKeys, S::accessibleVerified};
    }
    return {S::keys};
}

QString InsertLadder::demotionKey(InsertStrategy strategy, AppClass appClass)
{
    // Both accessibility strategies share one key, so demoting either drops both for the class.
    // The two paste strategies keep separate keys, although `methodOf` reports them as one method.
    const QString name = methodOf(strategy) == InsertMethod::accessible ? QStringLiteral("ax") : rawValue(strategy);
    return appClass.rawValue() + QLatin1Char(':') + name;
}

QList<InsertStrategy> InsertLadder::active(AppClass appClass, bool hasField) const
{
    const QList<InsertStrategy> full = row(appClass, hasField);
    QList<InsertStrategy> out;
    for (qsizetype i = 0; i < full.size(); ++i) {
        // With `pasteMenu` demoted, a chromium row becomes `pasteKeys`, `keys`; demoting `keys`
        // there changes nothing. As no row is empty, the result never is either.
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
