#pragma once

#include "Features/Dictation/Foundation/DictationTypes.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <optional>

namespace Velto {

/// The dictation HUD's state. A state with a linger returns to idle on its
/// own after that time; the others stay until the next set(). The island
/// window itself is not built yet.
class DictationWidget : public QObject {
    Q_OBJECT
    /// The case's name: "idle", "listening" ...
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool idle READ isIdle NOTIFY stateChanged)
    /// The idle hint, shown when the pointer rests on the idle island.
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
public:
    explicit DictationWidget(QObject *parent = nullptr);

    const WidgetState &state() const { return m_state; }
    QString stateName() const { return m_state.caseName(); }
    bool isIdle() const { return m_state.is<WidgetState::Idle>(); }

    /// Shows `state`, replacing any pending return to idle.
    void set(const WidgetState &state);

    QString hint() const { return m_hint; }
    /// Notifies only when the text changes; an idle HUD shows it at once.
    void setHint(const QString &hint);

    /// Seconds `state` stays before idle; nullopt for states that stay.
    static std::optional<double> linger(const WidgetState &state);
    /// Factor on every linger (tests shorten them).
    double lingerScale = 1.0;

signals:
    void stateChanged();
    void hintChanged();

private:
    void apply(const WidgetState &state);

    WidgetState m_state{WidgetState::Idle{}};
    QString m_hint;
    QTimer m_linger;
};

} // namespace Velto
