#pragma once

#include "Features/Capture/ColumnView.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velto {

class CaptureStore;

/// The edge panel's root view model: the tab while folded, the column while
/// unfolded. Holds the store and what the column's "Allow" needs.
class HandleView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HandleModel)
    QML_UNCREATABLE("made by the edge panel")
    Q_PROPERTY(bool unfolded READ unfolded NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(double level READ level NOTIFY changed)
    /// Tenths of a second into the recording: the live dot steps on it.
    Q_PROPERTY(int beat READ beat NOTIFY changed)
    /// The shortcuts' labels as this desktop writes them.
    Q_PROPERTY(QString momentKeys READ momentKeys CONSTANT)
    Q_PROPERTY(QString foldKeys READ foldKeys CONSTANT)
    /// Where the shortcuts work: empty where they work in any application,
    /// else "in Velto's window" (no system-wide watch, as on Wayland).
    Q_PROPERTY(QString keysPlace READ keysPlace NOTIFY changed)
public:
    explicit HandleView(CaptureStore *capture, QObject *parent = nullptr);

    CaptureStore *capture() const { return m_capture; }
    void setSystemAudio(ColumnView::GrantReader grant, ColumnView::Opener open);
    ColumnView::GrantReader grantReader() const { return m_grant; }
    ColumnView::Opener grantOpener() const { return m_open; }

    bool unfolded() const;
    bool paused() const;
    /// The tab's elapsed time.
    QString clockText() const;
    /// The tab's meter: the own side, 0 while paused.
    double level() const;
    int beat() const;

    static QString momentKeys();
    static QString foldKeys();
    QString keysPlace() const;

    /// A click on the tab.
    Q_INVOKABLE void toggle();

signals:
    void changed();

private:
    QPointer<CaptureStore> m_capture;
    ColumnView::GrantReader m_grant;
    ColumnView::Opener m_open;
};

} // namespace Velto
