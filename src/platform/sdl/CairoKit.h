#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kestrova::sdl {

// Small drawing helpers shared by the generated art.
struct Rgb {
    double r = 1, g = 1, b = 1;
    static constexpr Rgb bytes(int r8, int g8, int b8) { return {r8 / 255.0, g8 / 255.0, b8 / 255.0}; }
    // Mixes towards white (k > 0) or black (k < 0).
    Rgb shade(double k) const;
};

namespace palette {
inline constexpr Rgb kRed = Rgb::bytes(250, 12, 12);
inline constexpr Rgb kBlue = Rgb::bytes(0, 86, 255);
inline constexpr Rgb kYellow = Rgb::bytes(255, 163, 0);
inline constexpr Rgb kGreen = Rgb::bytes(8, 174, 30);
inline constexpr Rgb kGold = Rgb::bytes(255, 196, 40);
inline constexpr Rgb kInk = Rgb::bytes(38, 30, 60);
// Board slots in order: bottom-left, top-left, top-right, bottom-right.
inline constexpr Rgb kSlots[4] = {kYellow, kGreen, kRed, kBlue};
}  // namespace palette

void setColor(cairo_t* cr, Rgb c, double alpha = 1);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double cx, double cy, double r);
struct Point {
    double x, y;
};
// A closed path through the points.
void polygon(cairo_t* cr, std::initializer_list<Point> points);
// Five-pointed star centred on (cx, cy), point up.
void star(cairo_t* cr, double cx, double cy, double outer, double inner);
// Vertical gradient fill of the current path, top colour to bottom colour.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1);
// Radial gradient fill of the current path, light spot at (fx, fy).
void fillRadial(cairo_t* cr, double cx, double cy, double r, double fx, double fy, Rgb light, Rgb dark);
// Soft shadow: stacked translucent ellipses.
void softShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha);
// Glossy pill or rounded box filling (0, 0, w, h): drop shadow, body gradient, top shine, rim.
void glossyBox(cairo_t* cr, double w, double h, double radius, Rgb top, Rgb bottom, Rgb rim);
// Cairo keeps premultiplied colour; SDL blends straight alpha. In place, on ARGB32 pixels.
void unpremultiply(std::uint32_t* px, std::size_t count);
// A round badge in a 96 x 96 box: shadow, gradient body, shine and rim; the
// glyph is drawn over it in white.
void badge(cairo_t* cr, Rgb light, Rgb dark);
// Bold text centred on (cx, cy) at `size` units, with an optional dark outline.
void centredText(cairo_t* cr, std::string_view text, double cx, double cy, double size, Rgb fill,
                 double outline = 0, Rgb outlineColor = palette::kInk);

}  // namespace kestrova::sdl
