#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>

namespace Velto {

/// The signed-in account as the service describes it (GET /v1/users/me and
/// the code exchange). Read-only for views.
struct User {
    Q_GADGET
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString email READ emailText CONSTANT)
    Q_PROPERTY(QString name READ nameText CONSTANT)
    Q_PROPERTY(QString initials READ initials CONSTANT)
    Q_PROPERTY(QString firstName READ firstName CONSTANT)

public:
    QString id;
    QString email;
    std::optional<QString> name;
    std::optional<bool> onboarded;
    std::optional<QString> onboardingRole;
    std::optional<QString> onboardingSource;

    /// Strict: "id" and "email" are required strings; a present optional key
    /// of the wrong type fails the whole record too.
    static User fromJson(const QJsonObject &object);

    /// Up to two upper-cased first letters of the name (or of the e-mail
    /// when there is no name at all), for avatars.
    QString initials() const;
    /// The first word of the name, else the e-mail's local part, else "there".
    QString firstName() const;

    QString idText() const { return id; }
    QString emailText() const { return email; }
    QString nameText() const { return name.value_or(QString()); }

    bool operator==(const User &) const = default;
};

} // namespace Velto

Q_DECLARE_METATYPE(Velto::User)
