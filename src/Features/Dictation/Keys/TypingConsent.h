#pragma once

#include "Features/Dictation/Foundation/DictationTypes.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace Velto {

class Navigation;

namespace Platform {
class Clock;
namespace Keys {
class RemoteKeyboard;
}
} // namespace Platform

/// When the desktop is asked to lend its keyboard (Wayland), whose dialog
/// takes the keyboard while it shows: only once someone is signed in,
/// never while a dictation is under way, and, where the desktop would ask
/// the user, only while Velto's window has the keyboard and after Velto's
/// own line there said what is coming and why. Where the desktop kept the
/// user's answer it is asked at once, unseen. After a refusal the user can
/// ask again; a keyboard the desktop closed is asked for again by the same
/// rules. Main thread.
class TypingConsent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the typing consent.")
    /// Velto's line in its window while the desktop is about to ask or
    /// asks; empty otherwise.
    Q_PROPERTY(QString line READ line NOTIFY changed)
    /// Whether "Ask again" is offered: the desktop was asked and said no.
    Q_PROPERTY(bool canAskAgain READ canAskAgain NOTIFY changed)
    Q_PROPERTY(QString askAgainText READ askAgainText CONSTANT)
public:
    struct Deps {
        Platform::Keys::RemoteKeyboard *keyboard = nullptr; ///< required
        Platform::Clock *clock = nullptr;                   ///< required: the line's time before the dialog
        /// Someone is signed in.
        std::function<bool()> signedIn;
        /// A dictation is under way (from its key-down to its words typed).
        std::function<bool()> dictating;
        /// The window's navigation, which brings Velto's window forward (an
        /// "Ask again" from the island).
        Navigation *navigation = nullptr;
    };

    /// How long Velto's line shows before the desktop's dialog.
    static constexpr std::chrono::milliseconds lineFirst{1500};

    explicit TypingConsent(Deps deps, QObject *parent = nullptr);
    ~TypingConsent() override;

    QString line() const;
    bool canAskAgain() const;
    static QString askAgainText() { return QStringLiteral("Ask again"); }
    /// What keeps words from other applications now.
    TypingBlock block() const;

    /// Velto's window got or lost the keyboard; `parentWindow` is the
    /// portal's identifier of the window that has it, which the desktop's
    /// dialog goes over (empty: none known).
    void setWindowActive(bool active, const QString &parentWindow = {});
    /// The user's "Ask again": the desktop is asked once more, by the same
    /// rules (Velto's window comes forward for it).
    Q_INVOKABLE void askAgain();
    /// Something the rules read changed (the session, the dictation's phase).
    void update();

signals:
    void changed();

private:
    QCoro::Task<> announce(int generation);

    Deps m_deps;
    bool m_windowActive = false;
    QString m_parentWindow;
    /// The user asked again after a refusal.
    bool m_again = false;
    /// Velto's line is shown and the dialog is to follow.
    bool m_announcing = false;
    /// Set while the desktop asks after Velto's line.
    bool m_announced = false;
    int m_generation = 0;
};

} // namespace Velto
