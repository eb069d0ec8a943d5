#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace Velto {

/// One note the service's search found. The identifying fields are strict;
/// the extras the service spells in camelCase or snake_case are tried in
/// that order and never fail the answer.
struct SearchHit {
    QString id;                                ///< required string
    std::optional<QString> title;              ///< optional; another type fails the answer
    std::optional<QString> snippet;            ///< as title
    std::optional<QStringList> summaryBullets; ///< "summaryBullets", then "summary_bullets"
    QStringList matchedVia;                    ///< "matchedVia", then "matched_via"; empty by default
    std::optional<double> score;               ///< any JSON number
    std::optional<qint64> createdAt;           ///< "createdAt", then "created_at"; a JSON integer, ms since 1970

    static SearchHit fromJson(const QJsonObject &object);
    bool operator==(const SearchHit &) const = default;
};

/// The answer of GET /v1/search: {"items": [hit]}; one bad hit fails it all.
struct SearchResults {
    QList<SearchHit> items;

    static SearchResults fromJson(const QJsonObject &object);
    bool operator==(const SearchResults &) const = default;
};

} // namespace Velto
