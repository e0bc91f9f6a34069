#pragma once
#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/Math.h"

namespace kestrova::sdl {

// A generated picture. A fixed picture is painted into a box of `nominal`
// units and stretched to the pixels it needs; a boxed one (panels, buttons,
// windows) is painted for the box it is shown in, in design units, so its
// corners stay round whatever its shape.
struct SpriteDef {
    using Painter = std::function<void(cairo_t*)>;
    using BoxPainter = std::function<void(cairo_t*, double w, double h)>;
    SpriteDef() = default;
    SpriteDef(Vec2 n, Painter p) : nominal(n), paint(std::move(p)) {}
    SpriteDef(Vec2 n, BoxPainter p) : nominal(n), paintBox(std::move(p)) {}

    Vec2 nominal;
    std::function<void(cairo_t*)> paint;
    std::function<void(cairo_t*, double w, double h)> paintBox;
    bool boxed() const { return static_cast<bool>(paintBox); }
};

using SpriteTable = std::map<std::string, SpriteDef, std::less<>>;

// Every sprite the game names, plus the front end's own pieces ("ui_*").
const SpriteTable& spriteTable();
// Nullptr for a name no painter draws.
const SpriteDef* findSprite(std::string_view name);

// The painters, grouped by what they draw.
void addBoardArt(SpriteTable& table);
void addPieceArt(SpriteTable& table);
void addAvatarArt(SpriteTable& table);
void addInterfaceArt(SpriteTable& table);
void addMenuArt(SpriteTable& table);
void addWheelArt(SpriteTable& table);
void addShopArt(SpriteTable& table);

}  // namespace kestrova::sdl
