#pragma once

#include "Features/Dictation/Foundation/AppClass.h"
#include "Features/Dictation/Foundation/DictationPlan.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// One way of putting text into a field.
enum class InsertStrategy { accessible, accessibleVerified, pasteKeys, pasteMenu, keys };
QString rawValue(InsertStrategy strategy);
std::optional<InsertStrategy> insertStrategyFromRaw(const QString &raw);
QList<InsertStrategy> allInsertStrategies();
/// The method an insert by `strategy` reports.
InsertMethod methodOf(InsertStrategy strategy);
inline size_t qHash(InsertStrategy s, size_t seed = 0)
{
    return ::qHash(int(s), seed);
}

/// Which ways each class of application is tried with, in order, and the
/// ways seen to fail silently there. A demotion lasts as long as its
/// record; the last way of a row is never demoted, so no class is left
/// without a way to type (one false "untouched" must not stop dictation
/// into a whole class of applications).
class InsertLadder {
public:
    /// The fixed row of a class; `keys` alone without a text field.
    static QList<InsertStrategy> row(AppClass appClass, bool hasField);
    /// "<class>:<name>", with "ax" for both accessibility strategies.
    static QString demotionKey(InsertStrategy strategy, AppClass appClass);

    /// The row without the demoted strategies, in the row's order.
    QList<InsertStrategy> active(AppClass appClass, bool hasField) const;
    /// Records a silent failure of `strategy` in `appClass`.
    void demote(InsertStrategy strategy, AppClass appClass);
    const QSet<QString> &demoted() const { return m_demoted; }

private:
    QSet<QString> m_demoted;
};

} // namespace Velto
