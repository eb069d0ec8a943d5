// What a screen reader reads of the main window: the real window on a private
// desktop whose accessibility bus is on, its tree read over AT-SPI as Orca
// reads it (names and roles, element by element). Every text a page shows
// must be there by its words: the first run's last page, the Dictation page
// with its key card, and a confirmation over it.

#include "Features/Shell/Navigation.h"
#include "App/RootViewModel.h"
#include "DesktopSession.h"
#include "Features/Ask/AskPageHost.h"
#include "Features/Ask/AskStore.h"
#include "Design/PlatformIcons.h"
#include "Features/Dictation/Page/DictationPageHost.h"
#include "Features/Notes/NotesStore.h"
#include "Features/Onboarding/OnboardingFlow.h"
#include "Features/Onboarding/TestNoteStep.h"
#include "Features/Spotter/SpotterController.h"
#include "Features/Update/UpdateIslandController.h"
#include "Features/Update/UpdateStore.h"
#include "Platform/Http/HttpTransport.h"
#include "Platform/Sim/SimServices.h"
#include "Seed.h"
#include "ShellFixture.h"
#include "Support/ShownItems.h"
#include "Support/SignInPage.h"
#include "Support/SystemTest.h"

#include "DictationService.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>
#include <QtGui/QGuiApplication>
#include <QtGui/QAccessible>
#include <QtGui/QTextDocument>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <future>

using namespace Velto;
using namespace std::chrono_literals;

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

/// One element of the tree as a screen reader gets it.
struct Heard {
    QString role; // AT-SPI's role name: "label", "push button", "dialog", ...
    QString name;
    /// On screen now: AT-SPI's "showing" state (hidden items stay in the tree).
    bool showing = true;
    bool operator==(const Heard &) const = default;
};

QDBusMessage ask(QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                 const QString &method, const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 3000);
}

QList<std::pair<QString, QString>> refs(const QVariant &v)
{
    QList<std::pair<QString, QString>> out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        out.append({service, path.path()});
    }
    arg.endArray();
    return out;
}

/// Every element of the application of process `pid`, breadth first, read
/// over its own connection to the accessibility bus (blocking: off the main
/// thread, which answers for this process's own tree).
QList<Heard> readTree(const QString &address, qint64 pid)
{
    QList<Heard> heard;
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("screen-reader-test"));
    if (!bus.isConnected())
        return heard;
    const QDBusMessage apps = ask(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                  QStringLiteral("/org/a11y/atspi/accessible/root"), kAccessible,
                                  QStringLiteral("GetChildren"));
    QList<std::pair<QString, QString>> level;
    if (apps.type() == QDBusMessage::ReplyMessage && !apps.arguments().isEmpty())
        for (const auto &app : refs(apps.arguments().constFirst())) {
            const QDBusReply<uint> owner = bus.interface()->servicePid(app.first);
            if (owner.isValid() && qint64(owner.value()) == pid)
                level = {app};
        }
    int walked = 0;
    while (!level.isEmpty() && walked < 5000) {
        QList<std::pair<QString, QString>> next;
        for (const auto &[service, path] : std::as_const(level)) {
            ++walked;
            const QDBusMessage role = ask(bus, service, path, kAccessible, QStringLiteral("GetRoleName"));
            const QDBusMessage name = ask(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
            const QDBusMessage kids = ask(bus, service, path, kAccessible, QStringLiteral("GetChildren"));
            const QDBusMessage state = ask(bus, service, path, kAccessible, QStringLiteral("GetState"));
            Heard h;
            if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
                h.role = role.arguments().constFirst().toString();
            if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
                h.name = name.arguments().constFirst().value<QDBusVariant>().variant().toString();
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                const QList<uint> bits = qdbus_cast<QList<uint>>(state.arguments().constFirst());
                constexpr uint showingBit = 25; // ATSPI_STATE_SHOWING
                h.showing = !bits.isEmpty() && (bits.constFirst() & (1u << showingBit));
            }
            heard << h;
            if (kids.type() == QDBusMessage::ReplyMessage && !kids.arguments().isEmpty())
                next << refs(kids.arguments().constFirst());
        }
        level = next;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("screen-reader-test"));
    return heard;
}

