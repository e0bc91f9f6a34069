#pragma once
#include <SDL.h>

#include <vector>

namespace kestrova::sdl {

// One frame's drawing as a list of commands. Comparing it with the previous
// frame's list gives the parts of the window that changed, so a renderer that
// keeps its picture (the software one) redraws and sends only those; a still
// screen costs nothing and a moving pawn costs its own few squares.
class DisplayList {
public:
    struct Item {
        enum class Kind { Fill, Copy, CopyEx, Geometry } kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        SDL_FRect dst{};
        double angle = 0;
        int flip = SDL_FLIP_NONE;
        SDL_Color color{255, 255, 255, 255};  // fill colour, or texture colour and alpha mod
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        std::vector<SDL_Vertex> vertices;
        SDL_Rect clip{};  // items are always clipped (at least to the screen)
        SDL_Rect bounds{};  // pixels the item may touch
        bool operator==(const Item& other) const;
    };

    void begin(SDL_Rect screen);
    void pushClip(SDL_Rect clip);
    void popClip();
    void fill(SDL_FRect rect, SDL_Color color);
    void copy(SDL_Texture* texture, SDL_FRect dst, SDL_Color mod, int flip = SDL_FLIP_NONE, double angle = 0,
              SDL_BlendMode blend = SDL_BLENDMODE_BLEND);
    void geometry(SDL_Texture* texture, std::vector<SDL_Vertex> vertices, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);

    // Draws what changed since the last frame (everything when `full`) and
    // returns the changed rectangles; empty when nothing changed.
    std::vector<SDL_Rect> draw(SDL_Renderer* renderer, bool full);

    // Makes a few items of the last frame's list again, leaving the rest as
    // it stands (no walk of the scene, no comparison of the whole list):
    // after beginPatch, the items added since the last replace take the place
    // of items [first, first + count); drawPatch draws where they changed.
    void beginPatch();
    // Returns how many items took their place.
    std::size_t replace(std::size_t first, std::size_t count);
    std::vector<SDL_Rect> drawPatch(SDL_Renderer* renderer, bool full);
    std::size_t size() const { return current_.size(); }
    SDL_Rect clip() const { return clips_.back(); }

    // The rectangles covering the differences between two lists (exposed for tests).
    static std::vector<SDL_Rect> changes(const std::vector<Item>& before, const std::vector<Item>& after);
    const std::vector<Item>& items() const { return current_; }

private:
    void push(Item item);
    // Draws the list in those rectangles (the whole output when `full`) and returns them.
    std::vector<SDL_Rect> paint(SDL_Renderer* renderer, std::vector<SDL_Rect> rects, bool full);
    static void execute(SDL_Renderer* renderer, const Item& item, const SDL_Rect& area);

    SDL_Rect screen_{};
    std::vector<SDL_Rect> clips_;
    std::vector<Item> current_, previous_;
    bool patching_ = false;
    std::vector<Item> staged_;  // made while patching, for the next replace
    std::vector<SDL_Rect> patchRects_;
};

}  // namespace kestrova::sdl
