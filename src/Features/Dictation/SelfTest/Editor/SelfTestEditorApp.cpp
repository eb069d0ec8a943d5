// The small editor the dictation self-tests type into, shipped beside the
// app in place of a desktop editor whose behaviour the tests can't pin:
//   velto-selftest-editor --rich <file.rtf>   a rich document (pictures pasted
//                                             in read as U+FFFC over AT-SPI)
//   velto-selftest-editor --plain <file.txt>  a plain document
//   velto-selftest-editor --no-field          a window with nothing to type in
// The document is loaded when it opens; the field has the keyboard focus.

#include "PictureTextEdit.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QTextCursor>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdio>

namespace {

// Gives the window the input focus now (X11's current time, so an older
// stamp of the toolkit's is never refused), for a desktop without a window
// manager to hand it over. The field inside is focused already, and readers
// find it focused by its state once Qt's accessibility bridge is up, so
// nothing is repeated after.
void focusNow(QWidget &window)
{
    window.activateWindow();
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
    }
}

// Takes the focus at the window's first exposure: X refuses the focus to a
// window not yet viewable.
class Activator final : public QObject {
public:
    explicit Activator(QWidget &window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window.windowHandle() && m_window.windowHandle()->isExposed()) {
            focusNow(m_window);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget &m_window;
};

// Shows the window and takes the keyboard focus once it is on screen.
void showActive(QWidget &window)
{
    window.winId(); // makes the native window, to watch before it shows
    window.windowHandle()->installEventFilter(new Activator(window));
    window.show();
    window.activateWindow();
}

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
    // The window's identity (WM_CLASS, which X11 takes from RESOURCE_NAME)
    // tells the editor from its window without a field; the app's alias
    // table knows both.
    const QByteArray identity = noField ? "velto-selftest-files" : "velto-selftest-editor";
    qputenv("RESOURCE_NAME", identity);
    QApplication::setApplicationName(QString::fromLatin1(identity));
    QApplication::setDesktopFileName(QApplication::applicationName());
    QApplication app(argc, argv);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    if (noField) {
        window.setWindowTitle(QStringLiteral("Files"));
        layout->addWidget(new QLabel(QStringLiteral("Nothing to type in here."), &window));
        window.resize(480, 320);
        showActive(window);
        return app.exec();
    }

    const QString path = QString::fromLocal8Bit(argv[2]);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    window.setWindowTitle(QFileInfo(path).fileName());
    QWidget *field = nullptr;
    if (mode == QStringLiteral("--rich")) {
        auto *rich = new Velto::PictureTextEdit(&window);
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
    field->setFocus();
    showActive(window);
    return app.exec();
}
