#pragma once
#include "platform/Services.h"

namespace kestrova::net {

// Fills the services a platform left empty with the network ones: the
// libcurl HTTP client, Facebook over the Graph API (settings from the
// environment) and picture downloads. A program that goes online installs it
// (platform/Network.h).
void addNetServices(Platform& platform);

}  // namespace kestrova::net
