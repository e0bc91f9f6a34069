// The menu's shop button: a shopping bag on a round badge.
#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

void paintShop(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 200, 90), Rgb::bytes(220, 100, 20));
    // The bag and its two handles.
    roundedRect(cr, 27, 38, 42, 34, 5);
    setColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc_negative(cr, 48, 38, 10, 0, 3.14159265);
    cairo_stroke(cr);
    circle(cr, 40, 48, 3);
    circle(cr, 56, 48, 3);
    setColor(cr, Rgb::bytes(220, 100, 20));
    cairo_fill(cr);
}

}  // namespace

void addShopArt(SpriteTable& table) { table["icon_shop"] = {{96, 96}, paintShop}; }

}  // namespace kestrova::sdl
