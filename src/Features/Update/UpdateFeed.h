#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace Velto {

namespace Platform {
struct OsVersion;
}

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
        /// The feed's own key, a macOS version: carried, compared, and read
        /// by runs(); it never holds a Linux build back.
        std::optional<QString> minMacOS;
        QStringList notes;
        std::optional<bool> resets;
        std::optional<bool> critical;
        std::optional<QString> signature;

        qint64 id() const { return build; }
        bool isCritical() const { return critical.value_or(false); }
        bool operator==(const Release &) const = default;
        /// Strict, key by key in field order: a required key missing or null,
        /// any key of the wrong type, or a `url` that is not an absolute URL
        /// fails the whole release at the first such key.
        static Release fromJson(const QJsonObject &object);

        /// "4 Mar" for "2025-03-04", the day the feed names whatever the
        /// time zone; any other text unchanged.
        QString dateLabel(const QLocale &locale = QLocale()) const;
        /// Whether a system of this version meets `minMacOS` (major, then
        /// minor; whole-number pieces only, anything else counts 0).
        bool runs(const Platform::OsVersion &system) const;
    };

    Release latest;
    static UpdateFeed fromJson(const QJsonObject &object);
};

/// A version text with its build, ordered by the numbers of the text and
/// then by the build.
struct AppVersion {
    QString text;
    qint64 build = 0;
    /// The leading number of each "."-separated piece of `text`; a piece
    /// without one (or with digits other than 0-9, or past 64 bits) is 0.
    QList<qint64> parts;

    AppVersion() = default;
    AppVersion(QString text, qint64 build);

    /// "2.4.0 (812)".
    QString label() const;
    /// Older: the first differing number (missing ones count 0), then the
    /// build. Equal numbers and builds are the same version whatever the text.
    friend bool operator<(const AppVersion &a, const AppVersion &b);

    /// Where the running copy's `app.json` is read from: its bytes, or
    /// nothing when there is no readable file.
    using Source = std::function<std::optional<QByteArray>()>;
    /// The install's `app.json` beside the executable (or one folder up, as
    /// in an installed tree's bin/).
    static Source installedSource();
    /// The running copy's version, read afresh on every call: `version` when
    /// a string, else "0"; `build` when a whole decimal integer (a number,
    /// or a string of an optional sign and digits), else 0.
    static AppVersion current(const Source &source = installedSource());
};

} // namespace Velto
