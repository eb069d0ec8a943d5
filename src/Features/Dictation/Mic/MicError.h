#pragma once

#include <QtCore/QString>

#include <exception>

namespace Velto {

/// Why the microphone cannot record.
class MicError : public std::exception {
public:
    enum class Kind { notAllowed, noInput };

    explicit MicError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    /// The sentence shown to the user.
    QString description() const;
    const char *what() const noexcept override;

private:
    Kind m_kind;
};

} // namespace Velto
