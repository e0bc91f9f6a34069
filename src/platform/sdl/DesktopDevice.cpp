/*
 * Answers the game's device questions from the operating system: network state from the interface
 * list, the identifier from a machine id file, the screen saver and quitting through SDL. The
 * identifier is worked out once and kept in id_, so later calls return the same text without
 * reading a file.
 */
#include "platform/sdl/DesktopDevice.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/Log.h"
#include "platform/sdl/Sha256.h"

namespace kestrova::sdl {

namespace {
constexpr std::string_view kAppKey = "kestrova-device-id-v1";

std::string readMachineId(const std::string& path) {
    // A file that cannot be opened gives an empty string, which uniqueId() takes as the sign to
    // try its next source.
    std::ifstream in(path);
    std::string id;
    std::getline(in, id);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\r')) id.pop_back();
    return id;
}
}  // namespace

DesktopDevice::DesktopDevice(std::string machineIdPath) : machineIdPath_(std::move(machineIdPath)) {}

bool DesktopDevice::internetReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // The list also has entries without an address or of families other than IP; neither kind
        // counts as found.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
        const int family = a->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

std::string DesktopDevice::uniqueId() {
    if (!id_.empty()) return id_;
    std::string machine = readMachineId(machineIdPath_);
    if (machine.empty()) machine = readMachineId("/var/lib/dbus/machine-id");
    if (machine.empty()) {
        // Without a machine id the identifier lasts for this run only.
        Log::warning("No machine id could be read; the device id changes with every start");
        std::random_device rd;
        machine = std::to_string(rd()) + "-" + std::to_string(rd()) + "-" + std::to_string(rd());
    }
    // Keeps 32 hex digits, which is 128 bits. Another kAppKey would give every machine a new id.
    id_ = hmacSha256Hex(kAppKey, machine).substr(0, 32);
    return id_;
}

void DesktopDevice::keepScreenAwake(bool on) {
    awake_ = on;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void DesktopDevice::quit() {
    // Only queues the event; whoever polls the queue does the ending.
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // namespace kestrova::sdl
