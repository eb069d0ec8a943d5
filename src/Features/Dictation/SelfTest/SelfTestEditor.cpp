#include "Features/Dictation/SelfTest/SelfTestEditor.h"

#include "Platform/Clipboard/RtfWriter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velto {

namespace {

// Replaces the content of `path` with `bytes`. The name is opened without
// following a link, and only a plain file of ours is written.
bool writePrivate(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
           && ::ftruncate(fd, 0) == 0;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += ok ? n : 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

SelfTestEditor::SelfTestEditor() : SelfTestEditor(Options{}) {}

SelfTestEditor::SelfTestEditor(Options options) : m_options(std::move(options)) {}

SelfTestEditor::~SelfTestEditor() = default;

QString SelfTestEditor::program() const
{
    if (!m_options.program.isEmpty())
        return m_options.program;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velto-selftest-editor");
}

QString SelfTestEditor::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

bool SelfTestEditor::ensureFolder()
{
    if (m_dir)
        return true;
    QString parent = m_options.parent;
    if (parent.isEmpty())
        parent = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (parent.isEmpty() || !QDir(parent).exists())
        parent = QDir::tempPath();
    // A fresh folder of our own (0700): nobody else can plant a name in it.
    auto dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/velto-selftest-XXXXXX"));
    if (!dir->isValid())
        return false;
    m_dir = std::move(dir);
    return true;
}


std::optional<QString> SelfTestEditor::open(bool rich)
{
    if (!QFileInfo(program()).isExecutable() || !ensureFolder())
        return std::nullopt;
    const QString path =
        m_dir->filePath(rich ? QStringLiteral("velto-selftest.rtf") : QStringLiteral("velto-selftest-plain.txt"));
    Platform::RtfFonts fonts;
    fonts.body = QStringLiteral("Sans");
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fonts = Platform::RtfFonts::system();
    fonts.size = 14;
    if (!writePrivate(path, rich ? Platform::RtfWriter::emptyDocument(fonts) : QByteArray()))
        return std::nullopt;
    start({rich ? QStringLiteral("--rich") : QStringLiteral("--plain"), path});
    return path;
}

bool SelfTestEditor::openWithoutField()
{
    return QFileInfo(program()).isExecutable() && start({QStringLiteral("--no-field")});
}

bool SelfTestEditor::start(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program());
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : std::as_const(m_options.environment)) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    if (process.startDetached())
        return true;
    if (m_options.log)
        m_options.log(QStringLiteral("TextEdit open error: ") + process.errorString());
    return false;
}

} // namespace Velto
