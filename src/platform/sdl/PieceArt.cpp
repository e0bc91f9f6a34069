/*
 * Draws what is played with on the board: pawns, dice with their tray, shadow and arrow, the lock,
 * the crown and the place medals. addPieceArt enters them in the sprite table, pairing a size with
 * a painter that draws in that size's coordinates. Painters work from back to front on one cairo
 * context, where a plain fill or stroke clears the path, so an outlined shape is either built
 * twice or kept with a preserving call. Colours and numbers are captured by value, because the
 * loops that supply them end before a stored painter is called.
 */
#include <cmath>
#include <string>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

// The name becomes part of the sprite's key: "yellow" yields pawn_yellow and pawn_yellow_multiple,
// so renaming one renames its sprites.
struct PawnColour {
    const char* name;
    Rgb rgb;
};
constexpr PawnColour kPawnColours[] = {
    {"yellow", palette::kYellow}, {"green", palette::kGreen}, {"red", palette::kRed}, {"blue", palette::kBlue}};

// A round-headed pawn standing on a base, lit from the top left, in a 96 x 96 box.
void pawn(cairo_t* cr, Rgb c, double cx, double baseY, double k) {
    softShadow(cr, cx, baseY + 2 * k, 30 * k, 9 * k, 0.45);
    // Base.
    cairo_save(cr);
    cairo_translate(cr, cx, baseY - 4 * k);
    // A unit circle under this scale becomes an ellipse 27k by 9k. Cairo fixes path points as they
    // are added, so restoring before the fill keeps the shape while the gradient is set in
    // ordinary units, from the ellipse's top at baseY - 13k to its bottom at baseY + 5k.
    cairo_scale(cr, 27 * k, 9 * k);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    fillVertical(cr, baseY - 13 * k, baseY + 5 * k, c.shade(0.1), c.shade(-0.45));
    // Body: a flared cone under the head.
    cairo_move_to(cr, cx - 24 * k, baseY - 6 * k);
    cairo_curve_to(cr, cx - 20 * k, baseY - 26 * k, cx - 9 * k, baseY - 36 * k, cx - 8 * k, baseY - 46 * k);
    cairo_line_to(cr, cx + 8 * k, baseY - 46 * k);
    cairo_curve_to(cr, cx + 9 * k, baseY - 36 * k, cx + 20 * k, baseY - 26 * k, cx + 24 * k, baseY - 6 * k);
    // The lower edge bows downwards, in line with the round base, instead of cutting straight
    // across it.
    cairo_curve_to(cr, cx + 12 * k, baseY - 1 * k, cx - 12 * k, baseY - 1 * k, cx - 24 * k, baseY - 6 * k);
    cairo_close_path(cr);
    // The gradient runs sideways, so its y values have no effect. The lightest stop, at 0.3 of the
    // width, falls at cx - 9.6k, left of the middle.
    cairo_pattern_t* body = cairo_pattern_create_linear(cx - 24 * k, 0, cx + 24 * k, 0);
    const Rgb hi = c.shade(0.45), mid = c, lo = c.shade(-0.4);
    cairo_pattern_add_color_stop_rgb(body, 0, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(body, 0.3, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(body, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, body);
    // The path is kept so that the outline below can stroke the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    setColor(cr, c.shade(-0.55), 0.8);
    cairo_set_line_width(cr, 1.6 * k);
    cairo_stroke(cr);
    // Collar.
    cairo_save(cr);
    // The collar covers the flat top of the neck at baseY - 46k. The head, whose lower edge is at
    // baseY - 45k, is drawn after it and sits on it.
    cairo_translate(cr, cx, baseY - 45 * k);
    cairo_scale(cr, 13 * k, 4.5 * k);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    setColor(cr, c.shade(-0.3));
    cairo_fill(cr);
    // Head.
    const double hy = baseY - 62 * k, hr = 17 * k;
    circle(cr, cx, hy, hr);
    fillRadial(cr, cx, hy, hr * 1.15, cx - hr * 0.4, hy - hr * 0.45, c.shade(0.75), c.shade(-0.45));
    circle(cr, cx, hy, hr);
    setColor(cr, c.shade(-0.55), 0.8);
    cairo_set_line_width(cr, 1.6 * k);
    cairo_stroke(cr);
    // Gloss.
    cairo_save(cr);
    cairo_translate(cr, cx - hr * 0.38, hy - hr * 0.45);
    // The circle is scaled first and then turned, as cairo applies the latest transform first, so
    // the gloss is a tilted ellipse and not a skewed one.
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, hr * 0.42, hr * 0.24);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    cairo_fill(cr);
}

// The value must be 1 to 6, as value - 1 indexes the layout with no check. (x, y) is the middle of
// the face.
void pips(cairo_t* cr, int value, double x, double y, double size) {
    // Each row is a 3 by 3 grid read left to right, top to bottom; a 1 marks a pip.
    static constexpr int kLayout[6][9] = {
        {0, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 0, 1, 0, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 1, 0, 1, 0, 1}, {1, 0, 1, 1, 0, 1, 1, 0, 1}};
    const double step = size * 0.29, r = size * 0.095;
    for (int i = 0; i < 9; ++i) {
        if (!kLayout[value - 1][i]) continue;
        // The remainder gives the column and the quotient the row, shifted to -1, 0 or 1. For a 2
        // of size 104 at (64, 59) the step is 30.16, so cells 0 and 8 give about (33.8, 28.8) and
        // (94.2, 89.2).
        const double px = x + (i % 3 - 1) * step, py = y + (i / 3 - 1) * step;
        circle(cr, px, py, r);
        const Rgb pip = value == 1 ? Rgb::bytes(214, 20, 40) : Rgb::bytes(30, 26, 44);
        // The light spot is at the lower right, opposite to the light on the pawns, which makes
        // the pips look sunk in.
        fillRadial(cr, px, py, r, px + r * 0.3, py + r * 0.4, pip.shade(0.25), pip.shade(-0.3));
    }
}

// A white die with rounded edges and a bevel, in a 128 x 128 box.
void dieBody(cairo_t* cr) {
    roundedRect(cr, 10, 14, 108, 108, 24);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    roundedRect(cr, 8, 6, 112, 112, 24);
    fillVertical(cr, 6, 118, Rgb::bytes(214, 210, 220), Rgb::bytes(160, 154, 170));
    // The upper face is centred on (64, 59), the point paintDie passes to pips. It leaves 2 units
    // of the darker body above it and 8 below, which gives the die its thick lower edge.
    roundedRect(cr, 12, 8, 104, 102, 20);
    fillRadial(cr, 64, 59, 80, 44, 30, Rgb{1, 1, 1}, Rgb::bytes(226, 224, 232));
}

void paintDie(cairo_t* cr, int value) {
    dieBody(cr);
    pips(cr, value, 64, 59, 104);
}

void paintRollingDie(cairo_t* cr) {
    // Motion streaks behind a tilted die.
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 6, 40 + i * 24);
        cairo_line_to(cr, 34, 36 + i * 24);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.55 - i * 0.12);
        cairo_set_line_width(cr, 5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    cairo_translate(cr, 70, 64);
    cairo_rotate(cr, 0.35);
    cairo_scale(cr, 0.8, 0.8);
    // Read from the last call up: the box's centre goes to the origin, is shrunk to 0.8, turned by
    // 0.35 and moved to (70, 64). Nothing restores this, so the streaks come first and the die
    // must be the last thing drawn.
    cairo_translate(cr, -64, -64);
    paintDie(cr, 5);
}

