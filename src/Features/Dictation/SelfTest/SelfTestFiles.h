#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace Velto::SelfTestFiles {

/// Writes `bytes` to the end of `path` (`append`) or in place of its content,
/// creating it (0600) when missing. A link planted at the name is not
/// followed, and only a plain file of this user is written. False when
/// nothing or not everything was written.
bool writeOwn(const QString &path, const QByteArray &bytes, bool append);

} // namespace Velto::SelfTestFiles
