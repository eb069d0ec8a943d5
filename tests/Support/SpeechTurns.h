#pragma once

// The speech service's turn messages, for benchmarks of what folds them.

#include <QtCore/QStringList>

namespace Velto::Testing {

inline QString turnJson(int order, const QString &text, bool end)
{
    return QStringLiteral(R"({"type":"Turn","turn_order":%1,"transcript":"%2","end_of_turn":%3})")
        .arg(order)
        .arg(text, end ? QStringLiteral("true") : QStringLiteral("false"));
}

/// Every message of a call of `turns` turns: three growing partials and the
/// final of each.
inline QStringList callMessages(int turns)
{
    const QString line = QStringLiteral("so that is roughly what we agreed on for the next quarter of the plan");
    QStringList messages;
    for (int i = 0; i < turns; ++i) {
        for (int words : {10, 30, 50})
            messages << turnJson(i, line.left(words), false);
        messages << turnJson(i, line, true);
    }
    return messages;
}

} // namespace Velto::Testing
