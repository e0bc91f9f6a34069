#pragma once
#include <optional>
#include <string>

#include "platform/Services.h"

namespace kestrova {

// The network clients (HTTP, Facebook, picture downloads, the game server's
// socket) live in a library of their own, so that a program that never goes
// online (the bench, the replay, a headless offline match) neither links nor
// loads it, nor the kits under it. A program that goes online says how it
// gets them, once, before it makes an engine.
using NetworkInstaller = void (*)(Platform&);
void useNetwork(NetworkInstaller installer);

// For a program that also plays offline without a window: loads the network
// library (libkestrova-net.so, beside the program or in ../lib/kestrova) only
// when it is to go online, and uses it. The reason when it cannot be loaded.
std::optional<std::string> loadNetworkLibrary();

// The engine's constructor: fills the services a platform left empty with the
// network ones of the installer given. Without one, HTTP exchanges and
// picture downloads fail at once, Facebook is never initialized and there is
// no socket factory: the program plays offline only. A missing screenshot
// service becomes one that writes nothing and says so.
void addPlatformServices(Platform& platform);

}  // namespace kestrova
