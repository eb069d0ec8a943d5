#pragma once

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace Velto {

/// What the application itself says about a provider, apart from what the
/// catalogue sends. Keys compare exactly (case matters); a key missing from a
/// table gets the table's last row.
namespace IntegrationMeta {

/// One Google feature that can be switched on a Google connection.
struct GoogleFeature {
    QString feature;
    QString label;
    /// The icon's symbol name.
    QString symbol;
    QString hint;
    QStringList points;
    bool operator==(const GoogleFeature &) const = default;
};

/// Gmail, then Drive.
const QList<GoogleFeature> &googleFeatures();
/// Providers the browse list never offers.
const QSet<QString> &hiddenFromBrowse();

/// The display name; "the integration" when unknown.
QString name(const QString &provider);
/// The logo's picture name, or empty (also for "custom").
QString icon(const QString &key);
/// What a tile without a picture takes its letter from, for a provider or
/// a Google feature ("gmail", "drive"): the display name, the feature's
/// label, else the key itself with a capital.
QString tileName(const QString &key);
/// The lines under "What you can do".
QStringList capabilities(const QString &provider);

struct HelpLink {
    QString label;
    QUrl address;
};
/// The help link shown with the connect form, if the provider has one.
std::optional<HelpLink> help(const QString &provider);
/// The sentence for a connection that failed with `code`.
QString problem(const std::optional<QString> &code);
/// The symbol of a catalogue category.
QString categorySymbol(const QString &category);

} // namespace IntegrationMeta

namespace IntegrationCopy {
/// The catalogue's feature lines as selling points: lines about briefings
/// dropped, the former product word and em dashes replaced.
QStringList points(const std::optional<QStringList> &features);
/// A catalogue text cleaned for showing: the former product word becomes
/// "Velto" and em dashes become ", ".
QString cleaned(QString text);
} // namespace IntegrationCopy

} // namespace Velto
