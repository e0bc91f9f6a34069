// Checks that a PNG is a real picture: at least the given size, in the
// portrait shape of the game, with many distinct colours (not a blank or
// single-colour window). Exit code 0 when it is.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE MIN_WIDTH MIN_HEIGHT MIN_COLOURS\n", argv[0]);
        return 2;
    }
    const int minW = std::atoi(argv[2]), minH = std::atoi(argv[3]), minColours = std::atoi(argv[4]);
    SDL_Surface* loaded = IMG_Load(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "%s: cannot read: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    std::set<Uint32> colours;
    for (int y = 0; y < img->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(img->pixels) + y * img->pitch);
        // Colours counted at 5 bits a channel, so noise in one channel does not count.
        for (int x = 0; x < img->w; ++x) colours.insert((row[x] >> 3) & 0x1F1F1F);
    }
    const int w = img->w, h = img->h;
    SDL_FreeSurface(img);
    std::printf("%s: %dx%d, %zu colours\n", argv[1], w, h, colours.size());
    bool ok = true;
    if (w < minW || h < minH) {
        std::fprintf(stderr, "too small: %dx%d, wanted at least %dx%d\n", w, h, minW, minH);
        ok = false;
    }
    if (std::abs(w * 16 - h * 9) > w / 10) {
        std::fprintf(stderr, "not the portrait 9:16 shape: %dx%d\n", w, h);
        ok = false;
    }
    if (static_cast<int>(colours.size()) < minColours) {
        std::fprintf(stderr, "only %zu distinct colours, wanted %d\n", colours.size(), minColours);
        ok = false;
    }
    return ok ? 0 : 1;
}
