// A plain window of an application named by its desktop-file id, for tests
// that list the running applications:
//   velto_app_window_fixture <desktop-file-id>
// The window carries the id as its application id (_GTK_APPLICATION_ID), as
// GTK applications' windows do. Prints "ready" once the window is shown; on
// stdin, "focus" takes the keyboard focus and answers "ok" once it has it.

#include <QtCore/QSocketNotifier>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return out;
}

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Window final : public QRasterWindow {
public:
    bool wantsFocus = false;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGray); }
    void exposeEvent(QExposeEvent *event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_announced) {
            m_announced = true;
            say("ready");
        }
    }
    void focusInEvent(QFocusEvent *) override
    {
        if (wantsFocus) {
            wantsFocus = false;
            say("ok");
        }
    }

private:
    bool m_announced = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    Window window;
    window.resize(320, 200);
    window.create();
    const auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (argc > 1 && x11) {
        xcb_connection_t *c = x11->connection();
        const QByteArray id(argv[1]);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom(c, "_GTK_APPLICATION_ID"),
                            atom(c, "UTF8_STRING"), 8, uint32_t(id.size()), id.constData());
        xcb_flush(c);
    }
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        if (QByteArray(line, n).trimmed() != "focus")
            return;
        if (window.isActive()) {
            say("ok");
            return;
        }
        window.wantsFocus = true;
        window.requestActivate();
    });
    return app.exec();
}
