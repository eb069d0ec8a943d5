// Dictations typed by simulated keys into a real Chromium field on the
// private desktop, read back from the page's title: capitals, signs, accents
// and the spaces around each dictation arrive whole. A browser reads the
// keymap late, so keys typed around a change of it were lost.

#include "DesktopSession.h"
#include "Features/Dictation/Insert/InsertStrategies.h"
#include "Features/Dictation/Insert/LineBreakPolicy.h"
#include "Platform/Clock.h"
#include "Platform/Keys/PostedKeys.h"
#include "Platform/Keys/X11KeyPoster.h"
#include "XcbProperties.h"

#include "Support/RunTask.h"
#include "Support/SystemTest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

using namespace Velto;
using Velto::Testing::runTask;
using Velto::Testing::waitUntil;

namespace {

// A page whose title follows its field: "V:<text>:E".
const char page[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>ready</title></head><body>
<textarea id="f" autofocus cols="120" rows="8"
  oninput="document.title = 'V:' + this.value + ':E'"></textarea>
<script>document.getElementById('f').focus();</script></body></html>)";

// Chromium on the private display, with a profile of its own.
class Chromium {
public:
    explicit Chromium(const QString &program)
    {
        m_html = m_profile.filePath(QStringLiteral("page.html"));
        QFile file(m_html);
        if (file.open(QIODevice::WriteOnly))
            file.write(page);
        file.close();
        m_process.setProcessEnvironment(Testing::privateDesktop->environment());
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                                QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                QStringLiteral("--password-store=basic"), QStringLiteral("--window-position=0,0"),
                                QStringLiteral("--window-size=1000,600"),
                                QStringLiteral("--user-data-dir=") + m_profile.filePath(QStringLiteral("profile")),
                                QUrl::fromLocalFile(m_html).toString()});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        m_c = xcb_connect(Testing::privateDesktop->display().constData(), nullptr);
    }
    ~Chromium()
    {
        if (m_c)
            xcb_disconnect(m_c);
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool started() { return m_process.waitForStarted(5000) && m_c && !xcb_connection_has_error(m_c); }

    // The browser's window once its page is loaded, given the keyboard
    // focus (no window manager does it here).
    bool focus()
    {
        // A first start on a new profile, a dozen processes, is the heaviest
        // start in the suite: twice the patience given to other programs.
        const bool found =
            waitUntil([&] { return (m_window = windowTitled("ready - Chromium")) != 0; }, 2 * Testing::patience);
        if (!found)
            return false;
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        return waitUntil([&] { return Testing::inputFocus(m_c) != XCB_WINDOW_NONE; });
    }

    // The field's text as the page's title shows it; none before anything
    // was typed.
    std::optional<QString> field()
    {
        const QString title = titleOf(m_window);
        if (!title.startsWith(QLatin1String("V:")))
            return std::nullopt;
        const qsizetype end = title.lastIndexOf(QLatin1String(":E"));
        return end < 2 ? std::nullopt : std::optional<QString>(title.mid(2, end - 2));
    }

    // What the browser shows when its page did not load: whether it still
    // runs and the titles of its windows.
    std::string state()
    {
        QStringList titles;
        for (const auto &[window, title] : topLevels())
            if (!title.isEmpty())
                titles << u'"' + title + u'"';
        const QString process = m_process.state() == QProcess::Running
                                    ? QStringLiteral("running")
                                    : QStringLiteral("ended with %1").arg(m_process.exitCode());
        return (process + QStringLiteral(", windows: ")
                + (titles.isEmpty() ? QStringLiteral("none") : titles.join(QStringLiteral(", "))))
            .toStdString();
    }

private:
    QString titleOf(xcb_window_t window)
    {
        const xcb_atom_t name = Testing::atom(m_c, "_NET_WM_NAME"), utf8 = Testing::atom(m_c, "UTF8_STRING");
        auto *reply = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, name, utf8, 0, 4096), nullptr);
        QString title;
        if (reply && reply->format == 8)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

    // The display's top-level windows with their titles.
    std::vector<std::pair<xcb_window_t, QString>> topLevels()
    {
        std::vector<std::pair<xcb_window_t, QString>> windows;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        if (auto *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                windows.emplace_back(children[i], titleOf(children[i]));
            std::free(tree);
        }
        return windows;
    }

    xcb_window_t windowTitled(const char *title)
    {
        for (const auto &[window, name] : topLevels())
            if (name == QLatin1String(title))
                return window;
        return 0;
    }

    QTemporaryDir m_profile;
    QString m_html;
    QProcess m_process;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
};

} // namespace

