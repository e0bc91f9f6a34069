/*
 * Drives an engine on a virtual clock, with recording services in place of real sound, sharing and
 * the like. advance repeats step, each time one frame up to the next due moment, until the asked
 * time has passed, while settle and tap run a frame with no time passing. The engine's platform
 * and this object share the recorders, so a test reads what the game asked for.
 */
#include "platform/headless/HeadlessEngine.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {
template <class T>
std::shared_ptr<T> make() {
    return std::make_shared<T>();
}
// A behaviour asking for every frame gets 60 of them a second.
constexpr double kFrame = 1.0 / 60.0;
// Longer than any exchange's time-out: past it the clock moves on regardless.
constexpr double kLongestNetworkWait = 60.0;
}  // namespace

std::size_t RecordedAudio::count(const std::string& sound) const {
    return static_cast<std::size_t>(std::count(played.begin(), played.end(), sound));
}

namespace {
// Only the network services are taken from the second platform; whatever else it carries is
// dropped.
Platform withNetwork(Platform base, Platform network) {
    base.http = std::move(network.http);
    base.facebook = std::move(network.facebook);
    base.pictureDecoder = std::move(network.pictureDecoder);
    base.pictures = std::move(network.pictures);
    base.sockets = std::move(network.sockets);
    return base;
}
}  // namespace

// The recorders are declared before engine_, so they exist by the time their pointers are copied
// into its platform.
HeadlessEngine::HeadlessEngine(std::uint64_t seed, std::shared_ptr<Preferences> prefs, Platform network)
    : audio_(make<RecordedAudio>()),
      vibration_(make<RecordedVibration>()),
      share_(make<RecordedShare>()),
      notifications_(make<RecordedNotifications>()),
      device_(make<SettableDevice>()),
      locale_(make<SettableLocale>()),
      screenshots_(make<RecordedScreenshots>()),
      engine_(withNetwork(Platform{audio_, vibration_, share_, notifications_, device_, locale_, std::move(prefs),
                                   nullptr, nullptr, nullptr, nullptr, screenshots_},
                          std::move(network)),
              seed) {}

bool HeadlessEngine::networkAnswered() { return engine_.waitForPosted(kLongestNetworkWait); }

void HeadlessEngine::advance(double seconds) {
    const double end = engine_.time() + seconds;
    int idle = 0;
    // The tolerance keeps rounding in the summed frame times from costing one more tiny frame.
    while (engine_.time() < end - 1e-12) {
        const double before = engine_.time();
        step(end - before);
        // A behaviour that needs a frame at once, frame after frame, gets 60 a second.
        idle = engine_.time() == before ? idle + 1 : 0;
        if (idle > 1000) {
            engine_.frame(std::min(kFrame, end - before));
            idle = 0;
        }
        // At a time scale of zero step passes no time, so the loop leaves early instead of waiting
        // for an end that cannot come.
        if (engine_.timeScale <= 0) break;
    }
}

void HeadlessEngine::stepIdle() { engine_.frame(kFrame); }

void HeadlessEngine::settle() { engine_.frame(0); }

bool HeadlessEngine::tap(const std::string& name) {
    Node* n = engine_.find(name);
    return n && tap(*n);
}

bool HeadlessEngine::tap(Node& node) {
    auto* b = node.get<Button>();
    if (!b || !b->interactable || !node.activeInHierarchy()) return false;
    engine_.tap(node);
    // The tap takes effect in this frame, before the caller looks at the result.
    engine_.frame(0);
    return true;
}

}  // namespace kestrova
