/*
 * Runs the desktop portal's file chooser over D-Bus and makes its asynchronous answer look like a
 * plain return value. openFiles() and saveFile() build the options; ask() sends the call and runs
 * a local event loop until the Response signal arrives. The result has two levels: an outer
 * nullopt means the portal couldn't serve the request and another dialog may be tried, an empty
 * Choice means the request ended without a file. The filter types must be registered before the
 * options are sent.
 */
#include "Platform/Dialogs/PortalFileChooser.h"

#include "Platform/DBusAnswer.h"
#include "Platform/PortalWindow.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

namespace Velto::Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// a(sa(us)): a filter's name and its rules, each a kind (0 glob, 1 MIME
// type) and a pattern.
struct FilterRule {
    uint kind = 0;
    QString pattern;
};
struct Filter {
    QString name;
    QList<FilterRule> rules;
};
using Filters = QList<Filter>;

} // namespace
} // namespace Velto::Platform

// The macro has to stand at global scope, so the namespaces are closed before it and opened again
// after it.
Q_DECLARE_METATYPE(Velto::Platform::FilterRule)
Q_DECLARE_METATYPE(Velto::Platform::Filter)

namespace Velto::Platform {

namespace {

// The fields' order and the enclosing structure make up the D-Bus type (us); the reader below must
// keep the same order.
QDBusArgument &operator<<(QDBusArgument &arg, const FilterRule &rule)
{
    arg.beginStructure();
    arg << rule.kind << rule.pattern;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, FilterRule &rule)
{
    arg.beginStructure();
    arg >> rule.kind >> rule.pattern;
    arg.endStructure();
    return arg;
}
// Streaming `rules` uses the operator for FilterRule on each element, which gives (sa(us)).
QDBusArgument &operator<<(QDBusArgument &arg, const Filter &filter)
{
    arg.beginStructure();
    arg << filter.name << filter.rules;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, Filter &filter)
{
    arg.beginStructure();
    arg >> filter.name >> filter.rules;
    arg.endStructure();
    return arg;
}

void registerTypes()
{
    // Runs once per process. The lists need registering as well as the structures, since the
    // filters option nests all four types.
    static const bool done = [] {
        qDBusRegisterMetaType<FilterRule>();
        qDBusRegisterMetaType<QList<FilterRule>>();
        qDBusRegisterMetaType<Filter>();
        qDBusRegisterMetaType<Filters>();
        return true;
    }();
    Q_UNUSED(done);
}

/// "Text (*.txt *.md)" as the portal's filter; a bare "*.md" names itself.
std::optional<Filter> filterFrom(const QString &text)
{
    // The first group is greedy, so the last pair of parentheses holds the patterns: "Text (old)
    // (*.txt *.md)" gives the name "Text (old)" and two rules.
    static const QRegularExpression named(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    Filter filter;
    QString patterns = text.trimmed();
    if (const auto match = named.match(patterns); match.hasMatch()) {
        filter.name = match.captured(1).trimmed();
        patterns = match.captured(2);
    }
    for (const QString &pattern : patterns.split(u' ', Qt::SkipEmptyParts))
        filter.rules << FilterRule{0, pattern};
    // A text without any pattern, such as "Text ()", is no filter, and the callers leave it out.
    if (filter.rules.isEmpty())
        return std::nullopt;
    if (filter.name.isEmpty())
        filter.name = patterns.trimmed();
    return filter;
}

/// The portal's byte-string path: UTF-8 (the local 8-bit form) ending in NUL.
QByteArray pathBytes(const QString &folder)
{
    QByteArray bytes = QFile::encodeName(folder);
    bytes.append('\0');
    return bytes;
}

/// Waits for the one Response of a request object: the first one counts,
/// and one of another shape is an answer that chose nothing.
class ResponseWait : public QObject {
    Q_OBJECT
public:
    DBus::PortalResponse answer;
    bool answered = false;
    QEventLoop loop;

public slots:
    void onResponse(const QDBusMessage &signal)
    {
        if (answered)
            return;
        // A malformed signal becomes the default answer, whose response of 2 makes ask() return an
        // empty Choice.
        answer = DBus::portalResponse(signal).value_or(DBus::PortalResponse{});
        answered = true;
        // This has an effect only on a running loop; for an earlier answer, ask() looks at
        // `answered` instead.
        loop.quit();
    }
};

} // namespace

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Creates the folder when it is missing; the home folder serves when that fails or no location
    // is known.
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    return QDir::homePath();
}

PortalFileChooser::PortalFileChooser() : m_bus(QDBusConnection::sessionBus()) {}

// QtDBus keeps connections by name, so the address in the name keeps different buses apart.
PortalFileChooser::PortalFileChooser(const QString &busAddress)
    : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("velto-file-chooser ") + busAddress))
{
}

// Gives a parent only on X11. Without a focused window, the first visible top-level one of plain
// window type is used, which passes over dialogs and tooltips.
QString PortalFileChooser::parentWindow()
{
    if (QGuiApplication::platformName() != u"xcb")
        return {};
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *w : windows)
            if (w->isVisible() && w->type() == Qt::Window) {
                window = w;
                break;
            }
    }
    return portalParentWindow(window);
}

