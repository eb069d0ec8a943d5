#pragma once

#include "Models/Dictation/DictationLanguages.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace Velto {

/// Where dictated text goes: the focused application, and the page's host
/// when it is a browser page.
struct Destination {
    QString appId;
    QString appName;
    std::optional<QString> host;

    struct Place {
        QString place; ///< "app" or "site"
        QString key;
        QString name;
    };
    Place place() const;
    /// "app:<application id>" or "site:<host>": the key of votes and of the asked set.
    QString ruleKey() const;
    bool operator==(const Destination &) const = default;
};

/// One output rule: the letters and style for one application or site.
struct OutputRule {
    enum class Style { asSaid, polished };

    QString place; ///< "app" or "site"
    QString key;
    QString name;
    std::optional<DictationLanguages::Writing> letters; ///< absent: the global setting
    std::optional<Style> style;                         ///< absent: the global setting

    QString id() const { return place + u':' + key; }
    bool operator==(const OutputRule &) const = default;

    static QList<Style> allStyles() { return {Style::asSaid, Style::polished}; }
    static QByteArray encode(const QList<OutputRule> &rules);
    /// nullopt when the data is not an array of rules.
    static std::optional<QList<OutputRule>> decode(const QByteArray &data);
};
QString rawValue(OutputRule::Style style);

struct OutputChoice {
    DictationLanguages::Writing writing = DictationLanguages::Writing::latin;
    bool polished = false;
    std::optional<QString> rule; ///< the deciding rules' ids, " > " between
    bool lettersFromRule = false;
    bool operator==(const OutputChoice &) const = default;
};

/// Pure rules of the output rules; callable from any thread.
namespace OutputRules {
/// The URL's host, lower-cased and without one leading "www.".
std::optional<QString> host(const std::optional<QUrl> &url);
/// The letters and style for a destination; the last two are the defaults.
OutputChoice choice(const Destination &destination, const QList<OutputRule> &rules, DictationLanguages::Writing writing,
                    bool polished);
/// The letters the user switched to by editing what was typed, or nullopt.
std::optional<DictationLanguages::Writing> lettersChanged(const QString &typed, const QString &kept,
                                                          const std::optional<QString> &before);
bool hasDevanagari(const QString &text);
bool containsLatinWords(const QString &text);
} // namespace OutputRules

} // namespace Velto