/// A control the view names itself (a tile, a row): its texts are its
/// label, read as its name.
bool namesItself(const QQuickItem *item)
{
    for (const QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return !child->property("name").toString().isEmpty()
                   && child->property("role").toInt() != int(QAccessible::Dialog);
    return false;
}

class ScreenReader : public Testing::ShellFixture {
protected:
    void SetUp() override
    {
        if (!Testing::privateDesktop)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("the accessibility bus did not answer: "
                                             + reply.errorMessage().toStdString());
        address = reply.arguments().constFirst().toString();
        ShellFixture::SetUp();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Design::PlatformIcons::lendTo(engine, model->icons());
    }
    void TearDown() override { window.reset(); }

    void open()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/App/Main.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *made = component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue<QObject *>(model.get())}});
        window.reset(qobject_cast<QQuickWindow *>(made));
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename T = QQuickItem>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    /// Signed in as the seeded `account` the way a browser does: the
    /// stand-in's sign-in page and its link.
    void signInSeeded(const QString &account)
    {
        Testing::runTask(model->session()->restore());
        Testing::signInThroughThePage(*model->session(), services, account);
    }

    /// What a screen reader meets that says nothing or says it wrong: a
    /// label without words, a picture named for a state beside its label.
    void expectNoEmptyElements(const QList<Heard> &heard, bool labels, QQuickWindow *in = nullptr) const
    {
        QStringList wrong;
        for (const Heard &h : heard) {
            if (!h.showing)
                continue;
            if (((labels && (h.role == u"label" || h.role == u"static")) || h.role == u"push button"
                 || h.role == u"page tab" || h.role == u"check box")
                && h.name.trimmed().isEmpty()) {
                const qsizetype at = heard.indexOf(h);
                wrong << h.role + QStringLiteral(" without a name, after ")
                             + (at > 0 ? heard[at - 1].role + u' ' + heard[at - 1].name : QString());
            }
            if (h.name == u"\u2026")
                wrong << h.role + QStringLiteral(" named \u2026");
        }
        // Where they may be: the texts of the window that show nothing.
        QStringList empty;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText") && item->property("text").toString().trimmed().isEmpty()) {
                QStringList chain;
                for (QQuickItem *up = item; up; up = up->parentItem())
                    chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                         : up->objectName());
                empty << chain.mid(0, 6).join(u'<');
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (!wrong.isEmpty())
            walk((in ? in : window.get())->contentItem());
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString() << "\nempty texts:\n"
                                     << empty.join(u'\n').toStdString();
    }

    /// The shown items named `name`, found through the item tree (a
    /// loader's items are not the window's QObject children).
    QList<QQuickItem *> shownItems(const QString &name) const
    {
        return Testing::shownItems(window->contentItem(), name);
    }

    /// The tree as read now; the main thread serves this process's side.
    QList<Heard> read()
    {
        std::future<QList<Heard>> reading =
            std::async(std::launch::async, [a = address] { return readTree(a, QCoreApplication::applicationPid()); });
        Testing::waitUntil([&] { return reading.wait_for(0s) == std::future_status::ready; }, 60s);
        return reading.get();
    }

    /// The texts the window shows now, as a user sees them: visible, not
    /// clipped away, not transparent, inside the window; a button's label
    /// is the button's name, not a text of its own.
    QStringList shown(QQuickWindow *in = nullptr) const
    {
        QQuickWindow *const window = in ? in : this->window.get();
        QStringList out;
        where.clear();
        const QRectF view(QPointF(0, 0), QSizeF(window->size()));
        std::function<void(QQuickItem *, QRectF, qreal, bool)> walk = [&](QQuickItem *item, QRectF clip, qreal opacity,
                                                                          bool inButton) {
            if (!item->isVisible())
                return;
            opacity *= item->opacity();
            const bool named = item->inherits("QQuickText") ? false : namesItself(item);
            inButton = inButton || item->inherits("QQuickAbstractButton") || named;
            if (named && item->objectName().isEmpty() && opacity > 0.01) {
                // A figure drawn in parts is read whole.
                for (const QObject *child : item->children())
                    if (child->inherits("QQuickAccessibleAttached")
                        && child->property("role").toInt() == int(QAccessible::StaticText))
                        out << child->property("name").toString().trimmed();
            }
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (item->clip())
                clip = clip.intersected(at);
            if (item->inherits("QQuickText") && !inButton && opacity > 0.01) {
                const QString text = item->property("text").toString().trimmed();
                const int format = item->property("textFormat").toInt();
                const bool plain = format == 0 || (format == 2 && !Qt::mightBeRichText(text));
                if (!text.isEmpty() && at.intersects(clip) && plain) {
                    out << text;
                    QStringList chain;
                    for (QQuickItem *up = item; up; up = up->parentItem())
                        chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                             : up->objectName());
                    where.insert(text, chain.join(u'<'));
                }
            }
            for (QQuickItem *child : item->childItems())
                walk(child, clip, opacity, inButton);
        };
        walk(window->contentItem(), view, 1.0, false);
        return out;
    }

    /// Every text `shown` has an element named by it; `expected` are among them.
    void expectHeard(const QStringList &expected, const char *page, QQuickWindow *in = nullptr)
    {
        SCOPED_TRACE(page);
        QQuickWindow *const window = in ? in : this->window.get();
        for (const QString &e : expected)
            EXPECT_TRUE(shown(window).contains(e)) << "the page doesn't show \"" << e.toStdString() << "\"";
        QList<Heard> heard;
        QStringList missing;
        QStringList texts;
        // The page may still be changing (figures loading): each read is
        // checked against what the window shows right after it.
        Testing::waitUntil(
            [&] {
                heard = read();
                texts = shown(window);
                missing.clear();
                for (const QString &t : std::as_const(texts)) {
                    const bool found = std::any_of(heard.begin(), heard.end(), [&](const Heard &h) {
                        return h.name == t && (h.role == u"label" || h.role == u"static");
                    });
                    if (!found)
                        missing << t;
                }
                return missing.isEmpty();
            },
            30s);
        EXPECT_GT(texts.size(), expected.size());
        QStringList chains;
        for (const QString &m : std::as_const(missing))
            chains << m + QStringLiteral(" in ") + where.value(m);
        EXPECT_TRUE(missing.isEmpty()) << heard.size()
                                       << " elements; not read: " << chains.join(QStringLiteral("\n")).toStdString();
        // No button is nameless (these are its items, named for the message).
        std::function<void(QQuickItem *)> buttons = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            const QObject *described = nullptr;
            for (const QObject *child : item->children())
                if (child->inherits("QQuickAccessibleAttached"))
                    described = child;
            if (item->inherits("QQuickAbstractButton")
                || (described && described->property("role").toInt() == int(QAccessible::Button))) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
                EXPECT_TRUE(a && !a->text(QAccessible::Name).trimmed().isEmpty())
                    << "a button without a name: " << item->objectName().toStdString() << " "
                    << item->metaObject()->className() << " under "
                    << (item->parentItem() ? item->parentItem()->metaObject()->className() : "") << " "
                    << (item->parentItem() && item->parentItem()->parentItem()
                            ? item->parentItem()->parentItem()->metaObject()->className()
                            : "");
            }
            for (QQuickItem *child : item->childItems())
                buttons(child);
        };
        buttons(window->contentItem());
    }

    /// The item of each text `shown` found, for the failure messages.
    mutable QHash<QString, QString> where;
    QString address;
    std::shared_ptr<Standin::DictationService> dictation;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(ScreenReader, TheFirstRunsLastPageIsReadWordForWord)
{
    Standin::seed(server);
    open();
    ASSERT_NO_FATAL_FAILURE(signInSeeded(QStringLiteral("usr_new")));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->loaded(); }));

    OnboardingFlow *flow = model->rootView()->flow();
    flow->next();
    flow->skip();
    flow->skip();
    flow->next();
    flow->next();
    ASSERT_EQ(flow->step(), OnboardingStep::firstNote);
    ASSERT_TRUE(Testing::waitUntil([&] { return find("startTest") != nullptr; }));
    QMetaObject::invokeMethod(find<QObject>("startTest"), "clicked");
    ASSERT_TRUE(flow->testNote());
    ASSERT_TRUE(Testing::waitUntil([&] { return flow->testNote()->view() == QStringLiteral("problem"); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("testSkip") != nullptr; }));
    QMetaObject::invokeMethod(find<QObject>("testSkip"), "clicked");
    ASSERT_EQ(flow->step(), OnboardingStep::ready);
    const QString pending = QStringLiteral("Your first note is still being written. Velto tells you when it's ready.");
    ASSERT_TRUE(Testing::waitUntil([&] { return shown().contains(pending); })) << shown().join(u'|').toStdString();
    expectHeard({QStringLiteral("Your first note is still being written. Velto tells you when it's ready.")}, "ready");
}

