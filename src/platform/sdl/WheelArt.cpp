// The fortune wheel: eight coloured sectors around a golden hub, the pointer
// above it and the menu's round wheel button.
#include <cmath>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSectors = 8;
// Indexed by sector, clockwise from the top: entry 0 is the top sector, entry 2 the one on the
// right.
const Rgb kSectorColours[kSectors] = {Rgb::bytes(236, 64, 90),  Rgb::bytes(255, 170, 40), Rgb::bytes(60, 180, 90),
                                      Rgb::bytes(50, 140, 240), Rgb::bytes(150, 80, 220), Rgb::bytes(255, 120, 60),
                                      Rgb::bytes(30, 190, 190), Rgb::bytes(250, 200, 40)};

// Sectors centred on the top and every 45 degrees clockwise from it, as the
// wheel's labels are placed; `size` is the box's side.
void wheelFace(cairo_t* cr, double size, double rim) {
    // r is where the sectors end and the golden rim begins: a size of 760 with a rim of 44 gives c
    // = 380 and r = 336.
    const double c = size / 2, r = c - rim;
    softShadow(cr, c, c + rim * 0.6, c - rim * 0.4, c - rim * 0.4, 0.35);
    circle(cr, c, c, c - rim * 0.2);
    fillRadial(cr, c, c, c, c * 0.7, c * 0.5, Rgb::bytes(255, 220, 110), Rgb::bytes(170, 100, 10));
    const double half = kPi / kSectors;
    for (int k = 0; k < kSectors; ++k) {
        // Angles grow clockwise because y points down, and -kPi / 2 is the top. So k = 0 is
        // centred at -90 degrees, k = 2 at 0 degrees, and each sector reaches 22.5 degrees to
        // either side.
        const double mid = -kPi / 2 + 2 * kPi * k / kSectors;
        // Starting at the centre makes the arc add a straight edge out to the rim; closing the
        // path adds the edge back.
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, r, mid - half, mid + half);
        cairo_close_path(cr);
        const Rgb col = kSectorColours[k];
        cairo_pattern_t* g = cairo_pattern_create_radial(c, c, r * 0.15, c, c, r);
        cairo_pattern_add_color_stop_rgb(g, 0, col.shade(0.35).r, col.shade(0.35).g, col.shade(0.35).b);
        cairo_pattern_add_color_stop_rgb(g, 1, col.shade(-0.15).r, col.shade(-0.15).g, col.shade(-0.15).b);
        cairo_set_source(cr, g);
        // The path is kept so that the stroke below can outline the same sector. The context holds
        // its own reference to the gradient, so ours can be released straight after the fill.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_set_line_width(cr, size * 0.006);
        cairo_stroke(cr);
    }
    // Studs on the rim between the sectors.
    for (int k = 0; k < kSectors; ++k) {
        // The extra half step puts a stud on each border: k = 0 gives -67.5 degrees, between
        // sectors 0 and 1.
        const double a = -kPi / 2 + 2 * kPi * (k + 0.5) / kSectors;
        circle(cr, c + std::cos(a) * (r + rim * 0.45), c + std::sin(a) * (r + rim * 0.45), rim * 0.22);
        setColor(cr, Rgb::bytes(255, 250, 220));
        cairo_fill(cr);
    }
    // Drawn after the sectors so that the brown ring covers the outer ends of their white
    // outlines.
    circle(cr, c, c, r);
    cairo_set_source_rgba(cr, 0.45, 0.25, 0.0, 0.9);
    cairo_set_line_width(cr, size * 0.01);
    cairo_stroke(cr);
}

void paintWheel(cairo_t* cr) { wheelFace(cr, 760, 44); }

void paintHub(cairo_t* cr) {
    circle(cr, 60, 64, 52);
    setColor(cr, Rgb::bytes(90, 50, 0), 0.5);
    cairo_fill(cr);
    circle(cr, 60, 60, 52);
    fillRadial(cr, 60, 60, 52, 44, 40, Rgb::bytes(255, 236, 150), Rgb::bytes(200, 120, 10));
    star(cr, 60, 60, 30, 13);
    setColor(cr, Rgb::bytes(255, 255, 255), 0.9);
    cairo_fill(cr);
}

// Points down at the sector under it.
void paintPointer(cairo_t* cr) {
    // The same triangle moved by (2, 6) and painted first, so it shows as a shadow behind the red
    // one.
    polygon(cr, {{10, 12}, {80, 12}, {45, 104}});
    setColor(cr, Rgb::bytes(90, 10, 20), 0.45);
    cairo_fill(cr);
    polygon(cr, {{8, 6}, {82, 6}, {45, 98}});
    fillVertical(cr, 6, 98, Rgb::bytes(255, 110, 110), Rgb::bytes(190, 20, 40));
    polygon(cr, {{8, 6}, {82, 6}, {45, 98}});
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 4);
    // With a mitred join the 4 pixel outline would run over 5 pixels past the tip at y = 98; a
    // rounded one adds only 2.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The menu's button: a small wheel in a 96 x 96 box.
void paintWheelIcon(cairo_t* cr) {
    // The face is drawn in 760 units and shrunk to 96; restoring the context lets the hub below
    // use plain box pixels. The wider rim of 60 comes out at about 7.6 pixels, where 44 would
    // leave 5.6.
    cairo_save(cr);
    cairo_scale(cr, 96.0 / 760, 96.0 / 760);
    wheelFace(cr, 760, 60);
    cairo_restore(cr);
    circle(cr, 48, 48, 11);
    fillRadial(cr, 48, 48, 11, 45, 44, Rgb::bytes(255, 236, 150), Rgb::bytes(200, 120, 10));
}

}  // namespace

// The painters use fixed coordinates, so each size here has to change together with the numbers in
// its painter.
void addWheelArt(SpriteTable& table) {
    table["fortune_wheel"] = {{760, 760}, paintWheel};
    table["wheel_hub"] = {{120, 120}, paintHub};
    table["wheel_pointer"] = {{90, 110}, paintPointer};
    table["icon_wheel"] = {{96, 96}, paintWheelIcon};
}

}  // namespace kestrova::sdl
