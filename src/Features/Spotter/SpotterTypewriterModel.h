#pragma once

#include "Core/Async/Tasks.h"
#include "Features/Spotter/SpotterDemoKit.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// A text typed out a few characters at a time: three more user-perceived
/// characters every 28 ms on the kit's clock, the first three at once.
/// Typing starts when the view is complete and starts over from the first
/// character whenever the text changes; with reduced motion the whole text
/// shows at once. Main thread.
class SpotterTypewriterModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Velto::SpotterDemoKit *kit READ kit WRITE setKit NOTIFY kitChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    /// How many characters show.
    Q_PROPERTY(int shown READ shown NOTIFY shownChanged)
    /// The characters that show.
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownChanged)
    /// The typing task runs (it ends one wait after the last characters).
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)
public:
    explicit SpotterTypewriterModel(QObject *parent = nullptr);
    ~SpotterTypewriterModel() override;

    SpotterDemoKit *kit() const { return m_kit; }
    void setKit(SpotterDemoKit *kit);
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    int shown() const { return m_shown; }
    QString shownText() const;
    bool typing() const { return m_typing; }
    /// Characters of the text, counted as users see them.
    int length() const { return int(m_bounds.size()) - 1; }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void kitChanged();
    void textChanged();
    void reduceMotionChanged();
    void shownChanged();
    void typingChanged();

private:
    void restart();
    void setShown(int shown);
    void setTyping(bool typing);

    QPointer<SpotterDemoKit> m_kit;
    QString m_text;
    /// Where each character starts, and the text's end.
    QList<int> m_bounds{0};
    bool m_reduceMotion = false;
    bool m_complete = true;
    int m_shown = 0;
    bool m_typing = false;
    TaskHandle m_task;
};

} // namespace Velto
