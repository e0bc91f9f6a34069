/*
 * Loads the TLS library at run time and has its entry point make the kit, which the caller then
 * owns; a library or entry that is missing gives null and a reason in `why`.
 */
#include "platform/net/TlsKit.h"

#include <dlfcn.h>

namespace kestrova::net {

std::unique_ptr<TlsKit> loadTlsKit(boost::asio::io_context& io, std::string& why) {
    void* library = ::dlopen("libkestrova-tls.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        why = std::string("the TLS library could not be loaded: ") + ::dlerror();
        return nullptr;
    }
    auto make = reinterpret_cast<TlsKitMaker>(::dlsym(library, kTlsKitEntry));
    if (!make) {
        why = std::string("the TLS library has no ") + kTlsKitEntry;
        return nullptr;
    }
    return std::unique_ptr<TlsKit>(make(io));
}

}  // namespace kestrova::net