void paintDiceBackground(cairo_t* cr) {
    // Drawn light so the seat's tint shows.
    roundedRect(cr, 4, 8, 152, 152, 34);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    roundedRect(cr, 4, 4, 152, 152, 34);
    fillVertical(cr, 4, 156, Rgb{1, 1, 1}, Rgb::bytes(175, 175, 175));
    roundedRect(cr, 12, 12, 136, 136, 28);
    fillVertical(cr, 12, 148, Rgb::bytes(236, 236, 236), Rgb::bytes(205, 205, 205));
    roundedRect(cr, 4, 4, 152, 152, 34);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void paintDiceShadow(cairo_t* cr) {
    // The same rounded square as the face in paintDiceBackground, so the two line up when drawn in
    // one place.
    roundedRect(cr, 4, 4, 152, 152, 34);
    cairo_set_source_rgba(cr, 0.05, 0.03, 0.12, 0.55);
    cairo_fill(cr);
}

// Points down, at the die beneath it.
void paintDiceArrow(cairo_t* cr) {
    polygon(cr, {{24, 4}, {56, 4}, {56, 34}, {74, 34}, {40, 76}, {6, 34}, {24, 34}});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, 6);
    // The outline goes first and the fill over it, which hides the inner half of the 6 unit stroke
    // and leaves 3 outside the shape. The lock and the crown below use the same order.
    cairo_stroke_preserve(cr);
    fillVertical(cr, 4, 76, Rgb::bytes(255, 240, 120), palette::kGold.shade(-0.15));
}

