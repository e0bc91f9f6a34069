#pragma once
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace kestrova::sdl {

// Textures of the generated art at the sizes they are shown. A fixed picture
// is rasterized at the next size step above what it needs (steps of about
// 19 %, so a pawn growing by a fifth while it steps costs one more texture and
// is always scaled down, never up); a boxed one at its exact box. Rasterized on
// first use and kept until the window's scale changes.
class SpriteCache {
public:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };

    explicit SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The picture for a box of `pixelW` x `pixelH` pixels at `pixelsPerUnit`,
    // turned by `quarterTurns` quarter turns counter-clockwise. An unknown name
    // gets a plain rounded box (and one warning in the log).
    const Texture& get(std::string_view sprite, float pixelW, float pixelH, float pixelsPerUnit, int quarterTurns);
    // Draws every sprite once at its usual size, so play starts without a stall.
    void warmUp(float pixelsPerUnit);
    void clear();
    std::size_t size() const { return textures_.size(); }
    std::size_t bytes() const { return bytes_; }

    static int sizeStep(float pixels);

private:
    using Key = std::tuple<std::string, int, int, int>;
    Texture rasterize(std::string_view sprite, int w, int h, float pixelsPerUnit, int quarterTurns);

    SDL_Renderer* renderer_;
    std::map<Key, Texture, std::less<>> textures_;
    std::set<std::string, std::less<>> warned_;
    std::size_t bytes_ = 0;
};

}  // namespace kestrova::sdl
