// The small editor the dictation self-tests type into, shipped beside the
// app in place of a desktop editor whose behaviour the tests can't pin:
//   velto-selftest-editor --rich <file.rtf>   a rich document (pictures pasted
//                                             in read as U+FFFC over AT-SPI)
//   velto-selftest-editor --plain <file.txt>  a plain document
//   velto-selftest-editor --no-field          a window with nothing to type in
// The document is loaded when it opens; the field has the keyboard focus.

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

// A rich field that takes pasted pictures as inline images.
class RichField final : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasImage()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            if (!image.isNull()) {
                const QString name = QStringLiteral("pasted-%1").arg(++m_pictures);
                document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
                textCursor().insertImage(name);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    int m_pictures = 0;
};

int usage()
{
    std::fputs("usage: velto-selftest-editor --rich <file> | --plain <file> | --no-field\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool noField = mode == QStringLiteral("--no-field");
    if (!noField && (argc != 3 || (mode != QStringLiteral("--rich") && mode != QStringLiteral("--plain"))))
        return usage();
    // The window's identity (WM_CLASS) tells the editor from its window
    // without a field; the app's alias table knows both.
    QApplication::setApplicationName(noField ? QStringLiteral("velto-selftest-files")
                                             : QStringLiteral("velto-selftest-editor"));
    QApplication::setDesktopFileName(QApplication::applicationName());
    QApplication app(argc, argv);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    if (noField) {
        window.setWindowTitle(QStringLiteral("Files"));
        layout->addWidget(new QLabel(QStringLiteral("Nothing to type in here."), &window));
        window.resize(480, 320);
        window.show();
        window.activateWindow();
        return app.exec();
    }

    const QString path = QString::fromLocal8Bit(argv[2]);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    window.setWindowTitle(QFileInfo(path).fileName());
    QWidget *field = nullptr;
    if (mode == QStringLiteral("--rich")) {
        auto *rich = new RichField(&window);
        rich->setAccessibleName(QStringLiteral("Document"));
        // Qt reads no RTF: an empty document stays empty, its font is the
        // one the document names (the app's system font).
        rich->setPlainText(QString());
        field = rich;
    } else {
        auto *plain = new QPlainTextEdit(&window);
        plain->setAccessibleName(QStringLiteral("Document"));
        plain->setPlainText(QString::fromUtf8(bytes));
        plain->moveCursor(QTextCursor::End);
        field = plain;
    }
    layout->addWidget(field);
    window.resize(640, 480);
    window.show();
    window.activateWindow();
    field->setFocus();
    return app.exec();
}
