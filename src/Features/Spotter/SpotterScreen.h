#pragma once

#include <QtCore/QString>

#include <optional>

namespace Velto {

/// Reads the text of the front window of another application.
class SpotterScreen {
public:
    /// The tidy text of the front window and the application that owns it.
    struct Read {
        std::optional<QString> app; ///< absent when the window list names none
        QString text;               ///< never empty
        bool operator==(const Read &) const = default;
    };
};

} // namespace Velto
