#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace Velto::Design {

/// The dialogs and panels showing. Only the one drawn on top answers
/// Escape (and Return): two overlays that both bound the key would make it
/// ambiguous, and Qt then runs neither.
class Overlays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int top READ top NOTIFY topChanged)
    /// How many overlays show, in any window.
    Q_PROPERTY(int showing READ showing NOTIFY showingChanged)
public:
    explicit Overlays(QObject *parent = nullptr);

    /// The overlay `item` appears; returns its token.
    Q_INVOKABLE int open(QQuickItem *item);
    /// The overlay of `token` is gone (unknown tokens are ignored).
    Q_INVOKABLE void close(int token);
    /// The token of the overlay drawn on top, or -1 when none shows.
    int top() const { return m_top; }
    int showing() const { return int(m_open.size()); }
    /// Whether an overlay shows in `item`'s window, outside `item`: what
    /// lies beside the overlay's page is then as dead as the page.
    Q_INVOKABLE bool covers(QQuickItem *item) const;

    /// True when `a` is drawn above `b` in their window's item tree.
    static bool drawnAbove(const QQuickItem *a, const QQuickItem *b);

signals:
    void topChanged();
    void showingChanged();

private:
    void recompute();

    struct Entry {
        int token;
        QPointer<QQuickItem> item;
    };
    QList<Entry> m_open;
    int m_next = 1;
    int m_top = -1;
};

} // namespace Velto::Design
