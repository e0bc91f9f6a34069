#pragma once
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace kestrova::sdl {

// Textures of the generated art at the sizes they are shown: rasterized on
// first use at the exact pixel size, so drawing is a plain copy (the software
// renderer pays dearly for scaling). A picture whose size keeps changing is
// rasterized at size steps of about 19 % instead and scaled down from the step
// above. Textures not drawn for a while are dropped.
class SpriteCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool opaque = false;  // every pixel fully covered: drawn without blending
    };

    explicit SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The picture for a box of `pixelW` x `pixelH` pixels at `pixelsPerUnit`,
    // turned by `quarterTurns` quarter turns counter-clockwise. An unknown name
    // gets a plain rounded box (and one warning in the log).
    const Texture& get(std::string_view sprite, float pixelW, float pixelH, float pixelsPerUnit, int quarterTurns);
    void clear();
    // Ends a drawn frame: drops textures unused for the last few hundred frames.
    void endFrame();
    std::size_t size() const { return textures_.size(); }
    std::size_t bytes() const { return bytes_; }

    static int sizeStep(float pixels);

private:
    using Key = std::tuple<std::string, int, int, int>;
    struct Entry {
        Texture texture;
        std::uint64_t lastUsed = 0;
    };
    Texture rasterize(std::string_view sprite, int w, int h, float pixelsPerUnit, int quarterTurns);

    SDL_Renderer* renderer_;
    std::map<Key, Entry, std::less<>> textures_;
    std::map<std::string, std::uint64_t, std::less<>> lastBake_;  // frame a sprite was last rasterized
    std::uint64_t frame_ = 1000;
    std::set<std::string, std::less<>> warned_;
    std::size_t bytes_ = 0;
};

}  // namespace kestrova::sdl
