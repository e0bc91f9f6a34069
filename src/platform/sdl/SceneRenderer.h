#pragma once
#include <SDL.h>

#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/Engine.h"
#include "platform/sdl/DisplayList.h"
#include "platform/sdl/Presentation.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextRenderer.h"

namespace kestrova::sdl {

// Design resolution of the portrait screen; the scene root's origin is its centre.
inline constexpr float kDesignWidth = 1080;
inline constexpr float kDesignHeight = 1920;

// Draws the scene graph into the window, letterboxed: images with tint, fill
// and rotation, text, buttons' pressed and disabled looks, toggles, input
// fields, the animator states, and the presentation extras (shake, toast).
class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, SpriteCache& sprites, TextRenderer& text, Presentation& presentation);

    // The window's drawable size changed.
    void setOutputSize(int w, int h);
    float pixelsPerUnit() const { return ppu_; }
    Vec2 toDesign(float px, float py) const;

    // Draws the frame; with `full` all of it, else only what changed since the
    // last one. Returns the window rectangles that changed (none: nothing did).
    std::vector<SDL_Rect> render(Engine& engine, double now, bool full);
    // The same for a frame that ran no game code: only the idle effects
    // (the menu's sparkles) move, so only they are made again, without a walk
    // of the scene. Anything else that may have changed by itself (an
    // animation, a blinking caret, a toast) makes it a whole render().
    std::vector<SDL_Rect> renderQuiet(Engine& engine, double now, bool full);
    // Seconds of real time until the picture changes by itself; 0 while
    // something on screen is animating, infinity when it is still.
    double nextChange(double now) const;

private:
    struct Xform {
        Vec2 pos;             // design units, world
        Vec2 scale{1, 1};     // world scale, effects included
        float rot = 0;        // degrees counter-clockwise
        float alpha = 1;
        float tint = 1;       // brightness multiplier for pressed and disabled looks
        float effect = 1;     // product of effect scales (not part of the layout)
    };
    struct Motion {
        Ref<Node> node;
        Vec2 last;
        double movingSince = -1;
        double lastMove = -1;
        bool seen = false;
    };

    void drawNode(Node& node, const Xform& parent, double now, double gameTime);
    // `clock`: the state's time as drawn (an idle effect's, read on its grid);
    // `rolled` receives the die face a rolling die shows.
    void applyAnimator(const Animator& anim, float clock, Xform& x, std::string& rolled) const;
    // An endless idle effect's clock as of the last step of its grid; asks for the next step's frame.
    float idleEffectClock(const Animator& anim, double now);
    void drawSprite(std::string_view sprite, const Xform& x, Vec2 size, Color color, float fill);
    void drawRadial(SDL_Texture* tex, SDL_FPoint centre, float w, float h, float rot, SDL_Color c, float fill);
    // `clock`: the state's own time, which its animator's speed sets going.
    void drawShimmer(std::string_view sprite, const Xform& x, Vec2 size, double clock);
    void drawText(const Text& text, const Xform& x, Vec2 size, const std::string& content, Color color,
                  bool wrap = true);
    void drawInputField(Node& node, InputField& field, const Xform& x, double now);
    void drawToast(double now);
    float hop(Node& node, double gameTime);
    SDL_FPoint toPixels(Vec2 design) const;
    SDL_FPoint corner(SDL_FPoint centre, float w, float h, float rot, float u, float v) const;
    void wantFrameAt(double t) { nextTimed_ = std::min(nextTimed_, t); }
    // An idle effect as last drawn, to be drawn again alone.
    struct IdleDraw {
        Ref<Node> node;
        const Animator* anim;
        Xform base;  // without the effect
        std::string sprite;
        Vec2 size;
        Color color;
        SDL_Rect clip;
        std::size_t first, count;  // its items in the display list
    };

    SDL_Renderer* renderer_;
    SpriteCache& sprites_;
    TextRenderer& text_;
    Presentation& presentation_;
    int outW_ = 1, outH_ = 1;
    float ppu_ = 1;  // pixels per design unit
    float offX_ = 0, offY_ = 0;
    bool animating_ = false;
    double now_ = 0;
    double nextTimed_ = std::numeric_limits<double>::infinity();
    double nextIdleStep_ = std::numeric_limits<double>::infinity();  // the idle effects' grid
    std::vector<IdleDraw> idleDraws_;
    bool idleAlone_ = false;  // every idle effect of the last render can be drawn again by itself
    std::unordered_map<const Node*, Motion> motions_;
    struct IdleSample {
        std::int64_t tick = -1;
        float clock = 0;
        bool seen = false;
    };
    std::unordered_map<const Animator*, IdleSample> idleSamples_;
    DisplayList list_;
};

}  // namespace kestrova::sdl