void paintHighlight(cairo_t* cr) {
    for (int i = 0; i < 4; ++i) {
        // Four see-through rings of radius 44 down to 36.5 overlap into a soft glow. The outermost
        // reaches 44 + 3.5 = 47.5, just inside the 96 box.
        circle(cr, 48, 48, 44 - i * 2.5);
        cairo_set_source_rgba(cr, 1, 0.95, 0.55, 0.12 + i * 0.05);
        cairo_set_line_width(cr, 7 - i);
        cairo_stroke(cr);
    }
    circle(cr, 48, 48, 38);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    circle(cr, 48, 48, 33);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_fill(cr);
}

void paintHomeLock(cairo_t* cr) {
    // The arc runs over the top from (17, 28) to (47, 28), and the two short legs go down to y 34.
    // The body starts at y 30 and is painted later, so it hides their ends.
    cairo_arc(cr, 32, 28, 15, M_PI, 2 * M_PI);
    cairo_line_to(cr, 47, 34);
    cairo_move_to(cr, 17, 34);
    cairo_line_to(cr, 17, 28);
    setColor(cr, Rgb::bytes(170, 170, 185));
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
    roundedRect(cr, 8, 30, 48, 30, 7);
    cairo_set_line_width(cr, 3);
    setColor(cr, palette::kInk);
    cairo_stroke_preserve(cr);
    fillVertical(cr, 30, 60, Rgb::bytes(255, 222, 90), Rgb::bytes(214, 140, 0));
    circle(cr, 32, 42, 5);
    setColor(cr, palette::kInk);
    cairo_fill(cr);
    cairo_rectangle(cr, 30, 44, 4, 9);
    cairo_fill(cr);
}

// Separate from the function of this name in MenuArt.cpp: both are in unnamed namespaces, so they
// do not clash when linked.
void paintCrown(cairo_t* cr) {
    polygon(cr, {{10, 88}, {6, 30}, {36, 54}, {64, 12}, {92, 54}, {122, 30}, {118, 88}});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, Rgb::bytes(140, 80, 0));
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    fillVertical(cr, 12, 88, Rgb::bytes(255, 236, 120), Rgb::bytes(235, 150, 0));
    roundedRect(cr, 8, 80, 112, 18, 6);
    setColor(cr, Rgb::bytes(140, 80, 0));
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    fillVertical(cr, 80, 98, Rgb::bytes(255, 210, 70), Rgb::bytes(205, 120, 0));
    // These repeat the three upper points of the outline, so the beads sit on the tips; move them
    // together.
    const double tips[3][2] = {{6, 30}, {64, 12}, {122, 30}};
    for (auto& t : tips) {
        circle(cr, t[0], t[1], 7);
        fillRadial(cr, t[0], t[1], 7, t[0] - 2, t[1] - 2, Rgb{1, 1, 1}, palette::kGold);
    }
    const Rgb gems[3] = {palette::kRed, palette::kBlue, palette::kGreen};
    for (int i = 0; i < 3; ++i) {
        const double gx = 34 + i * 30;
        circle(cr, gx, 67, 7);
        fillRadial(cr, gx, 67, 8, gx - 2, 64, gems[i].shade(0.6), gems[i].shade(-0.2));
    }
}

