#pragma once
#include <string>

#include "platform/Services.h"

namespace kestrova::sdl {

// The desktop as a device: reachability from the network interfaces, an
// identifier derived from the machine id, the screen saver, quitting.
class DesktopDevice : public Device {
public:
    // `machineIdPath` is read first, then the D-Bus copy of the id.
    explicit DesktopDevice(std::string machineIdPath = "/etc/machine-id");

    // True when an interface other than loopback is up with an address.
    bool internetReachable() override;
    // An app-specific hash of the machine id (HMAC-SHA-256 keyed with the
    // app's name): stable on this machine, never the raw id, and not linkable
    // to the ids other programs derive from it.
    std::string uniqueId() override;
    void keepScreenAwake(bool on) override;
    void quit() override;

    bool screenAwake() const { return awake_; }

private:
    std::string machineIdPath_;
    std::string id_;
    bool awake_ = false;
};

}  // namespace kestrova::sdl
