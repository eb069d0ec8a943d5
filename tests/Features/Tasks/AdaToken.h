#pragma once

// The token of the signed-in user the Tasks tests' API clients send.

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace Velto::Testing {

inline QCoro::Task<std::optional<QString>> adaToken()
{
    co_return QString::fromUtf8("ada");
}

} // namespace Velto::Testing
