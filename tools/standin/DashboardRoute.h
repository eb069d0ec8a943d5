#pragma once

namespace Velto::Standin {

class StandinServer;

/// Serves GET /dashboard on the web host (the same server): the web app's
/// start page, which the palette's "Open <web host>" opens in the browser.
/// A browser brings no token, so the page names the app and nothing more.
void installDashboard(StandinServer &server);

} // namespace Velto::Standin