std::optional<PortalFileChooser::Choice> PortalFileChooser::openFiles(const QString &title, const QStringList &filters,
                                                                      const QString &folder)
{
    registerTypes();
    // Before version 4 the portal drops an open dialog's folder: the
    // desktop's chooser then opens wherever its own process runs ("/" with
    // Plasma's). Qt's dialog, which starts in the folder, is shown instead.
    if (const auto version = interfaceVersion(); version && *version < 4 && !folder.isEmpty())
        return std::nullopt;
    // An unknown version doesn't stop the request: ask() finds out by itself whether a portal
    // responds.
    QVariantMap options;
    options.insert(QStringLiteral("multiple"), true);
    options.insert(QStringLiteral("modal"), true);
    Filters list;
    for (const QString &text : filters)
        if (auto filter = filterFrom(text))
            list << *filter;
    if (!list.isEmpty())
        options.insert(QStringLiteral("filters"), QVariant::fromValue(list));
    if (!folder.isEmpty())
        options.insert(QStringLiteral("current_folder"), pathBytes(folder));
    return ask(QStringLiteral("OpenFile"), title, options);
}

std::optional<uint> PortalFileChooser::interfaceVersion()
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Waits at most 5 seconds while the interface keeps processing events. An error, a timeout or
    // a value that is no uint all end as nullopt.
    const QDBusMessage reply = m_bus.call(get, QDBus::BlockWithGui, 5000);
    return DBus::variantReply<uint>(reply);
}

std::optional<PortalFileChooser::Choice> PortalFileChooser::saveFile(const QString &title, const QString &name,
                                                                     const QString &filter, const QString &folder)
{
    registerTypes();
    QVariantMap options;
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("current_name"), name);
    // The single filter is sent both as the list and as the current choice, so the two agree;
    // without a pattern both options are left out.
    if (auto f = filterFrom(filter)) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(Filters{*f}));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(*f));
    }
    if (!folder.isEmpty())
        options.insert(QStringLiteral("current_folder"), pathBytes(folder));
    return ask(QStringLiteral("SaveFile"), title, options);
}

std::optional<PortalFileChooser::Choice> PortalFileChooser::ask(const QString &method, const QString &title,
                                                                QVariantMap options)
{
    if (!m_bus.isConnected())
        return std::nullopt;
    // The request object's path follows from our bus name and the token:
    // listen there before asking, so an answer can't come first.
    const QString token =
        QStringLiteral("velto%1").arg(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 0, 16);
    // The token is random, "velto" and up to 12 hexadecimal digits, so requests of the same
    // connection hardly ever share a path.
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = m_bus.baseService();
    // The portal's rule for the sender part of the path: ":1.42" loses its colon and becomes
    // "1_42".
    sender.remove(0, 1).replace(u'.', u'_');
    const QString expected = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    // Signals can be delivered while the call below is blocking, so `wait` may hold the answer
    // before the handle is known. It lives on the stack and is disconnected before each return
    // that follows.
    ResponseWait wait;
    m_bus.connect(kService, expected, kRequest, QStringLiteral("Response"), &wait, SLOT(onResponse(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << parentWindow() << title << options;
    // Events keep flowing meanwhile, as under a modal dialog.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 30000);
    // An error, a timeout or a reply that is no object path counts as no request, and the caller
    // can fall back to Qt's dialog.
    const auto request = DBus::reply<QDBusObjectPath>(reply);
    if (!request) {
        m_bus.disconnect(kService, expected, kRequest, QStringLiteral("Response"), &wait,
                         SLOT(onResponse(QDBusMessage)));
        return std::nullopt; // no portal, or one without a file chooser
    }
    const QString handle = request->path();
    if (handle != expected) {
        // An older portal names the request its own way.
        m_bus.disconnect(kService, expected, kRequest, QStringLiteral("Response"), &wait,
                         SLOT(onResponse(QDBusMessage)));
        m_bus.connect(kService, handle, kRequest, QStringLiteral("Response"), &wait, SLOT(onResponse(QDBusMessage)));
    }
    // A portal that goes away never answers: that counts as cancelled.
    QDBusServiceWatcher gone(kService, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    // Leaves `answered` false, so the loop ends and the result is an empty Choice.
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &wait.loop, &QEventLoop::quit);
    // With the answer already here, entering the loop would wait for a second Response that isn't
    // due.
    if (!wait.answered)
        wait.loop.exec(QEventLoop::DialogExec);
    m_bus.disconnect(kService, handle, kRequest, QStringLiteral("Response"), &wait, SLOT(onResponse(QDBusMessage)));
    if (!wait.answered || wait.answer.response != 0)
        return Choice{};
    QList<QUrl> chosen;
    // A missing "uris" entry or one that is no string list reads as an empty list, and so as
    // nothing chosen.
    const auto uris = DBus::read<QStringList>(wait.answer.results.value(QStringLiteral("uris")));
    for (const QString &uri : uris.value_or(QStringList())) {
        const QUrl url(uri);
        if (url.isValid() && !url.isEmpty())
            chosen << url;
    }
    if (chosen.isEmpty())
        return Choice{};
    return Choice{chosen};
}

} // namespace Velto::Platform

#include "PortalFileChooser.moc"