TEST_F(ScreenReader, TheDictationPageAndItsQuestionAreReadWordForWord)
{
    dictation = Standin::installDictation(server, Standin::bearerToken("token-ada"));
    dictation->seedDemo(QDateTime::currentDateTime());
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("appShell") != nullptr; }));
    model->navigation()->setPage(Page::dictation);
    ASSERT_TRUE(Testing::waitUntil([&] { return find("DictationPage") && find("DictationPage")->isVisible(); }));
    DictationPageHost *host = model->dictationPageHost();
    ASSERT_TRUE(host);
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return shown().contains(QStringLiteral("Hold a key, talk, and it types in any app")); }));
    // The key card's line, whichever way the key is held.
    const QStringList texts = shown();
    const auto line = std::find_if(texts.begin(), texts.end(),
                                   [](const QString &t) { return t.endsWith(QStringLiteral("to talk, in any app")); });
    ASSERT_NE(line, texts.end()) << texts.join(u'|').toStdString();
    expectHeard({QStringLiteral("Hold a key, talk, and it types in any app"), *line}, "dictation");
    // The year of squares and the resting orb add nothing empty or untrue.
    const QList<Heard> page = read();
    expectNoEmptyElements(page, true);
    EXPECT_FALSE(std::any_of(page.begin(), page.end(), [](const Heard &h) {
        return h.role == u"image" && h.name.endsWith(u'\u2026');
    })) << "the orb at rest is read as busy";

    // The delete-all question over the page: the dialog is named by its
    // question and its words are read.
    host->history()->askDeleteAll();
    ASSERT_TRUE(Testing::waitUntil([&] { return host->history()->confirmingDeleteAll(); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return shown().contains(QStringLiteral("Delete all dictation history?")); }));
    expectHeard({QStringLiteral("Delete all dictation history?")}, "question");
    const QList<Heard> heard = read();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const Heard &h) {
        return h.role == u"dialog" && h.name == u"Delete all dictation history?";
    }));
}

