#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace Velto {

/// The small editor shipped with the app that stands in for the desktop's
/// text editor in the self-tests: it opens an empty document, rich or plain,
/// in a private folder of its own (0700), or shows a window without a field.
class SelfTestEditor {
public:
    struct Options {
        /// The editor program; empty: "velto-selftest-editor" beside the app.
        QString program;
        /// Where the private folder is made; empty: $XDG_RUNTIME_DIR, else
        /// the temporary folder.
        QString parent;
        /// Extra environment of the editor ("NAME=value").
        QStringList environment;
        /// Gets "test editor open error: <why>" when the editor can't start.
        std::function<void(const QString &)> log;
    };
    SelfTestEditor();
    explicit SelfTestEditor(Options options);
    ~SelfTestEditor();

    /// Writes the empty document ("velto-selftest.rtf" when `rich`, else
    /// "velto-selftest-plain.txt"; again the same one on a second call) and
    /// starts the editor on it, focused, without waiting for it. The
    /// document's path, or none when it could not be written or there is no
    /// editor.
    std::optional<QString> open(bool rich);
    /// Starts the editor's window without a field (the file manager's
    /// stand-in), without waiting; false when it could not start.
    bool openWithoutField();

    /// The private folder, once made.
    QString folder() const;
    QString program() const;

private:
    bool ensureFolder();
    bool start(const QStringList &arguments);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace Velto
