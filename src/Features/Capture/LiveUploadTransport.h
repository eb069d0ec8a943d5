#pragma once

#include "Backend/APIClient.h"
#include "Features/Capture/UploadTransport.h"

namespace Velto {

/// The transport the app uploads with: the service's API and the stall
/// limit in seconds (the root object passes 30).
struct LiveUploadTransport : UploadTransport {
    LiveUploadTransport(APIClient api_, double stallLimit_) : api(std::move(api_)), stallLimit(stallLimit_) {}

    APIClient api;
    double stallLimit = 30;

    double stallSeconds() const override { return stallLimit; }
};

} // namespace Velto
