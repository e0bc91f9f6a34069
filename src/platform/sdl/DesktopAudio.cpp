#include "platform/sdl/DesktopAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include "platform/Log.h"
#include "platform/sdl/SoundSynth.h"

namespace kestrova::sdl {

namespace {
constexpr int kChannels = 16;

// A mono 16-bit RIFF WAVE file around the samples.
std::vector<Uint8> wavFile(const std::vector<std::int16_t>& pcm) {
    std::vector<Uint8> out;
    out.reserve(44 + pcm.size() * 2);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<Uint8>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<Uint8>(v));
        out.push_back(static_cast<Uint8>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<Uint8>(t[i]));
    };
    const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    tag("RIFF");
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(bytes);
    for (std::int16_t v : pcm) u16(static_cast<std::uint16_t>(v));
    return out;
}

// ALSA prints its complaints straight to standard error (eight lines at each
// start on a machine without a sound card, while SDL probes it). Its error
// handler is set, in the very library SDL loads, to one that says nothing:
// SDL's own one-line reason goes to the log.
void alsaComplaint(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // Kept loaded for the process: SDL holds on to the same library.
    static void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(alsaComplaint);
}
}  // namespace

DesktopAudio::~DesktopAudio() {
    if (device_ != Device::Open) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopAudio::open() {
    if (device_ == Device::Untried) {
        device_ = openDevice() ? Device::Open : Device::Off;
        Log::info("Sound: ", device_ == Device::Open ? driver_ : std::string("off"));
    }
    return device_ == Device::Open;
}

bool DesktopAudio::openDevice() {
    auto tryOpen = [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 1, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    quietenAlsa();
    if (!tryOpen()) {
        // A machine without sound is no fault of the game's: said in the log only.
        Log::info("No sound device opened (", Mix_GetError(), "); playing to the dummy driver");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!tryOpen()) {
            Log::error("Sound is off: even the dummy driver failed: ", Mix_GetError());
            return false;
        }
    }
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    Mix_AllocateChannels(kChannels);
    return true;
}

Mix_Chunk* DesktopAudio::chunk(const std::string& sound) {
    if (auto it = chunks_.find(sound); it != chunks_.end()) return it->second;
    // Loaded as WAV data, so the mixer converts it to whatever format the device opened with.
    const std::vector<std::int16_t> pcm = synthesizeSound(sound);
    Mix_Chunk* made = nullptr;
    if (!pcm.empty()) {
        const std::vector<Uint8> wav = wavFile(pcm);
        made = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        if (!made) Log::warning("Sound \"", sound, "\" could not be loaded: ", Mix_GetError());
    } else {
        Log::warning("No sound is made for \"", sound, "\"");
    }
    chunks_[sound] = made;  // a failure is not tried again
    return made;
}

bool DesktopAudio::loaded(const std::string& sound) { return open() && chunk(sound); }

void DesktopAudio::play(const std::string& sound) {
    if (!open()) return;
    Mix_Chunk* c = chunk(sound);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel >= 0) Mix_Volume(channel, volume_);
}

void DesktopAudio::stop(const std::string& sound) {
    // A sound not yet made has never played.
    if (device_ != Device::Open) return;
    auto it = chunks_.find(sound);
    if (it == chunks_.end() || !it->second) return;
    for (int c = 0; c < kChannels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == it->second) Mix_HaltChannel(c);
}

void DesktopAudio::setVolume(float volume) {
    volume_ = volume > 0 ? MIX_MAX_VOLUME : 0;
    if (device_ == Device::Open) Mix_Volume(-1, volume_);
}

}  // namespace kestrova::sdl
