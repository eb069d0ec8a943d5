/*
 * Gives the text items of a Qt Quick tree an accessible role and name once an assistive technology
 * is active. Setting a root or an activation starts a recursive walk that connects to each item's
 * childrenChanged, names the texts it meets and leaves out those that label a control. From then
 * on signals drive the work: new children are walked as they arrive, and a changed text rewrites
 * its name. ReadableWindows filters the application's events and puts one such walker on a Qt
 * Quick window when it shows, unless the window already holds one.
 */
#include "Design/ReadableTexts.h"

#include <QtGui/QTextDocumentFragment>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlProperty>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace Velto::Design {

namespace {

// Text.TextFormat's values.
constexpr int plainText = 0;
constexpr int richText = 1;
constexpr int autoText = 2;
constexpr int markdownText = 3;
constexpr int styledText = 4;

// The Accessible attached object a view gave `item`, if any (attached
// objects are children of what they attach to).
QObject *describedBy(const QQuickItem *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// Container roles such as Grouping fall to the default, so texts under a named group are still
// read on their own.
bool isNamingRole(int role)
{
    switch (QAccessible::Role(role)) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::StaticText: return true;
    default: return false;
    }
}

} // namespace

ReadableTexts::ReadableTexts(QObject *parent) : QObject(parent) {}

ReadableTexts::~ReadableTexts()
{
    // QAccessible keeps a plain pointer to its observers, so a destroyed one left in its list
    // would still be called.
    if (m_observing)
        QAccessible::removeActivationObserver(this);
}

void ReadableTexts::setRoot(QQuickItem *root)
{
    if (m_root == root)
        return;
    m_root = root;
    emit rootChanged();
    if (!m_observing) {
        m_observing = true;
        QAccessible::installActivationObserver(this);
    }
    // The observer hears only later changes of state, so a root set while accessibility is already
    // active has to be walked here.
    if (m_root && QAccessible::isActive())
        walk(m_root);
}

void ReadableTexts::accessibilityActiveChanged(bool active)
{
    // Switching off undoes nothing: names and watches stay. A second activation with the same root
    // ends at once, because the root's unique connect fails.
    if (active && m_root)
        walk(m_root);
}

QString ReadableTexts::spoken(const QString &text, int format)
{
    if (format == plainText || format == markdownText)
        return text;
    if (format == richText || format == styledText || (format == autoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

void ReadableTexts::walk(QQuickItem *item)
{
    // Each item is watched once; one already watched was walked with all
    // it held then, and what came since arrived through its watch.
    if (!connect(item, &QQuickItem::childrenChanged, this, &ReadableTexts::childrenChanged, Qt::UniqueConnection))
        return;
    if (item->inherits("QQuickText"))
        name(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        walk(child);
}

void ReadableTexts::childrenChanged()
{
    // The signal does not say which child is new, so all are walked again; those already watched
    // return at their failed connect.
    if (auto *item = qobject_cast<QQuickItem *>(sender())) {
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            walk(child);
    }
}

bool ReadableTexts::labelsAControl(const QQuickItem *text) const
{
    // The search starts at the parent and checks the root itself before stopping. Button types
    // count without a description, while other ancestors need both a non-empty name and a naming
    // role: an unnamed list item does not silence its texts.
    for (const QQuickItem *up = text->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickAbstractButton"))
            return true;
        if (const QObject *described = describedBy(up))
            if (!described->property("name").toString().isEmpty() && isNamingRole(described->property("role").toInt()))
                return true;
        if (up == m_root)
            break;
    }
    return false;
}

void ReadableTexts::name(QQuickItem *text)
{
    if (describedBy(text) || labelsAControl(text))
        return;
    // The attached type's name resolves in a context that imports Qt Quick:
    // this object's when a view made it, else the text's own.
    QQmlContext *context = qmlContext(this) ? qmlContext(this) : qmlContext(text);
    QQmlProperty role(text, QStringLiteral("Accessible.role"), context);
    QQmlProperty named(text, QStringLiteral("Accessible.name"), context);
    if (!role.isValid() || !named.isValid())
        return;
    // These writes leave the text with an attached object of its own, which describedBy finds from
    // then on. That is why textChanged writes the name directly instead of calling name again.
    role.write(int(QAccessible::StaticText));
    named.write(spoken(text->property("text").toString(), text->property("textFormat").toInt()));
    // The signal is connected by its string because the text item's class is not in Qt's public
    // headers; this form needs textChanged to be a declared slot.
    connect(text, SIGNAL(textChanged(QString)), this, SLOT(textChanged()), Qt::UniqueConnection);
}

void ReadableTexts::textChanged()
{
    auto *text = qobject_cast<QQuickItem *>(sender());
    if (!text)
        return;
    QQmlProperty named(text, QStringLiteral("Accessible.name"), qmlContext(this) ? qmlContext(this) : qmlContext(text));
    named.write(spoken(text->property("text").toString(), text->property("textFormat").toInt()));
}

ReadableWindows::ReadableWindows(QObject *parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
    // Windows already up when this is made.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            cover(qobject_cast<QQuickWindow *>(window));
}

ReadableWindows::~ReadableWindows()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ReadableWindows::cover(QQuickWindow *window)
{
    if (!window || !window->contentItem() || window->property("veltoReadable").toBool())
        return;
    // Marked before the search below, so a window that is hidden and shown again is looked at only
    // once, whichever way that search ends.
    window->setProperty("veltoReadable", true);
    // The main window's view places its own over its pages.
    if (window->findChild<ReadableTexts *>())
        return;
    // The window is the parent, so the walker is destroyed with it.
    auto *texts = new ReadableTexts(window);
    texts->setRoot(window->contentItem());
}

bool ReadableWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWindowType())
        cover(qobject_cast<QQuickWindow *>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace Velto::Design

#include "moc_ReadableTexts.cpp"
