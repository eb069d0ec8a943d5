#pragma once

namespace Velto::Standin {

class StandinServer;

/// Scripts a small, believable account for running the app by hand.
void seed(StandinServer &server);

} // namespace Velto::Standin