// The windows beside the main one say what they show too: Spotter's panel
// opened on its card, and the update band at the top of the screen.
TEST_F(ScreenReader, SpotterAndTheUpdateBandAreReadWordForWord)
{
    setOnboardingDone(true);
    open();
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("appShell") != nullptr; }));
    const auto shownWindow = [](const char *className) -> QQuickWindow * {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->inherits(className) && w->isVisible() && w->isExposed())
                return qobject_cast<QQuickWindow *>(w);
        return nullptr;
    };

    model->spotter()->open(false);
    ASSERT_TRUE(Testing::waitUntil([&] { return shownWindow("Velto::Platform::EdgeWindow") != nullptr; }));
    QQuickWindow *spotter = shownWindow("Velto::Platform::EdgeWindow");
    ASSERT_TRUE(Testing::waitUntil([&] { return !shown(spotter).isEmpty(); })) << "Spotter's card shows no text";
    expectHeard({}, "spotter", spotter);
    model->spotter()->hide();

    UpdateFeed::Release release;
    release.version = QStringLiteral("2.0");
    release.build = 200;
    model->updates()->setOffered(release);
    model->updateIsland()->set(release, false);
    QQuickWindow *band = nullptr;
    ASSERT_TRUE(Testing::waitUntil([&] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w != window.get() && w->inherits("Velto::Platform::FloatingWindow")
                && !w->inherits("Velto::Platform::EdgeWindow") && w->isVisible() && w->isExposed())
                band = qobject_cast<QQuickWindow *>(w);
        return band && !shown(band).isEmpty();
    }));
    expectHeard({}, "update band", band);
}

