#include "platform/sdl/DesktopAudio.h"

#include <SDL.h>

#include "platform/Log.h"
#include "platform/sdl/SoundSynth.h"

namespace kestrova::sdl {

namespace {
constexpr int kChannels = 16;
}

DesktopAudio::DesktopAudio() {
    if (!openDevice()) return;
    samples_ = synthesizeSounds();
    for (auto& [name, pcm] : samples_) {
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()),
                                             static_cast<Uint32>(pcm.size() * sizeof(std::int16_t)));
        if (chunk) chunks_[name] = chunk;
    }
}

DesktopAudio::~DesktopAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopAudio::openDevice() {
    auto tryOpen = [this] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 1, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    if (!tryOpen()) {
        Log::warning("No sound device opened (", Mix_GetError(), "); playing to the dummy driver");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!tryOpen()) {
            Log::error("Sound is off: even the dummy driver failed: ", Mix_GetError());
            return false;
        }
    }
    open_ = true;
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    Mix_AllocateChannels(kChannels);
    return true;
}

void DesktopAudio::play(const std::string& sound) {
    if (!open_) return;
    auto it = chunks_.find(sound);
    if (it == chunks_.end()) {
        if (warned_.insert(sound).second) Log::warning("No sound is made for \"", sound, "\"");
        return;
    }
    const int channel = Mix_PlayChannel(-1, it->second, 0);
    if (channel >= 0) Mix_Volume(channel, volume_);
}

void DesktopAudio::stop(const std::string& sound) {
    auto it = chunks_.find(sound);
    if (it == chunks_.end()) return;
    for (int c = 0; c < kChannels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
}

void DesktopAudio::setVolume(float volume) {
    volume_ = volume > 0 ? MIX_MAX_VOLUME : 0;
    if (open_) Mix_Volume(-1, volume_);
}

}  // namespace kestrova::sdl
