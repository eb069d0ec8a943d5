#pragma once

#include <QtCore/QString>

namespace Velto::Design {

/// The few facts of the integrations catalogue the brand tile needs: a
/// provider's picture name and its display name.
namespace IntegrationMeta {

/// The picture name of `provider` among the platform pictures, or empty.
QString icon(const QString &provider);
/// The display name of `provider`; "the integration" when unknown.
QString name(const QString &provider);

} // namespace IntegrationMeta
} // namespace Velto::Design
