#pragma once

#include "Platform/Permissions/PermissionProbe.h"

#include <QtCore/QStringList>

namespace Velto::Platform::Sim {

/// A permission probe whose states the test sets (set() announces them, as
/// the system's change signals would) and which records every request, in
/// order: "microphone", "accessibility", "open:microphone",
/// "open:accessibility", "open:systemAudio".
class ScriptedPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    struct States {
        bool microphone = false;
        bool accessibility = false;
        bool postEvents = false;
        bool screenRecording = false;
        bool systemAudio = false;
        friend bool operator==(const States &, const States &) = default;
    };

    /// The microphone is undecided: a request asks instead of sending to the
    /// settings.
    bool microphoneUndecided = false;
    /// What openSettings answers.
    bool opens = true;
    /// How many times a state was read, for the cost of a refresh.
    mutable int reads = 0;
    QStringList requests;

    void set(States states)
    {
        if (states == m_states)
            return;
        m_states = states;
        emit changed();
    }
    States states() const { return m_states; }

    bool microphone() const override { return (++reads, m_states.microphone); }
    bool accessibility() const override { return (++reads, m_states.accessibility); }
    bool postEvents() const override { return (++reads, m_states.postEvents); }
    bool screenRecording() const override { return (++reads, m_states.screenRecording); }
    bool systemAudio() const override { return (++reads, m_states.systemAudio); }
    bool requestMicrophone() override
    {
        requests << QStringLiteral("microphone");
        return microphoneUndecided;
    }
    void requestAccessibility() override { requests << QStringLiteral("accessibility"); }
    QString accessibilityProblem() const override { return m_problem; }
    /// Why a request left accessibility off; announced as a change.
    void setProblem(const QString &problem)
    {
        m_problem = problem;
        emit changed();
    }
    bool openSettings(Pane pane) override
    {
        static const char *names[] = {"microphone", "accessibility", "systemAudio"};
        requests << QStringLiteral("open:") + QString::fromLatin1(names[int(pane)]);
        return opens;
    }

private:
    States m_states;
    QString m_problem;
};

} // namespace Velto::Platform::Sim
