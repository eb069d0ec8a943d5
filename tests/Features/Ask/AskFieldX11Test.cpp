// The question field under Xvfb with the real clipboard: Return sends,
// Shift or Alt with Return breaks the line, Escape stops, pasted files go
// to the composer while pasted text goes into the field, the field grows
// from 20 to 200 points, and each focus token focuses it once.

#include "Features/Ask/AskComposer.h"
#include "Features/Ask/AskViewKit.h"
#include "Platform/Clipboard/SystemClipboard.h"
#include "Platform/Sim/FakeClock.h"
#include "Support/QmlLoadCheck.h"
#include "Support/SystemTest.h"
#include "XvfbDisplay.h"

#include <VeltoQmlPlugins.h>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace Velto::Testing {

// The main file defines this pointer and hands its address to runTestsOnPrivateDisplay; the
// fixture reads it to learn whether there is a display to test on.
extern XvfbDisplay *fieldDisplay;

namespace {

// Every test gets its own engine, composer and window. Keys go to the window, the QML field
// handles them, and the tests read the outcome from the composer's text and signals. The clipboard
// belongs to the whole display, so a test sets it before it pastes.
class AskFieldX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fieldDisplay)
            VELTO_SYSTEM_SERVICE_UNAVAILABLE("Xvfb is not available");
        prepareEngine(engine);
        // Watching starts before the component loads, so that warnings from loading count in
        // TearDown too.
        messages.watch(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velto/Ask/AskComposer.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Creation is split in two so that the composer is set before Component.onCompleted
        // handlers run.
        QObject *made = component.beginCreate(engine.rootContext());
        made->setProperty("composer", QVariant::fromValue<QObject *>(&composer));
        component.completeCreate();
        box.reset(qobject_cast<QQuickItem *>(made));
        window.resize(600, 400);
        // This sets only the visual parent. Ownership stays with the unique_ptr, not with the
        // window.
        box->setParentItem(window.contentItem());
        box->setWidth(560);
        box->setPosition({20, 100});
        window.show();
        window.requestActivate();
        // An item's focus becomes active only in an active window, so without this wait the focus
        // checks below could time out.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field = qvariant_cast<QQuickItem *>(box->property("field"));
        ASSERT_TRUE(field);
    }
    void TearDown() override
    {
        // Destroying the item first lets warnings from its destruction reach the check below.
        // TearDown also runs when SetUp stopped early; the pointer is then null and reset does
        // nothing.
        box.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }
    void focusField()
    {
        // A new token each time, since a repeated one would not focus the field.
        composer.setFocusToken(QUuid::createUuid());
        // Waits for the item and the composer to agree, as keys sent earlier could miss the field.
        // The assertion leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus() && composer.focused(); }));
    }

    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    }

    // The order of these members matters: they are destroyed from the last to the first. The kit
    // holds the addresses of the clock and clipboard, and the composer that of the kit, so each
    // must be declared after what it points to.
    QQmlEngine engine;
    QmlMessages messages;
    Platform::Sim::FakeClock clock;
    Platform::SystemClipboard clipboard;
    AskViewKit kit{{&clock, &clipboard, nullptr}};
    AskComposer composer{{&kit, nullptr, false, QStringLiteral("Message")}};
    QQuickWindow window;
    std::unique_ptr<QQuickItem> box;
    // Not owned: it is found through the item's "field" property and is gone once box is reset.
    QQuickItem *field = nullptr;
};

TEST_F(AskFieldX11, ReturnSendsAndShiftOrAltReturnBreaksTheLine)
{
    QSignalSpy sent(&composer, &AskComposer::send);
    QSignalSpy stopped(&composer, &AskComposer::stop);
    ASSERT_NO_FATAL_FAILURE(focusField());
    type("Hi");
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Return, Qt::AltModifier);
    type("there");
    EXPECT_EQ(composer.text(), QStringLiteral("Hi\n\nthere"));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(sent.size(), 1);
    // Nothing here handles the send signal, so the draft stays, and an extra line feed would show.
    EXPECT_EQ(composer.text(), QStringLiteral("Hi\n\nthere")) << "Return inserts nothing";

    // Only spaces: Return does nothing, and still inserts nothing.
    composer.setText(QStringLiteral("  "));
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(composer.text(), QStringLiteral("  "));

    // Escape emits stop only while an answer is being asked for, so the first press counts
    // nothing.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(stopped.size(), 0);
    composer.setAsking(true);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(stopped.size(), 1);
}

