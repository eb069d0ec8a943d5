#pragma once

#include "Features/Capture/CaptureStore.h"
#include "Features/Shell/RecordButtonForm.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The capture store as the record button knows it (the app makes it).
struct CaptureStoreForeign {
    Q_GADGET
    QML_FOREIGN(Velto::CaptureStore)
    QML_NAMED_ELEMENT(CaptureStore)
    QML_UNCREATABLE("The app makes the capture store.")
};

/// The record button's values, following a capture store's state and
/// elapsed time. Without a store it shows the idle form. A start the store
/// refused leaves its sentence as `notice` until the view clears it.
class RecordButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *capture READ capture WRITE setCapture NOTIFY captureChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY formChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY formChanged)
    Q_PROPERTY(bool stopping READ stopping NOTIFY formChanged)
    Q_PROPERTY(QString clock READ clock NOTIFY formChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY formChanged)
    Q_PROPERTY(QString text READ text NOTIFY formChanged)
    /// 0 none, 1 live dot, 2 dim dot.
    Q_PROPERTY(int marker READ marker NOTIFY formChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY formChanged)
    /// The sentence of the last refused start, for the page's notice; empty when none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    explicit RecordButtonModel(QObject *parent = nullptr);

    QObject *capture() const { return m_capture; }
    void setCapture(QObject *capture);

    const RecordButtonForm &form() const { return m_form; }
    bool recording() const { return m_form.recording; }
    bool paused() const { return m_form.paused; }
    bool stopping() const { return m_form.stopping; }
    QString clock() const { return m_form.clock; }
    QString symbol() const { return m_form.symbol; }
    QString text() const { return m_form.text; }
    int marker() const { return int(m_form.marker); }
    QString tooltip() const { return m_form.tooltip; }
    QString notice() const { return m_notice; }
    /// The notice was seen (its time is up, or the user dismissed it).
    Q_INVOKABLE void clearNotice();

    /// Shows the form of `state` at `elapsedSeconds` until the store next
    /// changes (pictures of the button in states a build cannot reach).
    Q_INVOKABLE void show(int state, int elapsedSeconds);

signals:
    void captureChanged();
    void formChanged();
    void noticeChanged();

private:
    void refresh();
    void apply(const RecordButtonForm &form);
    void takeError();
    void setNotice(const QString &notice);

    QPointer<CaptureStore> m_capture;
    RecordButtonForm m_form = RecordButtonForm::of(CaptureStore::State::idle, 0);
    QString m_notice;
};

} // namespace Velto
