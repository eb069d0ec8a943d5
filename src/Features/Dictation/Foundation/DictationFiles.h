#pragma once

#include "Platform/Paths.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Where dictation keeps its files: the data folder and the dictation log.
/// The folders come from the platform paths set once at start-up (tests set
/// them to a temporary folder).
class DictationFiles {
public:
    /// The platform folders to work under; set before the first use.
    static void setPaths(const Platform::Paths &paths);

    /// The data folder: the override when set, else "<data>/Dictation".
    /// Reading it creates nothing.
    static QString root();
    /// The dictation log: "<logs>/dictation.log". In a test process
    /// (VELTO_UNDER_TEST set) whose folders were never set, it lies in
    /// "<tmp>/VeltoTests/Logs" instead, away from the user's log.
    static QString log();

    static std::optional<QString> rootOverride();
    static void setRootOverride(std::optional<QString> folder);

    /// Creates the data folder and the log's folder; failures are ignored.
    static void ensureRoot();
};

} // namespace Velto
