#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace Velto {

/// The published update feed: {"latest": release}.
struct UpdateFeed {
    /// One published release. Its identity is its build.
    struct Release {
        QString version;
        qint64 build = 0;
        QString date;
        QUrl url;
        qint64 bytes = 0;
        QString sha256;
        std::optional<QString> minMacOS; ///< the feed's own key; no Linux build reads it
        QStringList notes;
        std::optional<bool> resets;
        std::optional<bool> critical;
        std::optional<QString> signature;

        qint64 id() const { return build; }
        bool isCritical() const { return critical.value_or(false); }
        bool operator==(const Release &) const = default;
        /// Strict: a missing required key or a `url` that is not an absolute
        /// URL fails the whole release.
        static Release fromJson(const QJsonObject &object);
    };

    Release latest;
    static UpdateFeed fromJson(const QJsonObject &object);
};

} // namespace Velto