// The place must be 1 to 4, as place - 1 indexes kMedal unchecked. Places 3 and 4 share the green
// ribbon.
void paintPlace(cairo_t* cr, int place) {
    static const Rgb kMedal[4] = {Rgb::bytes(255, 200, 40), Rgb::bytes(200, 206, 218), Rgb::bytes(214, 130, 70),
                                  Rgb::bytes(110, 140, 190)};
    const Rgb c = kMedal[place - 1];
    // Ribbon tails.
    const Rgb ribbon = place == 1 ? palette::kRed : (place == 2 ? palette::kBlue : palette::kGreen);
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, 48 + side * 8, 60);
        cairo_line_to(cr, 48 + side * 30, 120);
        cairo_line_to(cr, 48 + side * 18, 112);
        cairo_line_to(cr, 48 + side * 10, 124);
        // Each tail's upper edge reaches 6 units past the middle, so the two cross behind the
        // medal. The right one is drawn second, in a darker shade.
        cairo_line_to(cr, 48 - side * 6, 64);
        cairo_close_path(cr);
        setColor(cr, ribbon.shade(side < 0 ? 0 : -0.2));
        cairo_fill(cr);
    }
    // The dark disc is 2 units larger and 2 lower than the face, so both start at y 6 but it ends
    // at 94 against 90, which shows as a thick lower edge.
    circle(cr, 48, 50, 44);
    setColor(cr, c.shade(-0.45));
    cairo_fill(cr);
    circle(cr, 48, 48, 42);
    fillRadial(cr, 48, 48, 46, 34, 30, c.shade(0.6), c.shade(-0.15));
    circle(cr, 48, 48, 33);
    setColor(cr, c.shade(-0.25), 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    centredText(cr, std::to_string(place), 48, 49, 44, Rgb{1, 1, 1}, 6, c.shade(-0.55));
}

}  // namespace

void addPieceArt(SpriteTable& table) {
    for (const auto& pc : kPawnColours) {
        const Rgb c = pc.rgb;
        table[std::string("pawn_") + pc.name] = {{96, 96}, [c](cairo_t* cr) { pawn(cr, c, 48, 86, 1.0); }};
        table[std::string("pawn_") + pc.name + "_multiple"] = {{96, 96}, [c](cairo_t* cr) {
            // The upper pawn is drawn first, so the lower one, standing at y 90, overlaps it and
            // looks nearer.
            pawn(cr, c, 34, 74, 0.86);
            pawn(cr, c, 60, 90, 0.86);
            // A badge that tells a joint from two pawns sharing a square.
            circle(cr, 78, 20, 15);
            setColor(cr, Rgb{1, 1, 1});
            cairo_fill_preserve(cr);
            setColor(cr, c.shade(-0.4));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            centredText(cr, "2", 78, 20, 20, c.shade(-0.4));
        }};
    }
    table["pawn_highlight"] = {{96, 96}, paintHighlight};
    // The bounds match what pips accepts, as those of the place loop below match kMedal.
    for (int v = 1; v <= 6; ++v)
        table["dice_" + std::to_string(v)] = {{128, 128}, [v](cairo_t* cr) { paintDie(cr, v); }};
    table["dice_rolling"] = {{128, 128}, paintRollingDie};
    table["dice_background"] = {{160, 160}, paintDiceBackground};
    table["dice_shadow"] = {{160, 160}, paintDiceShadow};
    table["dice_arrow"] = {{80, 80}, paintDiceArrow};
    table["home_lock"] = {{64, 64}, paintHomeLock};
    table["crown"] = {{128, 104}, paintCrown};
    for (int p = 1; p <= 4; ++p)
        table["place_" + std::to_string(p)] = {{96, 128}, [p](cairo_t* cr) { paintPlace(cr, p); }};
}

}  // namespace kestrova::sdl
