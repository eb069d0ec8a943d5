#pragma once

#include <QtCore/QString>

namespace Velto::Platform {

class UrlOpener;

/// Shows a file or folder selected in the desktop's file manager. Fire and
/// forget: nothing is reported back, and the path is not checked first.
class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void reveal(const QString &path) = 0;
};

/// Asks the session bus's org.freedesktop.FileManager1 to show the item
/// selected; when no file manager answers, opens the item's parent folder
/// through `opener` instead.
class DbusFileReveal final : public FileReveal {
public:
    explicit DbusFileReveal(UrlOpener &opener, QString busName = {});
    void reveal(const QString &path) override;

    static constexpr int kReplyWaitMs = 3000;

private:
    UrlOpener &m_opener;
    /// A named connection (tests' private bus); the session bus when empty.
    QString m_busName;
};

} // namespace Velto::Platform