/// Whether `heard` holds an element of one of `roles` named `name`.
static bool has(const QList<Heard> &heard, const QStringList &roles, const QString &name)
{
    return std::any_of(heard.begin(), heard.end(),
                       [&](const Heard &h) { return h.name == name && roles.contains(h.role); });
}

// On Ask the conversation itself is read: the question and every block of
// the answer by its words, the evidence tabs by their names.
TEST_F(ScreenReader, AskReadsTheQuestionAndTheAnswer)
{
    Standin::seed(server);
    setOnboardingDone(true);
    open();
    ASSERT_NO_FATAL_FAILURE(signInSeeded(QStringLiteral("usr_demo")));
    ASSERT_TRUE(Testing::waitUntil([&] { return find("appShell") != nullptr; }));
    const QString question = QStringLiteral("What did we decide about the Bernoulli table?");
    model->navigation()->setPage(Page::ask);
    model->ask()->send(question);
    ASSERT_TRUE(
        Testing::waitUntil([&] { return model->ask()->page().turns.size() == 1 && !model->ask()->pageAsking(); }));
    ASSERT_TRUE(Testing::waitUntil([&] { return shown().contains(QStringLiteral("Velto")); }));
    // The answer's blocks, as the page shows them: rich texts, read by
    // the words they show.
    QStringList blocks;
    const auto answerBlocks = [&] {
        QStringList out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickTextEdit") && item->property("textFormat").toInt() == 1 /* rich text */) {
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
                out << (a ? a->text(QAccessible::Name) : QString());
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return out;
    };
    ASSERT_TRUE(Testing::waitUntil([&] {
        blocks = answerBlocks();
        return !blocks.isEmpty();
    })) << "the answer shows no block";
    EXPECT_FALSE(blocks.contains(QString())) << "a block of the answer without its words";
    expectHeard({QStringLiteral("You"), QStringLiteral("Velto")}, "ask");
    const QList<Heard> heard = read();
    QStringList missing;
    for (const QString &said : QStringList{question} + blocks)
        if (!has(heard, {QStringLiteral("label"), QStringLiteral("static")}, said))
            missing << said;
    EXPECT_TRUE(missing.isEmpty()) << "not read: " << missing.join(u'\n').toStdString();
    if (model->askHost()->deskShown()) {
        const bool tabs = std::any_of(heard.begin(), heard.end(), [](const Heard &h) {
            return h.showing && h.role == u"page tab" && h.name.startsWith(QStringLiteral("Sources"));
        });
        EXPECT_TRUE(tabs) << "the evidence tabs are not read as tabs";
    }
    expectNoEmptyElements(heard, false);
}

// A note page: its two tabs are tabs, its "…" is a menu button named for
// what it holds, and each action item is a check box named by its words.
TEST_F(ScreenReader, TheNotePagesTabsMenuAndActionItems)
{
    Standin::seed(server);
    setOnboardingDone(true);
    open();
    ASSERT_NO_FATAL_FAILURE(signInSeeded(QStringLiteral("usr_demo")));
    ASSERT_TRUE(Testing::waitUntil([&] { return model->notes()->loaded(); }));
    model->navigation()->setPage(Page::notes);
    model->navigation()->openNote(QStringLiteral("note_ada_1"));
    ASSERT_TRUE(Testing::waitUntil([&] {
        return !shownItems(QStringLiteral("noteTab")).isEmpty() && !shownItems(QStringLiteral("itemText")).isEmpty();
    })) << shown().join(u'|').toStdString();
    const QList<Heard> heard = read();
    EXPECT_TRUE(has(heard, {QStringLiteral("page tab")}, QStringLiteral("AI Summary")));
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const Heard &h) {
        return h.role == u"page tab" && h.name.startsWith(QStringLiteral("Transcript"));
    }));
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const Heard &h) {
        return h.role.contains(QStringLiteral("button")) && h.name.startsWith(QStringLiteral("Rename"));
    })) << "the note's menu button";
    QStringList items;
    for (QQuickItem *item : shownItems(QStringLiteral("itemText")))
        items << item->property("text").toString();
    ASSERT_FALSE(items.isEmpty());
    for (const QString &item : std::as_const(items))
        EXPECT_TRUE(has(heard, {QStringLiteral("check box")}, item)) << item.toStdString();
    expectNoEmptyElements(heard, false);
}
