#include "Platform/Keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPromise>
#include <QtCore/QStringDecoder>
#include <QtCore/QThreadPool>

#undef signals // glib uses the word
#include <libsecret/secret.h>

Q_LOGGING_CATEGORY(lcKeychain, "velto.keychain")

namespace Velto::Platform {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {
        kKeychainService,
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

GHashTable *attributes()
{
    GHashTable *table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char *>("service"), const_cast<char *>(kKeychainService));
    g_hash_table_insert(table, const_cast<char *>("account"), const_cast<char *>(kKeychainAccount));
    return table;
}

void logOnce(GError *error)
{
    // Without a secret service nobody stays signed in; say so once, never
    // with anything of the token.
    static bool told = false;
    if (!told && error) {
        told = true;
        qCWarning(lcKeychain) << "secret service unavailable:" << error->message;
    }
}

SecretService *service()
{
    GError *error = nullptr;
    SecretService *s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!s)
        logOnce(error);
    if (error)
        g_error_free(error);
    return s;
}

std::optional<QString> readNow()
{
    SecretService *s = service();
    if (!s)
        return std::nullopt;
    GHashTable *attrs = attributes();
    GError *error = nullptr;
    // No SECRET_SEARCH_UNLOCK: a locked keyring is never prompted for.
    GList *items = secret_service_search_sync(s, schema(), attrs, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error)
        g_error_free(error);
    std::optional<QString> out;
    for (GList *l = items; l && !out; l = l->next) {
        SecretItem *item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item))
            continue;
        SecretValue *value = secret_item_get_secret(item);
        if (!value)
            continue;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(QByteArrayView(bytes, qsizetype(length)));
        if (!decoder.hasError())
            out = text;
        secret_value_unref(value);
        break;
    }
    g_list_free_full(items, g_object_unref);
    g_object_unref(s);
    return out;
}

void clearNow(SecretService *s)
{
    GHashTable *attrs = attributes();
    GError *error = nullptr;
    secret_service_clear_sync(s, schema(), attrs, nullptr, &error);
    g_hash_table_unref(attrs);
    if (error)
        g_error_free(error);
}

void saveNow(const QByteArray &token)
{
    SecretService *s = service();
    if (!s)
        return;
    clearNow(s);
    GHashTable *attrs = attributes();
    SecretValue *value = secret_value_new(token.constData(), token.size(), "text/plain");
    GError *error = nullptr;
    secret_service_store_sync(s, schema(), attrs, SECRET_COLLECTION_DEFAULT, "Velto session", value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    if (error)
        g_error_free(error);
    g_object_unref(s);
}

void deleteNow()
{
    SecretService *s = service();
    if (!s)
        return;
    clearNow(s);
    g_object_unref(s);
}

template <typename T, typename Work>
QFuture<T> runOn(QThreadPool *pool, Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool->start([promise, work]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
    return future;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain() : m_worker(std::make_unique<QThreadPool>())
{
    // One thread: every call waits for the one before it.
    m_worker->setMaxThreadCount(1);
    m_worker->setExpiryTimeout(-1);
}

SecretServiceKeychain::~SecretServiceKeychain()
{
    m_worker->waitForDone();
}

QCoro::Task<std::optional<QString>> SecretServiceKeychain::readToken()
{
    co_return co_await runOn<std::optional<QString>>(m_worker.get(), [] { return readNow(); });
}

QCoro::Task<> SecretServiceKeychain::saveToken(QString token)
{
    const QByteArray bytes = token.toUtf8();
    co_await runOn<void>(m_worker.get(), [bytes] { saveNow(bytes); });
}

QCoro::Task<> SecretServiceKeychain::deleteToken()
{
    co_await runOn<void>(m_worker.get(), [] { deleteNow(); });
}

} // namespace Velto::Platform
