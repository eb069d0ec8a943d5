#pragma once

#include <QtCore/QString>

#include <functional>

namespace Velto::Platform {

class UrlOpener;

/// Shows a file or folder selected in the desktop's file manager. The path
/// is not checked first; `failed` runs (on the main thread) when nothing on
/// the desktop could show it.
class FileReveal {
public:
    using Failed = std::function<void()>;
    virtual ~FileReveal() = default;
    virtual void reveal(const QString &path, Failed failed = {}) = 0;
};

/// Asks the session bus's org.freedesktop.FileManager1 to show the item
/// selected; when no file manager answers, opens the item's parent folder
/// through `opener` instead, and fails when that does not open either.
class DbusFileReveal final : public FileReveal {
public:
    explicit DbusFileReveal(UrlOpener &opener, QString busName = {});
    void reveal(const QString &path, Failed failed = {}) override;

    static constexpr int kReplyWaitMs = 3000;

private:
    UrlOpener &m_opener;
    /// A named connection (tests' private bus); the session bus when empty.
    QString m_busName;
};

} // namespace Velto::Platform
