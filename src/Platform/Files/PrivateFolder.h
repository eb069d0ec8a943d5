#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace Velto::Platform {

/// A fresh folder of this user's alone (0700) named `prefix` and a random
/// tail, under `parent`, else $XDG_RUNTIME_DIR, else the temporary folder:
/// nobody else can plant a name in it. Removed with everything in it when
/// the object goes. Null when it can't be made.
std::unique_ptr<QTemporaryDir> makePrivateFolder(const QString &prefix, QString parent = {});

} // namespace Velto::Platform
