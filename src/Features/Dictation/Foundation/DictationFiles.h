#pragma once

#include "Platform/Paths.h"

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Where dictation keeps its files: the data folder and the dictation log,
/// under the platform folders its owner is given (the root object passes the
/// app's; tests pass a temporary folder's).
class DictationFiles {
public:
    /// `root`, when given, is the data folder in place of "<data>/Dictation".
    explicit DictationFiles(Platform::Paths paths, std::optional<QString> root = std::nullopt)
        : m_paths(std::move(paths)), m_root(std::move(root))
    {
    }

    /// The data folder: the one given, else "<data>/Dictation". Reading it
    /// creates nothing.
    QString root() const;
    /// The dictation log: "<logs>/dictation.log".
    QString log() const;

    /// Creates the data folder and the log's folder; failures are ignored.
    void ensureRoot() const;

private:
    Platform::Paths m_paths;
    std::optional<QString> m_root;
};

} // namespace Velto
