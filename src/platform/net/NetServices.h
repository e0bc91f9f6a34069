#pragma once
#include "platform/Services.h"

namespace kestrova::net {

// Fills the services a platform left empty with the network ones: the HTTP
// client, Facebook over the Graph API (settings from the environment),
// picture downloads and the game server's Socket.IO client, the HTTP client
// and the socket on one I/O thread. A program that goes online installs it
// (platform/Network.h).
void addNetServices(Platform& platform);

}  // namespace kestrova::net
