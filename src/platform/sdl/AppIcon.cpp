/*
 * Paints the "app_icon" sprite into a square Cairo image and either writes it as a PNG or hands it
 * to SDL as the window's icon.
 */
#include "platform/sdl/AppIcon.h"

#include <cairo.h>

#include "platform/Log.h"
#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

cairo_surface_t* paintIcon(int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const SpriteDef& def = *findSprite("app_icon");
    // Stretches the sprite's nominal box over the whole square, each axis by its own factor.
    cairo_scale(cr, size / def.nominal.x, size / def.nominal.y);
    def.paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

}  // namespace

bool writeAppIcon(const std::string& path, int size) {
    cairo_surface_t* surface = paintIcon(size);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

void setWindowIcon(SDL_Window* window) {
    constexpr int kSize = 128;
    cairo_surface_t* surface = paintIcon(kSize);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo's colours are multiplied by alpha, SDL's are not. The count covers whole rows, padding
    // included: a stride of 512 gives 128 * 128 = 16384 pixels.
    unpremultiply(px, static_cast<std::size_t>(stride / 4) * kSize);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(px, kSize, kSize, 32, stride, SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    } else {
        Log::warning("No window icon: ", SDL_GetError());
    }
    // Destroyed last, since the SDL surface borrows these pixels without copying them.
    cairo_surface_destroy(surface);
}

}  // namespace kestrova::sdl
