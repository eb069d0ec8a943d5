#include "XvfbDisplay.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QStandardPaths>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Velto::Testing {

XvfbDisplay::XvfbDisplay(const QByteArray &screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    // -noreset: without it the server starts over whenever its last client
    // leaves (a setxkbmap run, a probe), refusing the next client for a moment
    // and forgetting the layout it was given.
    m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QString::fromLatin1(screen)});
    if (!m_process.waitForStarted(5000))
        return;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains('\n') && timer.elapsed() < 10000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        m_name = ":" + QByteArray::number(number);
}

XvfbDisplay::~XvfbDisplay()
{
    // At the end nobody asks for the display again: no need to hold its number.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (m_numberHeld >= 0)
        ::close(m_numberHeld);
}

void XvfbDisplay::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // An X server started with -displayfd (every test's) takes the lowest
    // number whose socket it can bind, the abstract one first: the killed
    // server's number would go to the next server to start, and this
    // display's name would reach that one. This process binds the name as
    // soon as the server's end lets it go, and keeps it while it lives; a
    // client that tries it is refused, as by a server that crashed.
    if (!m_name.isEmpty()) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = "/tmp/.X11-unix/X" + m_name.mid(1);
        std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QElapsedTimer timer;
        timer.start();
        while (fd >= 0 && timer.elapsed() < 5000) {
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
                m_numberHeld = fd;
                break;
            }
            if (errno != EADDRINUSE)
                break;
            QThread::usleep(100);
        }
        if (fd >= 0 && m_numberHeld != fd)
            ::close(fd);
    }
    m_process.waitForFinished(5000);
}

bool XvfbDisplay::setLayout(const QString &layout) const
{
    QProcess setxkbmap;
    setxkbmap.start(QStringLiteral("setxkbmap"), {QStringLiteral("-display"), QString::fromLatin1(m_name), layout});
    return setxkbmap.waitForFinished(10000) && setxkbmap.exitStatus() == QProcess::NormalExit
           && setxkbmap.exitCode() == 0;
}

struct XClient::Private {
    Display *dpy = nullptr;
    Window window = 0;
};

XClient::XClient(const QByteArray &display) : d(std::make_unique<Private>())
{
    d->dpy = XOpenDisplay(display.constData());
}

XClient::~XClient()
{
    if (d->dpy)
        XCloseDisplay(d->dpy);
}

bool XClient::ok() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    return d->dpy && XTestQueryExtension(d->dpy, &event, &error, &major, &minor);
}

void XClient::key(quint32 keysym, bool press)
{
    const KeyCode code = XKeysymToKeycode(d->dpy, keysym);
    XTestFakeKeyEvent(d->dpy, code, press ? True : False, CurrentTime);
    XSync(d->dpy, False);
}

int XClient::keycode(quint32 keysym) const
{
    return XKeysymToKeycode(d->dpy, keysym);
}

bool XClient::focusWindow()
{
    d->window = XCreateSimpleWindow(d->dpy, DefaultRootWindow(d->dpy), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(d->dpy, d->window, KeyPressMask | StructureNotifyMask);
    XMapWindow(d->dpy, d->window);
    XEvent e;
    do
        XWindowEvent(d->dpy, d->window, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    XSetInputFocus(d->dpy, d->window, RevertToParent, CurrentTime);
    XSync(d->dpy, False);
    return true;
}

QList<quint32> XClient::windowPresses()
{
    QList<quint32> out;
    XSync(d->dpy, False);
    XEvent e;
    while (XCheckWindowEvent(d->dpy, d->window, KeyPressMask, &e))
        out << quint32(XkbKeycodeToKeysym(d->dpy, KeyCode(e.xkey.keycode), 0, 0));
    return out;
}

QList<quint32> XClient::windowTyped()
{
    QList<quint32> out;
    XSync(d->dpy, False);
    XEvent e;
    while (XCheckWindowEvent(d->dpy, d->window, KeyPressMask, &e)) {
        char text[8];
        KeySym sym = NoSymbol;
        XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
        if (!IsModifierKey(sym) && sym != XK_Caps_Lock)
            out << quint32(sym);
    }
    return out;
}

bool XClient::grabOnRoot(quint32 keysym, unsigned int modifiers)
{
    XGrabKey(d->dpy, XKeysymToKeycode(d->dpy, keysym), modifiers, DefaultRootWindow(d->dpy), False, GrabModeAsync,
             GrabModeAsync);
    XSync(d->dpy, False);
    return true;
}

} // namespace Velto::Testing
