/*
 * Turns the engine's two node trees into a list of draw commands, has the list drawn and returns
 * the rectangles that it reports as changed. A full pass in render walks the scene and then the
 * persistent nodes, handing position, scale, rotation, alpha and tint down from parent to child,
 * and puts the toast on top. On the way it notes when the picture will next differ, which
 * nextChange turns into a waiting time, and which idle sparkles can be redrawn by themselves.
 * renderQuiet uses those notes to replace just the sparkles' commands and falls back to render
 * when they no longer hold. Drawing and pointer conversion share the scale and offsets set by
 * setOutputSize.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace kestrova::sdl {

namespace {
constexpr double kPi = 3.14159265358979;
constexpr double kStepSeconds = 0.13;  // one pawn step; a hop per step
// The caret shows for the first 0.6 of each period and is hidden for the rest.
constexpr double kCaretPeriod = 1.0;
// A sparkle's pulse and light band, in the time of its "Menu_Effect" state; at
// the middle pace of 0.2 that is one pulse every 1.6 s and a band every 2.4 s.
constexpr double kMenuEffectPulse = 0.32;
constexpr double kMenuEffectShimmer = 0.48;
// Those sparkles move slowly (a few pixels of pulse, a soft band): their clock
// is read on a shared grid of 8 steps a second, where they look the same as
// at 60; all of them change in the same frames, and a frame between the steps
// (a timer of the menu's) finds nothing of theirs to draw.
constexpr double kIdleEffectInterval = 1.0 / 8;

// Clamped before the cast, because converting a float outside 0 to 255 to a byte is undefined. The
// fraction is cut off: 255 at 0.62 gives 158.
std::uint8_t mul(std::uint8_t v, float k) { return static_cast<std::uint8_t>(std::clamp(v * k, 0.0f, 255.0f)); }

// Runs from 0 at t = 0 to 1 at t = 1, but overshoots to about 1.1 on the way, which makes a bubble
// pop a little too large and settle back.
float easeOutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
}
float easeOutCubic(float t) { return 1 - std::pow(1 - t, 3.0f); }

// The highlight shares the prefix but is not a piece, so it has to be excluded by name.
bool isPawnPicture(std::string_view s) { return s.rfind("pawn_", 0) == 0 && s != "pawn_highlight"; }
}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, SpriteCache& sprites, TextRenderer& text,
                             Presentation& presentation)
    : renderer_(renderer), sprites_(sprites), text_(text), presentation_(presentation) {}

// Fits the whole design area into the output at one scale for both axes and centres it, leaving
// bars on the sides that have room to spare. Sizes below 1 are raised to 1, so ppu_ stays above
// zero and toDesign can divide by it.
void SceneRenderer::setOutputSize(int w, int h) {
    outW_ = std::max(1, w);
    outH_ = std::max(1, h);
    ppu_ = std::min(outW_ / kDesignWidth, outH_ / kDesignHeight);
    offX_ = (outW_ - kDesignWidth * ppu_) / 2;
    offY_ = (outH_ - kDesignHeight * ppu_) / 2;
}

// Design coordinates have their origin in the middle of the design area, with y growing downwards;
// hence the half sizes added before scaling.
SDL_FPoint SceneRenderer::toPixels(Vec2 d) const {
    return {offX_ + (d.x + kDesignWidth / 2) * ppu_, offY_ + (d.y + kDesignHeight / 2) * ppu_};
}

// Exact inverse of toPixels. Nothing is clamped: a point in the bars gives a position beyond half
// the design size.
Vec2 SceneRenderer::toDesign(float px, float py) const {
    return {(px - offX_) / ppu_ - kDesignWidth / 2, (py - offY_) / ppu_ - kDesignHeight / 2};
}

// Takes u and v as fractions across a w by h rectangle centred on c, so 0.5, 0.5 is c itself, and
// turns the point about that centre.
SDL_FPoint SceneRenderer::corner(SDL_FPoint c, float w, float h, float rot, float u, float v) const {
    const Vec2 r = rotate({(u - 0.5f) * w, (v - 0.5f) * h}, rot);
    return {c.x + r.x, c.y + r.y};
}

// Seconds to wait from now, not a point in time. It is 0 while something moves in every frame and
// infinity when nothing is due; with a caret change in 0.4 s and a sparkle step in 0.1 s it is
// 0.1.
double SceneRenderer::nextChange(double now) const {
    if (animating_) return 0;
    return std::max(0.0, std::min(nextTimed_, nextIdleStep_) - now);
}

std::vector<SDL_Rect> SceneRenderer::render(Engine& engine, double now, bool full) {
    // These notes describe a single pass, so they start empty and the nodes drawn below fill them
    // in again.
    animating_ = false;
    nextTimed_ = nextIdleStep_ = std::numeric_limits<double>::infinity();
    idleDraws_.clear();
    idleAlone_ = true;
    now_ = now;
    // Cleared here and set again for what this pass draws; entries still unseen at the end are
    // dropped.
    for (auto& [n, m] : motions_) m.seen = false;
    for (auto& [a, sample] : idleSamples_) sample.seen = false;

    const SDL_Rect whole{0, 0, outW_, outH_};
    list_.begin(whole);
    list_.fill({0, 0, static_cast<float>(outW_), static_cast<float>(outH_)}, {14, 8, 34, 255});
    const SDL_Rect screen{static_cast<int>(std::lround(offX_)), static_cast<int>(std::lround(offY_)),
                          static_cast<int>(std::lround(kDesignWidth * ppu_)),
                          static_cast<int>(std::lround(kDesignHeight * ppu_))};
    // Keeps nodes that reach past the design area out of the bars, which show just the darker fill
    // from above.
    list_.pushClip(screen);
    list_.fill({static_cast<float>(screen.x), static_cast<float>(screen.y), static_cast<float>(screen.w),
                static_cast<float>(screen.h)},
               {30, 18, 72, 255});

    // Pawn hops run on the engine's time, while carets, toasts and the other effects run on now.
    const double gameTime = engine.time();
    // Objects kept across scenes (dialogs) lie above the scene.
    drawNode(engine.sceneRoot(), Xform{}, now, gameTime);
    drawNode(engine.persistentRoot(), Xform{}, now, gameTime);
    drawToast(now);
    list_.popClip();
    std::vector<SDL_Rect> changed = list_.draw(renderer_, full);

    // The map is keyed by address, so an entry must not outlast its node. A pawn that was not
    // drawn also loses its entry and will start again as standing still.
    std::erase_if(motions_, [](const auto& e) { return !e.second.seen || !e.second.node; });
    std::erase_if(idleSamples_, [](const auto& e) { return !e.second.seen; });
    text_.endFrame();
    sprites_.endFrame();
    return changed;
}

// Redraws the sparkles alone if nothing else is moving or due. It checks the sparkles' nodes and
// animators and nothing more, so a caller that knows of another change, such as a moved node or
// new text, has to call render instead.
std::vector<SDL_Rect> SceneRenderer::renderQuiet(Engine& engine, double now, bool full) {
    if (animating_ || !idleAlone_ || now >= nextTimed_) return render(engine, now, full);
    for (const IdleDraw& d : idleDraws_) {
        // The order of these tests matters: d.anim is read only once the node is known to exist
        // and to still have that animator.
        const Node* n = d.node.get();
        if (!n || !n->activeInHierarchy() || n->get<Animator>() != d.anim || !d.anim->playing() ||
            d.anim->state() != "Menu_Effect")
            return render(engine, now, full);
    }
    now_ = now;
    // Has to be reset, as idleEffectClock only ever lowers it: the step just reached would stay
    // the minimum and nextChange would keep returning 0. nextTimed_ is left alone, because its
    // moment has not come.
    nextIdleStep_ = std::numeric_limits<double>::infinity();
    list_.beginPatch();
    std::size_t shift = 0;  // how far those before moved the rest (unsigned: a shrink wraps round and back)
    for (IdleDraw& d : idleDraws_) {
        const float clock = idleEffectClock(*d.anim, now);
        // Starts from the transform as it was before the animator, so the pulse does not build up
        // from one patch to the next.
        Xform x = d.base;
        std::string rolled;
        applyAnimator(*d.anim, clock, x, rolled);
        list_.pushClip(d.clip);
        drawSprite(d.sprite, x, d.size, d.color, 1);
        drawShimmer(d.sprite, x, d.size, clock);
        list_.popClip();
        // The number of commands can change, since drawShimmer adds none while its band is outside
        // the picture. If a sparkle at index 10 shrinks from 2 commands to 1, the one noted at 20
        // is now at 19. This needs idleDraws_ in list order, which is the order in which drawNode
        // adds them.
        d.first += shift;
        const std::size_t made = list_.replace(d.first, d.count);
        shift += made - d.count;
        d.count = made;
    }
    // No endFrame(): the textures' and texts' ages count whole frames, and this one used only a few.
    return list_.drawPatch(renderer_, full);
}

// Reads the animator's time once per grid step and returns that same value for the rest of the
// step. At now = 10.30 the step is 82 and the next one is due at 83 / 8 = 10.375, which goes into
// nextIdleStep_.
float SceneRenderer::idleEffectClock(const Animator& anim, double now) {
    const auto tick = static_cast<std::int64_t>(std::floor(now / kIdleEffectInterval));
    IdleSample& sample = idleSamples_[&anim];
    if (sample.tick != tick) sample = {tick, anim.time(), true};
    sample.seen = true;
    nextIdleStep_ = std::min(nextIdleStep_, static_cast<double>(tick + 1) * kIdleEffectInterval);
    return sample.clock;
}

// Returns the height of a pawn's hop from 0 to 1, worked out from how its position changes between
// frames; nothing has to announce a move. With a move begun at 2.00, the time 2.065 is half of a
// 0.13 s step and gives 1, the top of the hop.
float SceneRenderer::hop(Node& node, double gameTime) {
    Motion& m = motions_[&node];
    // A new entry, or one left by another node at the same address, starts as standing where the
    // node is now, so a first appearance does not count as a move.
    if (!m.node || m.node.get() != &node) m = Motion{Ref<Node>(node), node.position, -1, -1, true};
    m.seen = true;
    if (!(node.position == m.last)) {
        // Steps that follow closely keep the first start time, so their hops run on in one rhythm;
        // after a pause longer than a step the rhythm begins anew.
        if (m.movingSince < 0 || gameTime - m.lastMove > kStepSeconds) m.movingSince = gameTime;
        m.lastMove = gameTime;
        m.last = node.position;
    } else if (m.movingSince >= 0 && gameTime - m.lastMove > 0.05) {
        // A short stretch without a change is allowed for, as a frame may fall between two
        // position updates; only a longer rest ends the hop.
        m.movingSince = -1;
    }
    if (m.movingSince < 0) return 0;
    animating_ = true;
    const double phase = std::fmod(gameTime - m.movingSince, kStepSeconds) / kStepSeconds;
    return static_cast<float>(std::sin(phase * kPi));
}

// Changes x for the current state and may name another picture in rolled; a stopped animator or an
// unlisted state leaves both alone. The scale of an effect is also multiplied into x.effect, which
// drawSprite and drawText divide out again when they ask for a texture. A pulse therefore
// stretches one cached picture and does not ask for a new size in each frame.
void SceneRenderer::applyAnimator(const Animator& anim, float clock, Xform& x, std::string& rolled) const {
    if (!anim.playing()) return;
    const std::string& state = anim.state();
    // A missing length counts as 1 second, which keeps the division below valid.
    const float len = anim.length() > 0 ? anim.length() : 1;
    const float t = std::clamp(clock / len, 0.0f, 1.0f);
    if (state == "RollDiceAnimation") {
        // Tumbling faces: a new face every 70 ms, a spin that slows, a bounce.
        const int tick = static_cast<int>(clock / 0.07f);
        // The order of faces is fixed, not random: ticks 0, 1 and 2 give faces 1, 6 and 5. The
        // remainder plus 1 stays within 1 to 6.
        const int face = 1 + (tick * 5 + tick / 3) % 6;
        rolled = "dice_" + std::to_string(face);
        // Spin and bounce both shrink to nothing at t = 1, so the die ends at its node's own
        // angle, place and size. At t = 0.2 the bounce is 0.8, a lift of 19.2 units and a scale of
        // 1.144.
        x.rot += 540.0f * (1 - t) * (1 - t);
        const float bounce = std::abs(std::sin(t * static_cast<float>(kPi) * 2.5f)) * (1 - t);
        x.pos.y -= 24 * bounce;
        const float k = 1 + 0.18f * bounce;
        x.scale = x.scale * k;
        x.effect *= k;
    } else if (state == "MessageBubbleAnimation") {
        const float pop = std::min(1.0f, clock / 0.25f);
        // The curve starts at 0, and a scale of 0 must not get into x.effect, which is used as a
        // divisor later.
        const float k = std::max(0.01f, easeOutBack(pop));
        x.scale = x.scale * k;
        x.effect *= k;
        // The last 0.4 s fade out: with a length of 2 s, a clock of 1.8 leaves half the alpha.
        const float fadeFrom = len - 0.4f;
        if (clock > fadeFrom) x.alpha *= std::max(0.0f, (len - clock) / 0.4f);
    } else if (state == "ShowScreen" || state == "HideScreen") {
        // k is how far the screen is in: 1 is in place and opaque, 0 is 140 units lower and
        // transparent. Halfway through hiding k is 0.75, so the screen is 35 units down at a scale
        // of 0.975.
        const float k = state == "ShowScreen" ? easeOutCubic(t) : 1 - t * t;
        x.pos.y += (1 - k) * 140;
        x.alpha *= k;
        const float s = 0.9f + 0.1f * k;
        x.scale = x.scale * s;
        x.effect *= s;
    } else if (state == "Menu_Effect") {
        // On the animator's own clock, which runs at its speed: each sparkle at its pace.
        const float s = 1 + 0.025f * static_cast<float>(std::sin(clock * 2 * kPi / kMenuEffectPulse));
        x.scale = x.scale * s;
        x.effect *= s;
    }
}

// Draws a node before its children, so children lie on top and siblings cover each other in order.
// An inactive node hides its whole subtree. Children inherit the transform after animation and
// press effects, and so move, shrink and dim with their parent.
void SceneRenderer::drawNode(Node& node, const Xform& parent, double now, double gameTime) {
    if (!node.active()) return;
    Xform x;
    // The offset is scaled by the parent before it is turned, so it follows the parent's own axes.
    x.pos = parent.pos + rotate({node.position.x * parent.scale.x, node.position.y * parent.scale.y}, parent.rot);
    x.scale = {parent.scale.x * node.scale.x, parent.scale.y * node.scale.y};
    x.rot = parent.rot + node.rotation;
    x.alpha = parent.alpha;
    x.tint = parent.tint;
    x.effect = parent.effect;

    // The drawing components in one look at each (the first of each kind, as
    // Node::get finds it): a walk of the scene is most of a still frame's work.
    Image* image = nullptr;
    Text* textComp = nullptr;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    InputField* field = nullptr;
    Animator* anim = nullptr;
    for (const auto& owned : node.components()) {
        Component* c = owned.get();
        // The exact type is compared, so a component of a class derived from one of these is
        // passed over.
        const std::type_info& type = typeid(*c);
        auto take = [c](auto*& slot) {
            if (!slot) slot = static_cast<std::remove_reference_t<decltype(slot)>>(c);
        };
        if (type == typeid(Image)) take(image);
        else if (type == typeid(Text)) take(textComp);
        else if (type == typeid(Button)) take(button);
        else if (type == typeid(Animator)) take(anim);
        else if (type == typeid(Toggle)) take(toggle);
        else if (type == typeid(InputField)) take(field);
    }
    std::string rolled;  // a face the die's animation shows in place of the picture
    std::string_view sprite = image ? std::string_view(image->sprite) : std::string_view();

    const bool idleEffect = anim && anim->playing() && anim->state() == "Menu_Effect";
    const float clock = idleEffect ? idleEffectClock(*anim, now) : anim ? anim->time() : 0.0f;
    // Kept from before any effect: renderQuiet starts from it, and the test further down compares
    // against it to see whether something besides the sparkle moved or dimmed the node.
    const Xform unmoved = x;
    if (anim) applyAnimator(*anim, clock, x, rolled);
    // sprite is only a view, so rolled has to live as long as it is used, to the end of this
    // function.
    if (!rolled.empty()) sprite = rolled;
    // Sparkles are left out on purpose: they ask for their next frame through nextIdleStep_, and
    // setting animating_ would redraw the scene without pause.
    if (anim && anim->playing() && !idleEffect) animating_ = true;
    // Smaller y is higher on the screen. The absolute scale makes a pawn mirrored vertically hop
    // upwards too.
    if (node.name().rfind("Pawn_", 0) == 0) x.pos.y -= 14 * hop(node, gameTime) * std::abs(x.scale.y);
    if (image && image->sprite == "pawn_highlight") {
        const float k = 1 + 0.08f * static_cast<float>(std::sin(now * 2 * kPi * 1.2));
        x.scale = x.scale * k;
        x.effect *= k;
        animating_ = true;
    }
    if (image && image->sprite == "lobby_spinner") {
        // 240 degrees a second, one turn in 1.5 s. The remainder is taken in double, as a large
        // now would lose its fine steps in a float.
        x.rot -= static_cast<float>(std::fmod(now * 240, 360.0));
        animating_ = true;
    }
    if (image && image->sprite == "dice_arrow") {
        x.pos.y -= 12 * static_cast<float>(std::abs(std::sin(now * kPi * 1.4)));
        animating_ = true;
    }
    if (button) {
        // Only controls look disabled: game pieces (and buttons that are only a
        // tappable area over other pictures) are off most of the time.
        const bool piece = isPawnPicture(sprite) || sprite.rfind("dice_", 0) == 0 || sprite.rfind("avatar_", 0) == 0;
        // A text makes a button a control whatever its picture is.
        const bool control = (image && !sprite.empty() && !piece) || textComp;
        if (!button->interactable) {
            if (control) x.tint *= 0.62f;
        } else if (presentation_.pressed.get() == &node && presentation_.pressedInside) {
            x.scale = x.scale * 0.94f;
            x.effect *= 0.94f;
            x.tint *= 0.82f;
        }
    }
    if (presentation_.shaking.get() == &node) {
        // Once the time is up the node is drawn in its own place and the reference is dropped. The
        // last shaking frame had set animating_, so nextChange returned 0 and this closing frame
        // follows.
        if (now < presentation_.shakeUntil) {
            x.pos.x += 10 * static_cast<float>(std::sin(now * 2 * kPi * 14));
            animating_ = true;
        } else {
            presentation_.shaking = nullptr;
        }
    }

    // An input field draws its own picture and text, using the node's Image and Text for style, so
    // the usual drawing of both is skipped.
    if (field) {
        drawInputField(node, *field, x, now);
    } else {
        if (image && !sprite.empty()) {
            Color c = image->color;
            // A toggle with a picture of its own shows its off state by darkening it; one without
            // gets the on and off pictures below.
            if (toggle && !toggle->isOn) c = {mul(c.r, 0.55f), mul(c.g, 0.55f), mul(c.b, 0.55f), c.a};
            // The picture and its shimmer are added one after the other, so a start and a count
            // are enough for renderQuiet to find them again.
            const std::size_t first = list_.size();
            drawSprite(sprite, x, node.size, c, image->fillAmount);
            if (idleEffect) {
                drawShimmer(sprite, x, node.size, clock);
                // A plain picture with no more to it can be drawn again by itself.
                bool alone = !button && !toggle && !textComp && image->fillAmount >= 1 && x.pos == unmoved.pos &&
                             x.tint == unmoved.tint && image->sprite == sprite;
                for (const auto& child : node.children()) alone = alone && !child->active();
                // A single sparkle that cannot be redrawn by itself rules out the quiet path for
                // all, since a patch would leave that one behind.
                if (alone)
                    idleDraws_.push_back({Ref<Node>(node), anim, unmoved, std::string(sprite), node.size, c,
                                          list_.clip(), first, list_.size() - first});
                else
                    idleAlone_ = false;
            }
        } else if (toggle) {
            drawSprite(toggle->isOn ? "ui_toggle_on" : "ui_toggle_off", x, node.size, kWhite, 1);
        }
        if (textComp && !textComp->text.empty()) drawText(*textComp, x, node.size, textComp->text, textComp->color);
    }
    for (const auto& child : node.children()) drawNode(*child, x, now, gameTime);
}

void SceneRenderer::drawSprite(std::string_view sprite, const Xform& x, Vec2 size, Color color, float fill) {
    const float w = size.x * x.scale.x * ppu_, h = size.y * x.scale.y * ppu_;
    // Nothing under half a pixel is drawn, which also keeps empty sizes away from the texture
    // cache.
    if (std::abs(w) < 0.5f || std::abs(h) < 0.5f || fill <= 0) return;
    const float alpha = color.a / 255.0f * x.alpha;
    if (alpha <= 0.003f) return;
    const float effect = x.effect > 0 ? x.effect : 1;
    const SDL_FPoint c = toPixels(x.pos);

    // Quarter turns use a texture turned beforehand; other angles are turned while drawing. A
    // rotation of -90 becomes 270, quarter 3. At 359.98 the quarter wraps to 0, which the first
    // test would miss by 360 degrees, so the second compares with a full turn.
    float turns = std::fmod(x.rot, 360.0f);
    if (turns < 0) turns += 360;
    const int quarter = static_cast<int>(std::lround(turns / 90)) % 4;
    const bool baked = std::abs(turns - quarter * 90.0f) < 0.05f || std::abs(turns - 360.0f) < 0.05f;
    const int q = baked ? quarter : 0;

    const auto& tex = sprites_.get(sprite, std::abs(w) / effect, std::abs(h) / effect, ppu_, q);
    if (!tex.texture) return;
    const SDL_Color mod{mul(color.r, x.tint), mul(color.g, x.tint), mul(color.b, x.tint),
                        static_cast<std::uint8_t>(std::lround(alpha * 255))};
    if (fill < 1) {
        drawRadial(tex.texture, c, w, h, x.rot, mod, fill);
        return;
    }
    // A picture without transparent parts at full alpha simply replaces what is below it.
    const SDL_BlendMode blend = tex.opaque && mod.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    int flip = SDL_FLIP_NONE;
    if (w < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (h < 0) flip |= SDL_FLIP_VERTICAL;
    if (baked) {
        // An odd quarter turn swaps the sides: a 100 by 40 sprite covers 40 by 100 pixels around
        // the same centre.
        const bool swap = q % 2 == 1;
        const float dw = std::abs(swap ? h : w), dh = std::abs(swap ? w : h);
        const SDL_FRect dst{c.x - dw / 2, c.y - dh / 2, dw, dh};
        list_.copy(tex.texture, dst, mod, flip, 0, blend);
    } else {
        const SDL_FRect dst{c.x - std::abs(w) / 2, c.y - std::abs(h) / 2, std::abs(w), std::abs(h)};
        // The copy takes its angle with the opposite sign to x.rot.
        list_.copy(tex.texture, dst, mod, flip, -x.rot, SDL_BLENDMODE_BLEND);
    }
}

void SceneRenderer::drawRadial(SDL_Texture* tex, SDL_FPoint c, float w, float h, float rot, SDL_Color color,
                               float fill) {
    // The part left is the sweep from where the hand stands, clockwise, up to the top.
    const double start = (1 - fill) * 2 * kPi, end = 2 * kPi;
    // Angles count clockwise from the top. The sweep is split wherever it passes a corner, because
    // a triangle with one straight outer edge would cut that corner off. A square at fill 0.25
    // gets 1.5, 1.75 and 2 pi: two triangles covering the top left quarter.
    std::vector<double> angles{start};
    const double hw = std::abs(w) / 2, hh = std::abs(h) / 2;
    const double cornerAngle = std::atan2(hw, hh);
    for (double a : {cornerAngle, kPi - cornerAngle, kPi + cornerAngle, 2 * kPi - cornerAngle})
        if (a > start && a < end) angles.push_back(a);
    angles.push_back(end);
    // Follows the ray from the centre to the nearer of the side it meets horizontally and the one
    // it meets vertically; 1e30 rules out a side the ray runs parallel to.
    auto boundary = [&](double a) {
        const double dx = std::sin(a), dy = -std::cos(a);
        const double t = std::min(std::abs(dx) > 1e-9 ? hw / std::abs(dx) : 1e30, std::abs(dy) > 1e-9 ? hh / std::abs(dy) : 1e30);
        return Vec2{static_cast<float>(dx * t), static_cast<float>(dy * t)};
    };
    auto vertex = [&](Vec2 local) {
        const float u = static_cast<float>(local.x / (2 * hw) + 0.5), v = static_cast<float>(local.y / (2 * hh) + 0.5);
        // For a negative size the point is mirrored but its place in the texture is not, so the
        // picture and the missing wedge are mirrored together.
        const SDL_FPoint p = corner(c, std::abs(w), std::abs(h), rot, w < 0 ? 1 - u : u, h < 0 ? 1 - v : v);
        return SDL_Vertex{p, color, SDL_FPoint{u, v}};
    };
    std::vector<SDL_Vertex> verts;
    const SDL_Vertex centre = vertex({0, 0});
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        verts.push_back(centre);
        verts.push_back(vertex(boundary(angles[i])));
        verts.push_back(vertex(boundary(angles[i + 1])));
    }
    list_.geometry(tex, std::move(verts));
}

void SceneRenderer::drawShimmer(std::string_view sprite, const Xform& x, Vec2 size, double clock) {
    const float w = size.x * x.scale.x * ppu_, h = size.y * x.scale.y * ppu_;
    if (std::abs(w) < 2 || std::abs(h) < 2) return;
    const float effect = x.effect > 0 ? x.effect : 1;
    // Always asked for unturned, because corner turns the vertices themselves.
    const auto& tex = sprites_.get(sprite, std::abs(w) / effect, std::abs(h) / effect, ppu_, 0);
    if (!tex.texture) return;
    // A light band crossing the picture once a period, added only where the picture is.
    const double phase = std::fmod(clock, kMenuEffectShimmer) / kMenuEffectShimmer;
    // The middle runs from -0.4 to 1.4 of the width. With the slant and half width the band's
    // nearest edge is at -0.115 at the start and 1.115 at the end, so it enters and leaves out of
    // sight and the restart does not show.
    const float mid = static_cast<float>(-0.4 + 1.8 * phase), half = 0.16f, slant = 0.25f;
    const std::uint8_t peak = static_cast<std::uint8_t>(110 * x.alpha);
    std::vector<SDL_Vertex> verts;
    const SDL_FPoint c = toPixels(x.pos);
    auto vertex = [&](float u, float v, float strength) {
        u = std::clamp(u, 0.0f, 1.0f);
        const std::uint8_t k = static_cast<std::uint8_t>(peak * std::clamp(strength, 0.0f, 1.0f));
        return SDL_Vertex{corner(c, std::abs(w), std::abs(h), x.rot, u, v), SDL_Color{k, k, k, 255}, SDL_FPoint{u, v}};
    };
    // The band is two strips, each brightest at the middle line and fading to nothing at its outer
    // edge.
    for (int side = -1; side <= 1; side += 2) {
        const float topInner = mid + slant / 2, botInner = mid - slant / 2;
        const float topOuter = topInner + side * half, botOuter = botInner + side * half;
        // Measured at the clamped position, so a strip cut by the picture's edge keeps the right
        // brightness there: an inner line at 1.05 cut at 1 has strength 0.69.
        auto strength = [&](float u, float inner) { return 1 - std::abs(u - inner) / half; };
        const float tiu = std::clamp(topInner, 0.0f, 1.0f), tou = std::clamp(topOuter, 0.0f, 1.0f);
        const float biu = std::clamp(botInner, 0.0f, 1.0f), bou = std::clamp(botOuter, 0.0f, 1.0f);
        // Both edges have collapsed onto the picture's side, so this strip lies wholly outside.
        if (tiu == tou && biu == bou) continue;
        const SDL_Vertex a = vertex(tiu, 0, strength(tiu, topInner)), b = vertex(tou, 0, strength(tou, topInner));
        const SDL_Vertex d = vertex(biu, 1, strength(biu, botInner)), e = vertex(bou, 1, strength(bou, botInner));
        verts.insert(verts.end(), {a, b, e, a, e, d});
    }
    if (verts.empty()) return;
    list_.geometry(tex.texture, std::move(verts), SDL_BLENDMODE_ADD);
}

// Lays the text out at its size without the effect and stretches the finished block by it, so a
// pulse does not wrap lines anew.
void SceneRenderer::drawText(const Text& text, const Xform& x, Vec2 size, const std::string& content, Color color,
                             bool wrap) {
    const float effect = x.effect > 0 ? x.effect : 1;
    const float layoutScaleX = std::abs(x.scale.x) / effect, layoutScaleY = std::abs(x.scale.y) / effect;
    const int boxW = static_cast<int>(size.x * layoutScaleX * ppu_);
    const int boxH = static_cast<int>(size.y * layoutScaleY * ppu_);
    TextRenderer::Style style;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * layoutScaleY * ppu_)));
    style.bold = text.bold;
    style.color = color;
    style.align = text.align;
    style.wrap = wrap && !text.ellipsis;
    style.ellipsis = text.ellipsis;
    // A box side that comes to 0 or less means no limit in that direction.
    const auto* block = text_.get(content, style, boxW > 0 ? boxW : 1 << 20, boxH > 0 ? boxH : 1 << 20);
    if (!block) return;
    const float alpha = color.a / 255.0f * x.alpha;
    if (alpha <= 0.003f) return;
    // The colour already goes in through the style, so the red, green and blue here carry only the
    // tint.
    const SDL_Color mod{mul(255, x.tint), mul(255, x.tint), mul(255, x.tint),
                        static_cast<std::uint8_t>(std::lround(alpha * 255))};
    const float bw = block->w * effect, bh = block->h * effect;
    // Place the block in the box by its alignment, centred vertically.
    float dx = 0;
    const float halfBox = std::abs(size.x * x.scale.x * ppu_) / 2;
    // dx is the distance between the centres of box and block: a 60 pixel block in a 200 pixel box
    // is moved by -70 for the left edge. It is turned with the node below.
    if (text.align == Align::Left) dx = -halfBox + bw / 2;
    if (text.align == Align::Right) dx = halfBox - bw / 2;
    const Vec2 shift = rotate({dx, 0}, x.rot);
    const SDL_FPoint c = toPixels(x.pos);
    const SDL_FRect dst{c.x + shift.x - bw / 2, c.y + shift.y - bh / 2, bw, bh};
    list_.copy(block->texture, dst, mod, SDL_FLIP_NONE, std::abs(x.rot) < 0.01f ? 0.0 : -x.rot);
}

void SceneRenderer::drawInputField(Node& node, InputField& field, const Xform& x, double now) {
    auto* image = node.get<Image>();
    auto* style = node.get<Text>();
    drawSprite(image && !image->sprite.empty() ? std::string_view(image->sprite) : "ui_input", x, node.size,
               image ? image->color : kWhite, 1);
    const bool focused = presentation_.focused.get() == &node;
    // The field's text is the one that counts. If it was changed elsewhere the editing copy
    // follows, and clamp fits the caret and selection to the new text before they are measured.
    if (focused && presentation_.editing.text != field.text) {
        presentation_.editing.text = field.text;
        presentation_.editing.clamp();
    }
    const float fontUnits = style ? style->fontSize : node.size.y * 0.45f;
    const int px = std::max(8, static_cast<int>(std::lround(fontUnits * std::abs(x.scale.y) * ppu_)));
    const bool bold = style && style->bold;
    const float w = std::abs(node.size.x * x.scale.x * ppu_), h = std::abs(node.size.y * x.scale.y * ppu_);
    // 5% of the width, but no more than 0.4 of the height: a 300 by 50 field gets 15 pixels.
    const float pad = std::min(w * 0.05f, h * 0.4f);
    const SDL_FPoint c = toPixels(x.pos);
    const SDL_FRect box{c.x - w / 2 + pad, c.y - h / 2, w - 2 * pad, h};

    const bool empty = field.text.empty();
    const std::string shown = empty ? field.placeholder : (field.password ? masked(field.text) : field.text);
    Color color = style ? style->color : Color{40, 30, 70, 255};
    // A paler version of the text colour for the placeholder: 40, 30, 70 becomes 90, 85, 105. The
    // largest result is 197, so no channel overflows.
    if (empty) color = {static_cast<std::uint8_t>(color.r / 2 + 70), static_cast<std::uint8_t>(color.g / 2 + 70),
                        static_cast<std::uint8_t>(color.b / 2 + 70), 200};
    // Caret and selection in pixels from the start of the text.
    auto offsetOf = [&](std::size_t bytes) {
        const std::string prefix = field.text.substr(0, bytes);
        // A password is measured in its masked form, as that is what is drawn and what the caret
        // must line up with.
        return text_.measure(field.password ? masked(prefix) : prefix, px, bold);
    };
    int caretX = 0, selA = 0, selB = 0;
    if (focused) {
        caretX = offsetOf(presentation_.editing.caret);
        selA = offsetOf(presentation_.editing.selectionStart());
        selB = offsetOf(presentation_.editing.selectionEnd());
    }
    // Worked out anew from the caret in each frame. In a box 200 wide a caret at 250 scrolls the
    // text by 54 and stands at 196, leaving 4 pixels for the caret itself. Without focus caretX is
    // 0 and the start of the text shows.
    const float scroll = std::max(0.0f, caretX - (box.w - 4));
    SDL_Rect clip{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.w), static_cast<int>(box.h)};
    list_.pushClip(clip);
    if (focused && presentation_.editing.hasSelection()) {
        // Filled before the text is copied, so the letters stay on top of the selection.
        const SDL_FRect sel{box.x + selA - scroll, c.y - px * 0.62f, static_cast<float>(selB - selA), px * 1.24f};
        list_.fill(sel, {90, 140, 255, static_cast<std::uint8_t>(120 * x.alpha)});
    }
    if (!shown.empty()) {
        TextRenderer::Style st;
        st.pixelSize = px;
        st.bold = bold;
        st.color = color;
        st.align = Align::Left;
        st.wrap = false;
        if (const auto* block = text_.get(shown, st, 1 << 20, 1 << 20)) {
            const SDL_FRect dst{box.x - (empty ? 0 : scroll), c.y - block->h / 2.0f, static_cast<float>(block->w),
                                static_cast<float>(block->h)};
            list_.copy(block->texture, dst, {255, 255, 255, static_cast<std::uint8_t>(color.a * x.alpha)});
        }
    }
    if (focused) {
        const double since = now - presentation_.caretSince;
        const double inPeriod = std::fmod(since, kCaretPeriod);
        const bool on = inPeriod < kCaretPeriod * 0.6;
        // Asks for a frame just when the caret changes, not for constant redrawing: 0.25 s into
        // the period that is in 0.35 s, at 0.7 s it is in 0.3 s.
        wantFrameAt(now + (on ? kCaretPeriod * 0.6 - inPeriod : kCaretPeriod - inPeriod));
        if (on) {
            const SDL_FRect caret{box.x + caretX - scroll, c.y - px * 0.6f, std::max(2.0f, px * 0.08f), px * 1.2f};
            list_.fill(caret, {60, 40, 120, static_cast<std::uint8_t>(255 * x.alpha)});
        }
    }
    list_.popClip();
}

void SceneRenderer::drawToast(double now) {
    if (presentation_.toast.empty()) return;
    if (now >= presentation_.toastUntil) {
        presentation_.toast.clear();
        return;
    }
    const double left = presentation_.toastUntil - now;
    // The frame at that moment takes the branch above, which removes the toast.
    wantFrameAt(presentation_.toastUntil);
    Xform x;
    x.pos = {0, 720};
    // Full until the last 0.3 s, then falling evenly: 0.15 s before the end it is 0.5.
    x.alpha = static_cast<float>(std::min(1.0, left / 0.3));
    if (left < 0.3) animating_ = true;
    Text style;
    style.fontSize = 34;
    style.bold = true;
    const int textW = text_.measure(presentation_.toast, static_cast<int>(34 * ppu_), true);
    // The measured pixels are turned back into design units, since drawSprite and drawText scale
    // again. The text gets 45 units on either side, up to a total width of 1000.
    const Vec2 size{std::min(1000.0f, textW / ppu_ + 90), 96};
    drawSprite("ui_toast", x, size, kWhite, 1);
    drawText(style, x, size, presentation_.toast, kWhite);
}

}  // namespace kestrova::sdl
