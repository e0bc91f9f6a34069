#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace kestrova {

// Services that remember what the game asked of them, for tests and tools.
struct RecordedAudio : Audio {
    std::vector<std::string> played, stopped;
    float volume = 1;
    bool keep = true;  // off in long runs, where only counts matter
    std::size_t playCount = 0;
    void play(const std::string& sound) override {
        ++playCount;
        if (keep) played.push_back(sound);
    }
    void stop(const std::string& sound) override {
        if (keep) stopped.push_back(sound);
    }
    void setVolume(float v) override { volume = v; }
    std::size_t count(const std::string& sound) const;
};

struct RecordedVibration : Vibration {
    int count = 0;
    void vibrate() override { ++count; }
};

struct RecordedShare : ShareSheet {
    std::vector<std::pair<std::string, std::string>> shared;
    void share(const std::string& title, const std::string& text) override { shared.emplace_back(title, text); }
};

struct RecordedNotifications : Notifications {
    struct Scheduled {
        int id;
        std::string title, message;
        double secondsFromNow;
    };
    std::vector<Scheduled> scheduled;
    std::vector<int> cancelled;
    void schedule(int id, const std::string& title, const std::string& message, double secondsFromNow) override {
        scheduled.push_back({id, title, message, secondsFromNow});
    }
    void cancel(int id) override { cancelled.push_back(id); }
};

struct SettableDevice : Device {
    bool reachable = true;
    std::string id = "headless-device";
    bool screenAwake = false;
    bool quitRequested = false;
    bool internetReachable() override { return reachable; }
    std::string uniqueId() override { return id; }
    void keepScreenAwake(bool on) override { screenAwake = on; }
    void quit() override { quitRequested = true; }
};

struct SettableLocale : NumberLocale {
    char mark = '.';
    char decimalMark() const override { return mark; }
};

// Remembers where screenshots were asked for; headless draws nothing to write.
struct RecordedScreenshots : Screenshots {
    std::vector<std::string> paths;
    bool fails = false;  // a test's stand-in for a folder that takes no file
    bool capture(const std::string& path) override {
        paths.push_back(path);
        return !fails;
    }
};

// The engine on a virtual clock: nothing is drawn, time jumps straight to the
// next moment anything is due, taps are made by node name.
class HeadlessEngine {
public:
    // `network` may carry HTTP, Facebook, picture and Socket.IO services of a
    // test's own; the network library's clients stand in for the ones it
    // leaves empty when the program installed it (platform/Network.h).
    explicit HeadlessEngine(std::uint64_t seed = 1, std::shared_ptr<Preferences> prefs = nullptr, Platform network = {});

    Engine& engine() { return engine_; }
    RecordedAudio& audio() { return *audio_; }
    RecordedVibration& vibration() { return *vibration_; }
    RecordedShare& share() { return *share_; }
    RecordedNotifications& notifications() { return *notifications_; }
    SettableDevice& device() { return *device_; }
    SettableLocale& locale() { return *locale_; }
    RecordedScreenshots& screenshots() { return *screenshots_; }

    // Runs frames until `seconds` of game time have passed.
    void advance(double seconds);
    // Runs until `done` holds, checked after every frame; false when `maxSeconds` passed first.
    // A template: the check is called each frame, so it is called directly.
    template <class Done>
    bool runUntil(Done&& done, double maxSeconds) {
        const double end = engine_.time() + maxSeconds;
        int idle = 0;
        while (!done()) {
            const double before = engine_.time();
            if (before >= end) return false;
            step(end - before);
            idle = engine_.time() == before ? idle + 1 : 0;
            if (idle > 1000) {
                stepIdle();
                idle = 0;
            }
            if (engine_.timeScale <= 0) return done();
        }
        return true;
    }
    // Runs one frame with no time passing (delivers taps, starts, scene loads).
    void settle();
    // Taps the live node of that name if it carries an interactable button.
    bool tap(const std::string& name);
    bool tap(Node& node);

private:
    // One frame up to the next moment anything is due, at most `limit` ahead
    // (inline: it runs for every frame of a headless run).
    void step(double limit) {
        // Work waiting now gets a frame with no time passing.
        double wake = engine_.nextWake();
        // A result due from another thread (an HTTP answer) comes before the
        // virtual clock moves on: the game time stands while the network works.
        if (wake > 0 && engine_.backgroundWork() > 0 && networkAnswered()) wake = 0;
        const double dt = wake == 0 ? 0.0 : std::min(wake, limit);
        const float scale = engine_.timeScale;
        engine_.frame(scale > 0 ? dt / scale : 0.0);
    }
    // Waits in real time for work posted from another thread; true when some came.
    bool networkAnswered();
    // A frame of its own for a behaviour that asks for one at once, frame after frame.
    void stepIdle();

    std::shared_ptr<RecordedAudio> audio_;
    std::shared_ptr<RecordedVibration> vibration_;
    std::shared_ptr<RecordedShare> share_;
    std::shared_ptr<RecordedNotifications> notifications_;
    std::shared_ptr<SettableDevice> device_;
    std::shared_ptr<SettableLocale> locale_;
    std::shared_ptr<RecordedScreenshots> screenshots_;
    Engine engine_;
};

}  // namespace kestrova