TEST(ChromiumTyping, SixDictationsTypedByKeysArriveWithEveryCapitalAndSpace)
{
    if (!Testing::privateDesktop)
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("no private desktop (Xvfb, dbus-daemon, at-spi2-core)");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (program.isEmpty())
        VELTO_SYSTEM_SERVICE_UNAVAILABLE("Chromium is not installed (Debian's chromium)");
    // A browser's start on a new profile now and then stalls before its
    // first page, under load, with nothing typed yet: a second browser on a
    // profile of its own gets one more chance before the test fails.
    std::unique_ptr<Chromium> started;
    for (int attempt = 1; attempt <= 2 && !started; ++attempt) {
        auto candidate = std::make_unique<Chromium>(program);
        if (!candidate->started())
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Chromium did not start");
        if (candidate->focus())
            started = std::move(candidate);
        else if (attempt == 1)
            std::cerr << "Chromium's page did not load (" << candidate->state() << "); starting it again\n";
        else
            FAIL() << "the page never loaded twice (" << candidate->state() << ")";
    }
    Chromium &browser = *started;

    Platform::SystemClock clock;
    Platform::Keys::PostedKeys posted(clock);
    Platform::Keys::X11KeyPoster keys(posted, {Testing::privateDesktop->display()});
    ASSERT_TRUE(keys.canPost());
    // The page takes keys once its field has the focus: a first key shows
    // when; the dictations follow it.
    ASSERT_TRUE(waitUntil(
        [&] {
            keys.tap(Platform::Keys::PostKey::sym(0x2e));
            return waitUntil([&] { return browser.field().value_or(QString()).contains(u'.'); },
                             std::chrono::milliseconds(500));
        },
        std::chrono::seconds(20)))
        << "the field never took a key";
    // A dot that came later than the wait for it may have been followed by
    // another: a last key, once it shows, says every key before it is in.
    keys.tap(Platform::Keys::PostKey::sym(0x78));
    ASSERT_TRUE(waitUntil([&] { return browser.field().value_or(QString()).endsWith(u'x'); }, std::chrono::seconds(20)))
        << "the field holds \"" << browser.field().value_or(QString()).toStdString() << '"';
    // What users dictate, each after the last as the formatter spaces them:
    // capitals mid-word, shifted signs, accents the keyboard lacks.
    const QStringList dictations = {
        QStringLiteral("Please send McCartney the notes. "),
        QStringLiteral("Good morning."),
        QStringLiteral(" Note: the Q3 plan (v2) is \"DONE\" & shipped! "),
        QStringLiteral("Caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u2014 \u00dcber Stra\u00dfe? "),
        QStringLiteral("Ask O'Brien @ 10:30 AM #TBD; 50% of $40 = ~$20. "),
        QStringLiteral("cWartily ABCDEFGHIJKLMNOPQRSTUVWXYZ."),
    };
    QString expected = browser.field().value_or(QString());
    for (const QString &words : dictations) {
        SCOPED_TRACE(words.toStdString());
        expected += words;
        const bool typed =
            runTask(InsertStrategies::typeUnicode(keys, clock, words,
                                                  LineBreakPolicy::rule(AppClass::chromium, {}, EditorPane::unknown)),
                    std::chrono::seconds(20));
        ASSERT_TRUE(typed);
        const bool arrived = waitUntil([&] { return browser.field() == expected; }, std::chrono::seconds(5));
        EXPECT_TRUE(arrived) << "the field holds \"" << browser.field().value_or(QString()).toStdString() << '"';
        if (!arrived)
            expected = browser.field().value_or(QString()); // the next dictation is judged on its own
    }
}
