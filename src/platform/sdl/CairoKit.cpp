/*
 * Wraps Cairo in small shape, fill and composite helpers. Shape helpers append a closed subpath to
 * the context's current path without clearing what is there; fill helpers paint that path and then
 * clear it. So a caller builds a shape, fills it, and builds it again for another coat. The
 * composites (shadow, text, box, badge) follow the same pattern and layer their coats from back to
 * front. unpremultiply stands apart and works on finished pixels.
 */
#include "platform/sdl/CairoKit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrova::sdl {

// k should stay within -1 to 1, which gives black to white and keeps channels in 0..1. A channel
// of 0.2 with k = 0.25 becomes 0.2 + 0.8 * 0.25 = 0.4; 0.5 with k = -0.2 also becomes 0.4.
Rgb Rgb::shade(double k) const {
    if (k >= 0) return {r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k};
    return {r * (1 + k), g * (1 + k), b * (1 + k)};
}

void setColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius so opposite corners cannot overlap: a 10 by 6 box with r = 5 gets 3, and its
    // ends become half circles.
    r = std::min(r, std::min(w, h) / 2);
    // Without a new subpath, Cairo would draw a line from the old current point to the first arc.
    // The straight sides come from that same joining between the four arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, std::initializer_list<Point> points) {
    cairo_new_sub_path(cr);
    // After cairo_new_sub_path there is no current point, so the first line_to acts as a move.
    for (const Point& p : points) cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting at -90, which is up because y grows downwards.
        // Even ones use the outer radius, odd ones the inner.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference, so the pattern can be released here. It stays the
    // current source until the caller sets another.
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
}

void fillRadial(cairo_t* cr, double cx, double cy, double r, double fx, double fy, Rgb light, Rgb dark) {
    // Blends from a small circle around the light spot to the full circle around (cx, cy). Keep
    // the spot well inside the full circle, or the gradient may not cover the whole shape.
    cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, r * 0.05, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
}

void softShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    constexpr int kLayers = 6;
    for (int i = 0; i < kLayers; ++i) {
        // The layers shrink from full size to 0.4, so only the middle gets all six coats: alpha
        // 0.3 gives 0.05 a layer and about 0.26 there.
        const double k = 1.0 - i * 0.12;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx * k, ry * k);
        circle(cr, 0, 0, 1);
        // Restoring drops the scale but keeps the path. rx and ry must not be zero, since Cairo
        // rejects such a scale and puts the context in an error state.
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / kLayers);
        cairo_fill(cr);
    }
}

void centredText(cairo_t* cr, std::string_view text, double cx, double cy, double size, Rgb fill,
                 double outline, Rgb outlineColor) {
    // Cairo needs a null-terminated string, which a string_view does not promise.
    const std::string s(text);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Centres the inked box, not the advance width: with cx 100, width 40 and bearing 2 the pen
    // starts at 78 and the ink spans 80 to 120.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, s.c_str());
    if (outline > 0) {
        setColor(cr, outlineColor);
        cairo_set_line_width(cr, outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Stroked before the fill, which hides the inner half: an outline of 6 shows as about 3.
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
}

void glossyBox(cairo_t* cr, double w, double h, double radius, Rgb top, Rgb bottom, Rgb rim) {
    // The height of the dark edge left showing below the body: 7 for h = 100, but never under 3.
    const double depth = std::max(3.0, h * 0.07);
    roundedRect(cr, 2, depth + 1, w - 4, h - depth - 3, radius);
    setColor(cr, bottom.shade(-0.45));
    cairo_fill(cr);
    roundedRect(cr, 2, 2, w - 4, h - depth - 4, radius);
    fillVertical(cr, 2, h - depth, top, bottom);
    // The side inset follows the height, so wide boxes keep the same shine margin as narrow ones.
    roundedRect(cr, 2 + h * 0.08, 4, w - 4 - h * 0.16, (h - depth) * 0.42, radius * 0.8);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
    cairo_fill(cr);
    roundedRect(cr, 3, 3, w - 6, h - depth - 6, radius);
    setColor(cr, rim, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void badge(cairo_t* cr, Rgb light, Rgb dark) {
    // Sits 5 lower than the face, leaving a dark crescent that ends at 52 + 44 = 96, the bottom of
    // the box.
    circle(cr, 48, 52, 44);
    setColor(cr, dark.shade(-0.5));
    cairo_fill(cr);
    circle(cr, 48, 47, 44);
    fillRadial(cr, 48, 47, 52, 34, 28, light, dark);
    cairo_save(cr);
    cairo_translate(cr, 48, 25);
    cairo_scale(cr, 27, 12);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
    cairo_fill(cr);
    circle(cr, 48, 47, 43);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}


// Run it once per buffer, since a second pass would brighten translucent pixels again.
void unpremultiply(std::uint32_t* px, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = px[i];
        const std::uint32_t a = p >> 24;
        // Alpha 0 would divide by zero, and alpha 255 needs no change.
        if (a == 0 || a == 255) continue;
        // A stored 64 at alpha 128 becomes 127, rounded down. The cap keeps a channel larger than
        // its alpha from spilling into the next byte.
        const std::uint32_t r = std::min(255u, ((p >> 16) & 0xFF) * 255 / a);
        const std::uint32_t g = std::min(255u, ((p >> 8) & 0xFF) * 255 / a);
        const std::uint32_t b = std::min(255u, (p & 0xFF) * 255 / a);
        px[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

}  // namespace kestrova::sdl
