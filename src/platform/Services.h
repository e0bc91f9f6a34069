#pragma once
#include <memory>
#include <string>

namespace kestrova {

class Preferences;

// Sounds are named ("dice_roll", "step", ...); the desktop synthesizes them.
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(const std::string& sound) = 0;
    virtual void stop(const std::string& sound) = 0;
    virtual void setVolume(float volume) = 0;  // 0 or 1 as the game sets it
};

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const std::string& title, const std::string& text) = 0;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void cancel(int id) = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual bool internetReachable() = 0;
    virtual std::string uniqueId() = 0;
    virtual void keepScreenAwake(bool on) = 0;
    virtual void quit() = 0;
};

// The device's decimal mark; only the short coin format follows it.
class NumberLocale {
public:
    virtual ~NumberLocale() = default;
    virtual char decimalMark() const = 0;
};

struct Platform {
    std::shared_ptr<Audio> audio;
    std::shared_ptr<Vibration> vibration;
    std::shared_ptr<ShareSheet> share;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<Device> device;
    std::shared_ptr<NumberLocale> locale;
    std::shared_ptr<Preferences> prefs;
};

}  // namespace kestrova
