/*
 * Paints the sprites with cairo and keeps them as SDL textures, keyed by name, pixel size and
 * quarter turn. get() looks up the key and on a miss has rasterize() paint and upload the picture.
 * The counter that endFrame() advances drives both the dropping of unused textures and the
 * detection of pictures that keep changing size, so it must be called once per drawn frame.
 */
#include "platform/sdl/SpriteCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {
constexpr int kMaxSide = 4096;
// get() uses this sprite's definition without another lookup check, so the table must hold it.
constexpr std::string_view kMissing = "ui_missing";
}  // namespace

// The cache must go before its renderer, because SDL_DestroyRenderer() frees the renderer's
// textures itself.
SpriteCache::~SpriteCache() { clear(); }

void SpriteCache::clear() {
    for (auto& [key, e] : textures_) SDL_DestroyTexture(e.texture.texture);
    textures_.clear();
    lastBake_.clear();
    bytes_ = 0;
}

void SpriteCache::endFrame() {
    ++frame_;
    constexpr std::uint64_t kKeepFrames = 300;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // lastUsed is never ahead of frame_, so the unsigned difference cannot wrap.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            bytes_ -= static_cast<std::size_t>(it->second.texture.w) * it->second.texture.h * 4;
            SDL_DestroyTexture(it->second.texture.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

int SpriteCache::sizeStep(float pixels) {
    // 100 pixels give ceil(26.58) = 27 and 2^(27/4) = 107.6, so 108. The 1e-6 keeps an exact step
    // such as 64 from going up to the next one.
    if (pixels <= 8) return 8;
    // Steps of 2^(1/4), rounded up to whole pixels.
    const double k = std::ceil(std::log2(pixels) * 4 - 1e-6);
    return std::min(kMaxSide, static_cast<int>(std::ceil(std::exp2(k / 4))));
}

const SpriteCache::Texture& SpriteCache::get(std::string_view sprite, float pixelW, float pixelH, float pixelsPerUnit,
                                             int quarterTurns) {
    const SpriteDef* def = findSprite(sprite);
    if (!def) {
        if (!warned_.count(sprite)) {
            warned_.emplace(sprite);
            Log::warning("No picture is drawn for the sprite \"", sprite, "\"; showing a plain box");
        }
        sprite = kMissing;
        def = findSprite(sprite);
    }
    int w = std::clamp(static_cast<int>(std::lround(pixelW)), 1, kMaxSide);
    int h = std::clamp(static_cast<int>(std::lround(pixelH)), 1, kMaxSide);
    // The % operator keeps the sign, so -1 becomes 3 here.
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    Key key{std::string(sprite), w, h, quarterTurns};
    auto it = textures_.find(key);
    if (it == textures_.end() && !def->boxed()) {
        // Resized again within a few frames: an animation; use the size steps.
        auto last = lastBake_.find(sprite);
        // Only a real bake sets this frame number: after one in frame 1000, a new size in frame
        // 1005 uses the steps, one in frame 1010 its exact size.
        if (last != lastBake_.end() && frame_ - last->second < 10) {
            // The key changes too, so a miss below stores the texture under its step size.
            std::get<1>(key) = w = sizeStep(pixelW);
            std::get<2>(key) = h = sizeStep(pixelH);
            it = textures_.find(key);
        }
    }
    if (it == textures_.end()) {
        Texture t = rasterize(sprite, w, h, pixelsPerUnit, quarterTurns);
        bytes_ += static_cast<std::size_t>(t.w) * t.h * 4;
        lastBake_[std::string(sprite)] = frame_;
        it = textures_.emplace(std::move(key), Entry{t, frame_}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SpriteCache::Texture SpriteCache::rasterize(std::string_view sprite, int w, int h, float pixelsPerUnit,
                                            int quarterTurns) {
    const SpriteDef& def = *findSprite(sprite);
    const bool swap = quarterTurns % 2 == 1;
    const int tw = swap ? h : w, th = swap ? w : h;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(surface);
    // Cairo applies these last first: the picture's centre goes to the origin, is turned there,
    // then moves to the texture's centre. The angle is negative because cairo's positive angles
    // turn clockwise with y pointing down.
    cairo_translate(cr, tw / 2.0, th / 2.0);
    cairo_rotate(cr, -quarterTurns * M_PI / 2);
    cairo_translate(cr, -w / 2.0, -h / 2.0);
    if (def.boxed()) {
        const double units = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
        cairo_scale(cr, units, units);
        // 200 pixels at 2 per unit make a box 100 units wide.
        def.paintBox(cr, w / units, h / units);
    } else {
        cairo_scale(cr, w / def.nominal.x, h / def.nominal.y);
        def.paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo stores colours multiplied by alpha, while SDL's blend mode expects them unmultiplied.
    unpremultiply(px, static_cast<std::size_t>(stride / 4) * th);
    bool opaque = true;
    for (int y = 0; y < th && opaque; ++y)
        for (int x = 0; x < tw; ++x)
            if ((px[static_cast<std::size_t>(y) * (stride / 4) + x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, px, stride);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    } else {
        Log::error("Could not make a texture for \"", sprite, "\": ", SDL_GetError());
    }
    // px points into the surface, so it has to live until the upload is done.
    cairo_surface_destroy(surface);
    return {texture, tw, th, opaque};
}

}  // namespace kestrova::sdl
