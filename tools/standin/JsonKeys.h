#pragma once

#include <QtCore/QString>

// Keys of the service's JSON that several routes read and write.
namespace Velto::Standin {

inline const QString kId = QStringLiteral("id");
inline const QString kEmail = QStringLiteral("email");
inline const QString kNote = QStringLiteral("note");
inline const QString kStatus = QStringLiteral("status");

} // namespace Velto::Standin
