/*
 * Gathers the painters' sprites into one table, built on the first lookup and unchanged from then
 * on, so a pointer from findSprite() stays good afterwards.
 */
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

const SpriteTable& spriteTable() {
    static const SpriteTable table = [] {
        SpriteTable t;
        addBoardArt(t);
        addPieceArt(t);
        addAvatarArt(t);
        addInterfaceArt(t);
        addMenuArt(t);
        addWheelArt(t);
        addShopArt(t);
        return t;
    }();
    return table;
}

const SpriteDef* findSprite(std::string_view name) {
    const auto& t = spriteTable();
    auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

}  // namespace kestrova::sdl
