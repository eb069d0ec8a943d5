#include "Seed.h"

#include "Auth.h"
#include "StandinServer.h"

#include <QtCore/QJsonObject>

namespace Velto::Standin {

void seed(StandinServer &server)
{
    installAuth(server);
    installEventDemo(server);
}

} // namespace Velto::Standin
