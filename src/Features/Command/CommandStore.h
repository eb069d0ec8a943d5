#pragma once

#include "Backend/APIClient.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace Velto {

/// The command palette: whether it is open and what is typed in it. Search
/// and its results are not built yet, so nothing is ever found.
class CommandStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString searchError READ searchError NOTIFY searchErrorChanged)
public:
    explicit CommandStore(APIClient api, QObject *parent = nullptr);

    /// The root object, a weak link set once.
    QObject *model() const { return m_model; }
    void setModel(QObject *model) { m_model = model; }

    bool isOpen() const { return m_isOpen; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int selection() const { return m_selection; }
    void setSelection(int selection);
    bool searching() const { return m_searching; }
    QString searchError() const { return m_searchError; }

    /// Opens with an empty query, no error and the first row selected; does
    /// nothing when already open.
    Q_INVOKABLE void open();
    /// Closes and stops searching; does nothing when already closed.
    Q_INVOKABLE void close();
    /// Closes and forgets the query, the selection and the error (sign-out,
    /// change of user).
    void reset();

signals:
    void isOpenChanged();
    void queryChanged();
    void selectionChanged();
    void searchingChanged();
    void searchErrorChanged();

private:
    void setOpen(bool open);
    void setSearching(bool searching);
    void setSearchError(const QString &error);

    APIClient m_api;
    QPointer<QObject> m_model;
    bool m_isOpen = false;
    QString m_query;
    int m_selection = 0;
    bool m_searching = false;
    QString m_searchError;
};

} // namespace Velto
