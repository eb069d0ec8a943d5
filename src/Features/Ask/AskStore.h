#pragma once

#include "Backend/APIClient.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace Velto {

/// The Ask chats. Conversations, answer streams and attachments are not
/// built yet; the store carries the focus requests the root object and the
/// pages exchange.
class AskStore : public QObject {
    Q_OBJECT
    /// Each new value asks the open note's Ask box to take the focus; null
    /// until the first request.
    Q_PROPERTY(QUuid focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
    /// Each new value asks the Ask page's composer to take the focus.
    Q_PROPERTY(QUuid composerFocusRequest READ composerFocusRequest WRITE setComposerFocusRequest NOTIFY
                   composerFocusRequestChanged)
    /// True while an opened note's Ask question box has the keyboard focus
    /// (set by that box); the notes page leaves it the keys it types with.
    Q_PROPERTY(bool noteBoxFocused READ noteBoxFocused WRITE setNoteBoxFocused NOTIFY noteBoxFocusedChanged)
public:
    explicit AskStore(APIClient api, QObject *parent = nullptr);

    bool noteBoxFocused() const { return m_noteBoxFocused; }
    void setNoteBoxFocused(bool focused)
    {
        if (m_noteBoxFocused == focused)
            return;
        m_noteBoxFocused = focused;
        emit noteBoxFocusedChanged();
    }

    /// The root object, a weak link set once.
    QObject *model() const { return m_model; }
    void setModel(QObject *model) { m_model = model; }

    QUuid focusRequest() const { return m_focusRequest; }
    void setFocusRequest(const QUuid &request);
    QUuid composerFocusRequest() const { return m_composerFocusRequest; }
    void setComposerFocusRequest(const QUuid &request);

    /// A fresh chat on the Ask page; focuses the composer.
    Q_INVOKABLE void newChat();

signals:
    void focusRequestChanged();
    void composerFocusRequestChanged();
    void noteBoxFocusedChanged();

private:
    APIClient m_api;
    QPointer<QObject> m_model;
    QUuid m_focusRequest;
    QUuid m_composerFocusRequest;
    bool m_noteBoxFocused = false;
};

} // namespace Velto
