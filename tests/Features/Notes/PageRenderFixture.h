#pragma once

// Pictures of a notes page's view file, over one of the notes fixtures:
// one offscreen window, every QML warning failing the test at its end,
// each picture saved under a folder of the build folder.

#include "Features/Notes/NoteDetailPage.h"
#include "Support/Animations.h"
#include "Support/QmlLoadCheck.h"
#include "Support/LentIcons.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>

namespace Velto::Testing {

template <class Fixture>
class PageRender : public Fixture {
protected:
    /// A window of `size`, not yet shown; pictures go to `shotDir`.
    PageRender(QSize size, QString shotDir) : m_size(size), m_shotDir(std::move(shotDir)) {}

    void SetUp() override
    {
        Fixture::SetUp();
        prepareEngine(engine);
        lendIcons(engine);
        messages.watch(engine);
        window = std::make_unique<QQuickWindow>();
        window->setColor(QColor(24, 24, 28));
        window->resize(m_size);
    }
    void TearDown() override
    {
        view.reset();
        window.reset();
        EXPECT_TRUE(messages.isEmpty()) << messages.text().toStdString();
    }

    /// Makes the view file at `url` into `view`; `init` gets it before its
    /// bindings first run.
    void create(const char *url, const std::function<void(QObject *)> &init = {})
    {
        QQmlComponent component(&engine, QUrl(QString::fromLatin1(url)));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QObject *made = component.beginCreate(engine.rootContext());
        ASSERT_TRUE(made);
        if (init)
            init(made);
        component.completeCreate();
        view.reset(qobject_cast<QQuickItem *>(made));
    }

    /// The note page's view for note `id` over the fixture's host, filling
    /// `size` of the window; `page` is its page.
    void makeNotePage(const QString &id, QSizeF size, NoteDetailPage *&page)
    {
        ASSERT_NO_FATAL_FAILURE(create("qrc:/qt/qml/Velto/NotesPage/NoteDetailView.qml", [&](QObject *made) {
            made->setProperty("host", QVariant::fromValue<QObject *>(this->host.get()));
        }));
        view->setProperty("summary", QVariantMap{{"id", id}});
        view->setParentItem(window->contentItem());
        view->setSize(size);
        page = view->property("page").template value<NoteDetailPage *>();
        ASSERT_TRUE(page);
    }

    /// The settled picture, saved as <shotDir>/<name>.png.
    void shoot(const QString &name)
    {
        ASSERT_TRUE(waitForAnimations(window.get())) << name.toStdString();
        const QString dir = QCoreApplication::applicationDirPath() + u'/' + m_shotDir;
        QDir().mkpath(dir);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(dir + "/" + name + ".png")) << name.toStdString();
    }

    /// Whether an item `shows` counts as text.
    virtual bool isText(QQuickItem *item) const { return item->inherits("QQuickText"); }
    /// Whether a visible text item shows `text` exactly.
    bool shows(const QString &text) const { return showsIn(view.get(), text); }
    /// Whether a visible text item under `root` shows `text` exactly.
    bool showsIn(QQuickItem *root, const QString &text) const
    {
        std::function<bool(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return false;
            if (isText(item) && item->property("text").toString() == text)
                return true;
            for (QQuickItem *child : item->childItems())
                if (walk(child))
                    return true;
            return false;
        };
        return root && walk(root);
    }
    /// An item of the view's visual tree (list rows included) by name.
    QQuickItem *find(const QString &name) const
    {
        std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == name)
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(view.get());
    }

    QmlMessages messages;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

private:
    QSize m_size;
    QString m_shotDir;
};

} // namespace Velto::Testing
