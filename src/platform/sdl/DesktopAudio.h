#pragma once
#include <SDL_mixer.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Services.h"

namespace kestrova::sdl {

// Sound through SDL2_mixer, from the synthesized set (made off the main
// thread, so they hold up no frame). When no sound device
// opens, it retries with SDL's dummy driver, so the game never fails for want
// of a sound card.
class DesktopAudio : public Audio {
public:
    DesktopAudio();
    ~DesktopAudio() override;
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    void play(const std::string& sound) override;
    void stop(const std::string& sound) override;
    void setVolume(float volume) override;

    bool open() const { return open_; }
    bool loaded(const std::string& sound);
    const std::string& driver() const { return driver_; }

private:
    bool openDevice();
    // The sounds are made by loader_; the main thread reads them only after it has ended.
    void waitForSounds();

    bool open_ = false;
    std::string driver_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<std::string> failures_;  // the loader's, logged on the main thread
    std::thread loader_;
    std::set<std::string> warned_;
    int volume_ = MIX_MAX_VOLUME;
};

}  // namespace kestrova::sdl
