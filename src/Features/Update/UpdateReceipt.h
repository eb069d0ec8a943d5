#pragma once

#include "Platform/Paths.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The note the installer leaves behind naming the version it installed.
/// Taken once at launch: read, deleted, and kept only when it reads as a
/// version text.
class UpdateReceipt {
public:
    /// "<data>/updated-to".
    static QString url(const Platform::Paths &paths);
    /// The receipt's file in the app's data folder `dataDir`; the installer
    /// hands this path to its script so both name one file.
    static QString file(const QString &dataDir);
    static std::optional<QString> take(const Platform::Paths &paths);
    /// Reads and deletes `file`; gives its trimmed text when that is 1 to 31
    /// characters, each numeric or "."; else (also with no readable file)
    /// nothing. The file is deleted whatever it holds.
    static std::optional<QString> take(const QString &file);
};

} // namespace Velto
