#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The question quitting asks while a recording runs, shown in the main
/// window as the app's own dialog card. One question at a time; a second
/// ask answers the first with its last button.
class QuitQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root object")
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    /// The answers, the one Return gives first; Escape gives the last.
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
public:
    using QObject::QObject;
    ~QuitQuestion() override;

    bool asking() const { return m_asking; }
    QString title() const { return m_title; }
    QString line() const { return m_line; }
    QStringList buttons() const { return m_buttons; }

    /// Shows the question until it is answered: 1000 for the first button,
    /// 1001 for the second, and so on.
    QCoro::Task<int> ask(QString title, QString line, QStringList buttons);
    /// The user's answer, by the button's index; out of range gives the last.
    Q_INVOKABLE void answer(int index);

signals:
    void changed();
    /// The question on show was answered (or dropped).
    void answered();

private:
    bool m_asking = false;
    QString m_title;
    QString m_line;
    QStringList m_buttons;
    int m_answer = 0;
    quint64 m_asked = 0;
};

} // namespace Velto
