#pragma once
#include <SDL_mixer.h>

#include <map>
#include <string>

#include "platform/Services.h"

namespace kestrova::sdl {

// Sound through SDL2_mixer. The device opens and each sound is synthesized
// when it is first wanted, so start-up and a screen that plays nothing pay
// for neither (the menu plays no sound). When no sound device opens, it
// retries with SDL's dummy driver, so the game never fails for want of a
// sound card.
class DesktopAudio : public Audio {
public:
    DesktopAudio() = default;
    ~DesktopAudio() override;
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    void play(const std::string& sound) override;
    void stop(const std::string& sound) override;
    void setVolume(float volume) override;

    // Opens the device if it is not yet (a failed attempt is not repeated).
    bool open();
    // The sound is made and in the mixer (made now if it was not yet).
    bool loaded(const std::string& sound);
    const std::string& driver() const { return driver_; }

private:
    enum class Device { Untried, Open, Off };
    bool openDevice();
    // The sound's chunk, made on first use; null for no such sound.
    Mix_Chunk* chunk(const std::string& sound);

    Device device_ = Device::Untried;
    std::string driver_;
    std::map<std::string, Mix_Chunk*> chunks_;
    int volume_ = MIX_MAX_VOLUME;
};

}  // namespace kestrova::sdl
