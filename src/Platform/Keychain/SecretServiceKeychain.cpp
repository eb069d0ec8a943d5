#include "Platform/Keychain/SecretServiceKeychain.h"

#include "Platform/Http/Wakeup.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QStringDecoder>
#include <QtCore/QThreadPool>

#include <utility>

#undef signals // glib uses the word
#include <libsecret/secret.h>

Q_LOGGING_CATEGORY(lcKeychain, "velto.keychain")

namespace Velto::Platform {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {kKeychainService,
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SecretSchemaAttributeType(0)}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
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

// The keyring's default collection, when it exists and is open now. A
// keyring started on demand (D-Bus activation) often has none, or a locked
// one; storing there would have the keyring prompt for a password to make
// or unlock it, and the sign-in would wait on a dialog nobody asked for.
bool defaultCollectionOpen(SecretService *s)
{
    GError *error = nullptr;
    SecretCollection *collection =
        secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    const bool open = collection && !secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    return open;
}

bool saveNow(const QByteArray &token)
{
    SecretService *s = service();
    if (!s)
        return false;
    if (!defaultCollectionOpen(s)) {
        static bool told = false;
        if (!std::exchange(told, true))
            qCWarning(lcKeychain) << "the keyring has no open default collection: the sign-in is not kept";
        g_object_unref(s);
        return false;
    }
    clearNow(s);
    GHashTable *attrs = attributes();
    SecretValue *value = secret_value_new(token.constData(), token.size(), "text/plain");
    GError *error = nullptr;
    const gboolean stored = secret_service_store_sync(s, schema(), attrs, SECRET_COLLECTION_DEFAULT, "Velto session",
                                                      value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    logOnce(error);
    if (error)
        g_error_free(error);
    g_object_unref(s);
    return stored && !error;
}

void deleteNow()
{
    SecretService *s = service();
    if (!s)
        return;
    clearNow(s);
    g_object_unref(s);
}

// One call on the worker; the answer comes back to the calling thread's loop
// through `context`, which wakes the waiting coroutine.
template <typename T>
struct Job {
    std::optional<T> result;
    bool done = false;
    Wakeup waiter;
};

// Not a coroutine itself: GCC 12 destroys a lambda passed by value into a
// coroutine twice.
template <typename T, typename Work>
std::shared_ptr<Job<T>> startJob(QThreadPool *pool, QObject *context, Work work)
{
    auto job = std::make_shared<Job<T>>();
    QPointer<QObject> guard(context);
    pool->start([job, guard, work]() mutable {
        T value = work();
        QMetaObject::invokeMethod(
            guard.data(),
            [job, value = std::move(value)]() mutable {
                job->result = std::move(value);
                job->done = true;
                job->waiter.wake();
            },
            Qt::QueuedConnection);
    });
    return job;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain()
    : m_worker(std::make_unique<QThreadPool>()), m_context(std::make_unique<QObject>())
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
    const auto job = startJob<std::optional<QString>>(m_worker.get(), m_context.get(), [] { return readNow(); });
    while (!job->done)
        co_await job->waiter.wait();
    co_return std::move(*job->result);
}

QCoro::Task<bool> SecretServiceKeychain::saveToken(QString token)
{
    const QByteArray bytes = token.toUtf8();
    const auto job = startJob<bool>(m_worker.get(), m_context.get(), [bytes] { return saveNow(bytes); });
    while (!job->done)
        co_await job->waiter.wait();
    co_return *job->result;
}

QCoro::Task<> SecretServiceKeychain::deleteToken()
{
    const auto job = startJob<bool>(m_worker.get(), m_context.get(), [] {
        deleteNow();
        return true;
    });
    while (!job->done)
        co_await job->waiter.wait();
}

} // namespace Velto::Platform
