// The entry point of libkestrova-net.so, the network clients as a library a
// program loads when it goes online (see platform/Network.h).
#include "platform/net/NetServices.h"

extern "C" __attribute__((visibility("default"))) void kestrova_add_net_services(kestrova::Platform& platform) {
    kestrova::net::addNetServices(platform);
}
