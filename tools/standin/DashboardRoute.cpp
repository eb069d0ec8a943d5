/*
 * Registers one fixed HTML page for GET /dashboard. It passes a finished reply, not a handler, so
 * nothing here looks at the request.
 */
#include "DashboardRoute.h"

#include "StandinServer.h"

namespace Velto::Standin {

void installDashboard(StandinServer &server)
{
    server.on("GET", QStringLiteral("/dashboard"),
              Reply::raw(200,
                         QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Velto</title>"
                                           "</head><body><h1>Velto</h1><p>Your notes, on the web</p></body></html>"),
                         "text/html; charset=utf-8"));
}

} // namespace Velto::Standin