TEST_F(AskFieldX11, PastedFilesGoToTheComposerAndTextIntoTheField)
{
    QSignalSpy files(&composer, &AskComposer::files);
    ASSERT_NO_FATAL_FAILURE(focusField());
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/plan.pdf")), QUrl(QStringLiteral("https://a.b/c"))});
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][0].value<QList<QUrl>>(), QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/tmp/plan.pdf"))}));
    EXPECT_TRUE(composer.text().isEmpty());
    // The clipboard still holds both addresses, so the second paste shortcut must emit files
    // again, from 1 to 2.
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(files.size(), 2);

    // A web link alone is no file: it pastes as text.
    auto *link = new QMimeData;
    link->setUrls({QUrl(QStringLiteral("https://a.b/c"))});
    link->setText(QStringLiteral("https://a.b/c"));
    QGuiApplication::clipboard()->setMimeData(link);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(composer.text(), QStringLiteral("https://a.b/c"));

    // Styled text pastes as its characters.
    auto *rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(rich);
    QTest::keyClick(&window, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(composer.text(), QStringLiteral("https://a.b/cbold"));

    // Dropped local files go on; a dropped web link does not.
    EXPECT_FALSE(composer.dropFiles({QUrl(QStringLiteral("https://a.b/c"))}));
    EXPECT_TRUE(composer.dropFiles(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/a.md")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.md"))}));
    // The refused drop emitted nothing and the accepted one emitted a single signal for both
    // files, so the count goes from 2 to 3.
    EXPECT_EQ(files.size(), 3);
    EXPECT_EQ(files[2][0].value<QList<QUrl>>().size(), 2);
}

TEST_F(AskFieldX11, TheFieldGrowsFromTwentyToTwoHundredPoints)
{
    ASSERT_NO_FATAL_FAILURE(focusField());
    QTRY_COMPARE(composer.fieldHeight(), 20.0);
    double last = composer.fieldHeight();
    QString text = QStringLiteral("line");
    for (int i = 0; i < 14; ++i) {
        text += QStringLiteral("\nline");
        composer.setText(text);
        // The measured height has to rise with each added line until the field reaches its cap;
        // from then on the second condition holds.
        QTRY_VERIFY(composer.measured() > last || composer.fieldHeight() >= 200);
        last = composer.measured();
    }
    QTRY_COMPARE(composer.fieldHeight(), 200.0);
    // The measured height is that of the whole text and is not capped, unlike fieldHeight.
    EXPECT_GT(composer.measured(), 200.0);
    // The host empties the draft: the field shrinks back.
    composer.setText({});
    QTRY_COMPARE(composer.fieldHeight(), 20.0);
}

TEST_F(AskFieldX11, EachFocusTokenFocusesTheFieldOnce)
{
    QSignalSpy changes(&composer, &AskComposer::focusChange);
    const QUuid token = QUuid::createUuid();
    composer.setFocusToken(token);
    QTRY_VERIFY(field->hasActiveFocus());
    QTRY_COMPARE(changes.size(), 1);
    EXPECT_TRUE(changes[0][0].toBool());
    field->setFocus(false);
    // Moving the focus to the content item makes the field lose it, which the composer reports as
    // the second change.
    window.contentItem()->forceActiveFocus();
    QTRY_COMPARE(changes.size(), 2);
    // The same token again does not focus it; a fresh one does.
    composer.setFocusToken(token);
    // There is no event to wait for when nothing should happen, so the event loop simply runs for
    // a while.
    QTest::qWait(50);
    EXPECT_FALSE(field->hasActiveFocus());
    composer.setFocusToken(QUuid::createUuid());
    QTRY_VERIFY(field->hasActiveFocus());
    QTRY_COMPARE(changes.size(), 3);
}

} // namespace
} // namespace Velto::Testing
