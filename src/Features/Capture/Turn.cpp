/*
 * Spells a turn's side for use in ids and merges three lists of turns into one ordered by
 * recording time.
 */
#include "Features/Capture/Turn.h"

#include <algorithm>

namespace Velto {

QString Turn::sideText(Who who, const QString &name)
{
    switch (who) {
    case Who::you: return QStringLiteral("you");
    case Who::mine: return QStringLiteral("mine");
    case Who::other: return QStringLiteral("other(\"%1\")").arg(name);
    }
    // Reached only when `who` holds a value outside the enum.
    return {};
}

QList<Turn> mergeTurns(const QList<Turn> &you, const QList<Turn> &other, const QList<Turn> &typed)
{
    QList<Turn> all;
    all.reserve(you.size() + other.size() + typed.size());
    all << you << other << typed;
    std::stable_sort(all.begin(), all.end(), [](const Turn &a, const Turn &b) { return a.atMs < b.atMs; });
    return all;
}

} // namespace Velto
