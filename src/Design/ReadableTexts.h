#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace Velto::Design {

/// Qt Quick shows a screen reader only the items that carry accessibility
/// properties, and a plain Text carries none: a page's headings and
/// explanations never reach one. While an assistive technology listens
/// (QAccessible is active), this gives every Text under `root` the static
/// text role and its text, as plain words, for a name; the names follow the
/// texts, and items that come later (pages, dialogs, rows) get theirs as
/// they arrive. A text inside a button or another named control is that
/// control's label and stays out (the control reads it already); a text the
/// view describes itself (its own Accessible properties) is left as it is.
class ReadableTexts : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *root READ root WRITE setRoot NOTIFY rootChanged)
public:
    explicit ReadableTexts(QObject *parent = nullptr);
    ~ReadableTexts() override;

    QQuickItem *root() const { return m_root; }
    void setRoot(QQuickItem *root);

    void accessibilityActiveChanged(bool active) override;

    /// What a screen reader says for a text of `format` (a Text.TextFormat)
    /// showing `text`: markup dropped, entities decoded.
    static QString spoken(const QString &text, int format);

signals:
    void rootChanged();

private slots:
    void textChanged();

private:
    void walk(QQuickItem *item);
    void childrenChanged();
    void name(QQuickItem *text);
    bool labelsAControl(const QQuickItem *text) const;

    QPointer<QQuickItem> m_root;
    bool m_observing = false;
};

} // namespace Velto::Design
