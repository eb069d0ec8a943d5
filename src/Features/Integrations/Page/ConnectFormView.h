#pragma once

#include "Features/Integrations/IntegrationsStore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

namespace Velto {

/// The connect form of a provider that takes an API key, or of "custom",
/// which takes an MCP server's address: the field's texts, the check of the
/// typed value and the connect it starts. The typed value is a secret: it
/// is never logged and is dropped when the form goes.
class ConnectFormView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Velto::IntegrationsStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY changed)
    /// The check's message under the field; empty for none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    /// Whether the field hides what is typed (an API key does).
    Q_PROPERTY(bool secret READ secret NOTIFY changed)
    Q_PROPERTY(QString helpLabel READ helpLabel NOTIFY changed)
    Q_PROPERTY(bool connectEnabled READ connectEnabled NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    explicit ConnectFormView(QObject *parent = nullptr);
    ~ConnectFormView() override;

    IntegrationsStore *store() const { return m_store; }
    void setStore(IntegrationsStore *store);
    QString provider() const { return m_provider; }
    void setProvider(const QString &provider);
    QString value() const { return m_value; }
    /// Every edit clears the message.
    void setValue(const QString &value);
    QString error() const { return m_error; }
    QString title() const;
    QString description() const;
    QString label() const;
    QString placeholder() const;
    bool secret() const { return !isServer(); }
    QString helpLabel() const;
    bool connectEnabled() const;
    bool loading() const;

    /// Connect or Return: checks the trimmed value and connects with it;
    /// `connected` follows a success.
    Q_INVOKABLE void submit();
    /// The help link, in the browser.
    Q_INVOKABLE void openHelp();
    /// The form is left: the typed value is forgotten.
    Q_INVOKABLE void leave();

    /// Spaces and tabs off both ends (line breaks stay).
    static QString trimmed(const QString &text);

signals:
    void changed();
    /// The store connected the provider with the typed value.
    void connected();

private:
    bool isServer() const { return m_provider == u"custom"; }
    void setError(const QString &error);

    QPointer<IntegrationsStore> m_store;
    QString m_provider;
    QString m_value;
    QString m_error;
};

} // namespace Velto
