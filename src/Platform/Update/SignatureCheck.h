#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

namespace Velto::Platform {

/// Whether `signature` (64 bytes) is an Ed25519 signature of `message` by
/// one of `publicKeys` (32 bytes each). Keys of another length never match.
bool signedByOneOf(QByteArrayView message, const QByteArray &signature, const QList<QByteArray> &publicKeys);

} // namespace Velto::Platform
