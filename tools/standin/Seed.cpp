#include "Seed.h"

#include "StandinServer.h"

#include <QtCore/QJsonObject>

namespace Velto::Standin {

void seed(StandinServer &server)
{
    server.on("GET", QStringLiteral("/v1/users/me"),
              Reply::json(QJsonObject{
                  {QStringLiteral("id"), QStringLiteral("usr_demo")},
                  {QStringLiteral("email"), QStringLiteral("ada@example.com")},
                  {QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                  {QStringLiteral("onboarded"), true},
              }));
}

} // namespace Velto::Standin
