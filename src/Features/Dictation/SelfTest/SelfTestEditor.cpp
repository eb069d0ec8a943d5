/*
 * Prepares an empty document in a private folder and launches the test editor on it as a detached
 * process. open() checks for the program, makes the folder, writes the file and only then calls
 * start(), so the editor finds its document in place; openWithoutField() needs no file and goes
 * straight to start().
 */
#include "Features/Dictation/SelfTest/SelfTestEditor.h"

#include "Features/Dictation/SelfTest/SelfTestFiles.h"
#include "Platform/Clipboard/RtfWriter.h"
#include "Platform/Files/PrivateFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>

namespace Velto {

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
    // Made on first use and kept, so later calls write to the same path; after a failure the next
    // call tries again.
    if (!m_dir)
        m_dir = Platform::makePrivateFolder(QStringLiteral("velto-selftest"), m_options.parent);
    return m_dir != nullptr;
}

std::optional<QString> SelfTestEditor::open(bool rich)
{
    // The program is checked first, so no folder is made when there is no editor to run.
    if (!QFileInfo(program()).isExecutable() || !ensureFolder())
        return std::nullopt;
    const QString path =
        m_dir->filePath(rich ? QStringLiteral("velto-selftest.rtf") : QStringLiteral("velto-selftest-plain.txt"));
    Platform::RtfFonts fonts;
    fonts.body = QStringLiteral("Sans");
    // System fonts are read only when a GUI application is running; otherwise "Sans" stands. The
    // size is set afterwards because this assignment replaces the whole struct.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fonts = Platform::RtfFonts::system();
    fonts.size = 14;
    if (!SelfTestFiles::writeOwn(path, rich ? Platform::RtfWriter::emptyDocument(fonts) : QByteArray(), false))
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
        // Splits at the first '=', so "A=b=c" sets A to "b=c". Entries with no '=' or with an
        // empty name are skipped.
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    if (process.startDetached())
        return true;
    if (m_options.log)
        m_options.log(QStringLiteral("test editor open error: ") + process.errorString());
    return false;
}

} // namespace Velto
