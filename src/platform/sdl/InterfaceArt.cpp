/*
 * Draws the interface sprites (buttons, panels, bubbles, badges, emoji) as vector shapes with
 * Cairo and registers them by name in a SpriteTable. The painters come in two kinds: some use
 * fixed coordinates that suit just the size given in their table entry, others receive a width and
 * height and derive their corners and insets from them. Each builds its picture back to front, a
 * shadow or rim first, then the body, then highlights and outlines, so the order of the fills
 * matters. The painters keep no state between calls, but several leave line width, caps or source
 * colour changed on the context.
 */
#include <algorithm>
#include <cmath>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

const Rgb kNight = Rgb::bytes(34, 22, 84);
const Rgb kViolet = Rgb::bytes(88, 52, 180);

void paintButton(cairo_t* cr, double w, double h) {
    glossyBox(cr, w, h, h / 2, Rgb::bytes(120, 230, 80), Rgb::bytes(20, 150, 40), Rgb::bytes(200, 255, 170));
}

// Made for a 96-unit box. The dark disc sits 6 units below the face and ends at 52 + 44 = 96, the
// bottom edge, so a brown rim shows under the orange face like the side of a raised button.
void paintRoundButton(cairo_t* cr) {
    circle(cr, 48, 52, 44);
    setColor(cr, Rgb::bytes(150, 60, 0));
    cairo_fill(cr);
    circle(cr, 48, 46, 44);
    fillRadial(cr, 48, 46, 52, 34, 28, Rgb::bytes(255, 210, 90), Rgb::bytes(240, 110, 10));
    cairo_save(cr);
    cairo_translate(cr, 48, 26);
    cairo_scale(cr, 28, 14);
    circle(cr, 0, 0, 1);
    // Cairo transforms path points as they are added, so the unit circle is already a 56 by 28
    // ellipse around (48, 26) and survives the restore. Without the restore the next circle and
    // its line width would be scaled too.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_fill(cr);
    circle(cr, 48, 46, 43);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// Frosted glass: light, so a tint gives it the tint's own colour.
void paintPanel(cairo_t* cr, double w, double h) {
    // A quarter of the shorter side, at most 28: the registered 320 by 160 gets min(28, 40) = 28,
    // while a box 80 high gets 20.
    const double r = std::min(28.0, std::min(w, h) * 0.25);
    roundedRect(cr, 2, 6, w - 4, h - 8, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    cairo_fill(cr);
    roundedRect(cr, 2, 2, w - 4, h - 8, r);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.3);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.14);
    cairo_set_source(cr, p);
    // Keeps the path, so the outline below is stroked on the same rounded box. The body is mostly
    // transparent, which lets the shadow drawn under it darken the panel as well.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// Three nested boxes: a shadow 10 units lower, a gold frame, and the violet inside. The inner box
// is inset 12 units further than the frame on all four sides (16 against 4 at the top, h - 24
// against h - 12 at the bottom), and that difference is the visible border.
void paintWindow(cairo_t* cr, double w, double h) {
    const double r = std::min(44.0, std::min(w, h) * 0.1);
    roundedRect(cr, 4, 14, w - 8, h - 16, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    roundedRect(cr, 4, 4, w - 8, h - 16, r);
    fillVertical(cr, 4, h - 12, Rgb::bytes(255, 214, 90), Rgb::bytes(214, 120, 10));
    roundedRect(cr, 16, 16, w - 32, h - 40, r * 0.75);
    fillVertical(cr, 16, h - 24, kViolet.shade(0.1), kNight);
    // A light band behind the title.
    roundedRect(cr, 16, 16, w - 32, std::min(150.0, h * 0.16), r * 0.75);
    // At the registered height of 1000 the band is min(150, 160) = 150 units; a window 500 high
    // gets 80.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
    cairo_fill(cr);
    roundedRect(cr, 16, 16, w - 32, h - 40, r * 0.75);
    cairo_set_source_rgba(cr, 0.35, 0.2, 0, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// The tail is taken out of the given height, not added to it: at h = 140 it gets min(30, 35) = 30
// units and the body works with the remaining 110. The tail leaves the body left of the middle,
// between 20 % and 36 % of the width.
void paintBubble(cairo_t* cr, double w, double h) {
    const double tail = std::min(30.0, h * 0.25);
    const double bh = h - tail;
    const double r = std::min(30.0, bh * 0.4);
    roundedRect(cr, 3, 5, w - 6, bh - 6, r);
    cairo_move_to(cr, w * 0.2, bh - 8);
    cairo_line_to(cr, w * 0.14, h - 2);
    cairo_line_to(cr, w * 0.36, bh - 8);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    roundedRect(cr, 3, 2, w - 6, bh - 6, r);
    cairo_move_to(cr, w * 0.2, bh - 10);
    cairo_line_to(cr, w * 0.13, h - 5);
    cairo_line_to(cr, w * 0.36, bh - 10);
    cairo_close_path(cr);
    fillVertical(cr, 2, h, Rgb{1, 1, 1}, Rgb::bytes(232, 236, 248));
}

// The same bubble with its tail up, for a speaker above it.
void paintBubbleUp(cairo_t* cr, double w, double h) {
    // Translating by h and then scaling y by -1 sends (x, y) to (x, h - y), so the tail's tip at h
    // - 5 comes out at 5, near the top. The order matters: scaling first would move the drawing
    // out of the box.
    cairo_save(cr);
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
    paintBubble(cr, w, h);
    cairo_restore(cr);
}

// The two darker ends are drawn first and the banner over them. Each end is 1.6 folds wide and the
// banner starts 0.8 folds in, so it hides the inner half of both. At 320 by 90 a fold is min(45,
// 38.4) = 38.4 units.
void paintPrizeBadge(cairo_t* cr, double w, double h) {
    // A banner with folded ends.
    const double fold = std::min(h * 0.5, w * 0.12);
    for (int side = 0; side < 2; ++side) {
        const double x = side ? w - fold * 1.6 : 0;
        cairo_move_to(cr, x, h * 0.3);
        cairo_line_to(cr, x + fold * 1.6, h * 0.3);
        cairo_line_to(cr, x + fold * 1.6, h);
        cairo_line_to(cr, x, h);
        cairo_line_to(cr, side ? x + fold * 1.6 - fold * 0.6 + fold * 0.6 : x + fold * 0.6, h * 0.65);
        cairo_close_path(cr);
        setColor(cr, Rgb::bytes(170, 20, 40));
        cairo_fill(cr);
    }
    roundedRect(cr, fold * 0.8, 0, w - fold * 1.6, h * 0.82, h * 0.2);
    fillVertical(cr, 0, h * 0.82, Rgb::bytes(255, 90, 90), Rgb::bytes(200, 20, 40));
    roundedRect(cr, fold * 0.8 + 4, 4, w - fold * 1.6 - 8, h * 0.82 - 8, h * 0.17);
    cairo_set_source_rgba(cr, 1, 0.85, 0.4, 0.9);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void paintCoin(cairo_t* cr) {
    // The rim disc lies 4 units below the face and ends at 35 + 29 = 64, the bottom of the coin's
    // box.
    circle(cr, 32, 35, 29);
    setColor(cr, Rgb::bytes(170, 90, 0));
    cairo_fill(cr);
    circle(cr, 32, 31, 29);
    fillRadial(cr, 32, 31, 34, 22, 20, Rgb::bytes(255, 246, 160), Rgb::bytes(235, 150, 0));
    circle(cr, 32, 31, 21);
    setColor(cr, Rgb::bytes(200, 120, 0), 0.8);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    star(cr, 32, 32, 13, 6);
    setColor(cr, Rgb::bytes(255, 250, 210));
    cairo_fill(cr);
}

void paintLeftRoom(cairo_t* cr) {
    circle(cr, 48, 48, 44);
    fillRadial(cr, 48, 48, 50, 36, 30, Rgb::bytes(255, 120, 110), Rgb::bytes(180, 20, 30));
    circle(cr, 48, 48, 43);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // A door with an arrow leaving it.
    roundedRect(cr, 26, 24, 26, 48, 3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // The shaft and the head are two open subpaths stroked together, with the white and the width
    // of 5 still set from the door. The shaft starts inside the door, whose right side is at x =
    // 52, and crosses it.
    cairo_move_to(cr, 42, 48);
    cairo_line_to(cr, 70, 48);
    cairo_move_to(cr, 61, 38);
    cairo_line_to(cr, 71, 48);
    cairo_line_to(cr, 61, 58);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Over an avatar whose player has lost the game server: the face dimmed, a
// circling arrow in amber.
void paintReconnecting(cairo_t* cr) {
    circle(cr, 48, 48, 44);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.12, 0.62);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 0.78, 0.25);
    cairo_set_line_width(cr, 7);
    // The arc starts near (57, 26) and sweeps 5.1 of the full 6.28 radians, clockwise because y
    // grows downwards. That leaves a gap of about 68 degrees, and the head sits at the starting
    // end; moving the start angle means moving the head's fixed points too.
    cairo_arc(cr, 48, 48, 24, -1.2, 3.9);
    cairo_stroke(cr);
    // The arrow's head at the arc's open end.
    cairo_move_to(cr, 62, 16);
    cairo_line_to(cr, 60, 32);
    cairo_line_to(cr, 75, 29);
    cairo_stroke(cr);
}

void paintTipPanel(cairo_t* cr, double w, double h) {
    // At the registered 400 by 100 this is min(22, 30) = 22; from a height of about 73 downwards
    // the corners shrink with the panel.
    const double r = std::min(22.0, h * 0.3);
    roundedRect(cr, 2, 5, w - 4, h - 7, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    roundedRect(cr, 2, 2, w - 4, h - 7, r);
    fillVertical(cr, 2, h - 5, Rgb::bytes(255, 250, 230), Rgb::bytes(250, 226, 170));
    // The outline runs one unit inside the body, so its 2.5-unit line, reaching 1.25 units
    // outwards, covers the body's edge.
    roundedRect(cr, 3, 3, w - 6, h - 9, r);
    setColor(cr, Rgb::bytes(200, 140, 40));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void paintBackground(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h * 0.42, w * 0.1, w / 2, h * 0.45, h * 0.75);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.3, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 0.55, 0.2, 0.12, 0.52);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.05, 0.24);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Rays from the centre, faint.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h * 0.45);
    // Stepping by 2 through 24 slices of 15 degrees gives 12 rays with equal gaps. The arc is
    // joined to the centre by a straight line from the current point, which makes each one a
    // wedge, and one fill paints them all. The radius h carries them past the corners of a 1080 by
    // 1920 screen, the farthest being about 1186 units away.
    for (int i = 0; i < 24; i += 2) {
        const double a0 = i * M_PI / 12, a1 = (i + 1) * M_PI / 12;
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, h, a0, a1);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.035);
    cairo_fill(cr);
    cairo_restore(cr);
    // Scattered sparkles.
    unsigned seed = 7;
    // The fixed seed scatters the dots the same way on each call; unsigned arithmetic wraps, which
    // the generator relies on. The shift drops the low bits, which repeat quickly in such a
    // generator. The first step turns 7 into 3429651764, shifted 13397077, modulo 1000 gives 77,
    // so x is 0.077 of the width.
    for (int i = 0; i < 70; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % 1000 / 1000.0 * w;
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % 1000 / 1000.0 * h;
        // Radius cycles through 1.5 to 4.5 and opacity through 0.06 to 0.18; with periods of 4 and
        // 5 the pairing repeats after 20 dots.
        const double r = 1.5 + (i % 4);
        circle(cr, x, y, r);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.06 + (i % 5) * 0.03);
        cairo_fill(cr);
    }
}

void paintClockRing(cairo_t* cr) {
    circle(cr, 100, 100, 98);
    circle(cr, 100, 100, 82);
    // Under the even-odd rule a point inside both circles counts twice and stays empty, so only
    // the band between radius 82 and 98 is filled and the middle remains transparent.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 200, 200);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 1, 0.35);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.7, 0.2);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Back to Cairo's default, so the ring's rule doesn't carry over to later fills on this
    // context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    circle(cr, 100, 100, 97);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// The front end's own pieces.
void paintMissing(cairo_t* cr, double w, double h) {
    // At the registered 64 by 64 the corner radius is min(16, 12.8) = 12.8.
    roundedRect(cr, 1, 1, w - 2, h - 2, std::min(16.0, std::min(w, h) * 0.2));
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_fill(cr);
}

void paintToast(cairo_t* cr, double w, double h) {
    roundedRect(cr, 1, 1, w - 2, h - 2, h / 2);
    cairo_set_source_rgba(cr, 0.08, 0.06, 0.16, 0.88);
    // The path has to outlive the fill because the light border is stroked along it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void paintInputBox(cairo_t* cr, double w, double h) {
    roundedRect(cr, 2, 2, w - 4, h - 4, std::min(18.0, h * 0.3));
    fillVertical(cr, 2, h - 2, Rgb::bytes(236, 232, 248), Rgb{1, 1, 1});
    // The box is built again for the border instead of counting on fillVertical to leave the path
    // in place; both calls must keep the same numbers or the border drifts off the fill.
    roundedRect(cr, 2, 2, w - 4, h - 4, std::min(18.0, h * 0.3));
    setColor(cr, kViolet.shade(0.2));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void paintToggle(cairo_t* cr, double w, double h, bool on) {
    const double r = h / 2 - 2;
    roundedRect(cr, 2, 2, w - 4, h - 4, r);
    if (on)
        fillVertical(cr, 2, h - 2, Rgb::bytes(90, 220, 90), Rgb::bytes(20, 150, 40));
    else
        fillVertical(cr, 2, h - 2, Rgb::bytes(150, 150, 165), Rgb::bytes(100, 100, 115));
    // The knob's centre sits one track radius in from either end. At 120 by 64 the radius is 30,
    // so the knob is at 88 when on and 32 when off, and its own radius of 26 leaves 4 units of
    // track showing around it.
    const double kx = on ? w - 2 - r : 2 + r;
    circle(cr, kx, h / 2, r - 4);
    fillRadial(cr, kx, h / 2, r, kx - r * 0.3, h / 2 - r * 0.3, Rgb{1, 1, 1}, Rgb::bytes(210, 210, 220));
}

// The emoji: twelve faces on a 96-unit box, told apart by their eyes, mouth
// and what they wear.
enum class Eyes { Dots, Wink, Happy, Hearts, Shades, Wide, Cross };
enum class Mouth { Smile, Grin, Open, Frown, Flat, Tongue, Kiss, Ooh };
// Tears and the angry look are separate from eyes and mouth, so they can be combined with any of
// them; a row that omits them gets neither.
struct Face {
    Eyes eyes;
    Mouth mouth;
    bool tear = false;   // laughing to tears
    bool angry = false;  // red face and brows
};
// A row's position is its number within a pack and so part of the sprite name: face 3 of pack 2 is
// emoji_27. Reordering rows changes what existing names show, and a different row count shifts the
// numbers of the later packs. With fewer than 12 rows the array still compiles, the rest becoming
// Dots with Smile.
constexpr Face kFaces[12] = {
    {Eyes::Dots, Mouth::Smile},  {Eyes::Happy, Mouth::Grin},  {Eyes::Happy, Mouth::Open, true},
    {Eyes::Wink, Mouth::Smile},  {Eyes::Hearts, Mouth::Smile}, {Eyes::Shades, Mouth::Smile},
    {Eyes::Wide, Mouth::Ooh},    {Eyes::Dots, Mouth::Frown},  {Eyes::Dots, Mouth::Frown, false, true},
    {Eyes::Wink, Mouth::Tongue}, {Eyes::Dots, Mouth::Kiss},   {Eyes::Cross, Mouth::Flat},
};

// Only adds the closed path; the caller sets the colour and fills. The two curves mirror each
// other around cx, from the tip at cy + r to the notch at cy - 0.45 r: for r = 9 at y = 38 that is
// 47 and about 34.
void heart(cairo_t* cr, double cx, double cy, double r) {
    cairo_move_to(cr, cx, cy + r);
    cairo_curve_to(cr, cx - r * 1.6, cy - r * 0.2, cx - r * 0.7, cy - r * 1.5, cx, cy - r * 0.45);
    cairo_curve_to(cr, cx + r * 0.7, cy - r * 1.5, cx + r * 1.6, cy - r * 0.2, cx, cy + r);
    cairo_close_path(cr);
}

// The skin of each emoji pack: the free yellow one, then the packs the shop
// sells, each the same twelve faces in its own colours (light, dark).
struct Skin {
    Rgb light, dark;
};
// The index is the pack number p in the emoji names, so new packs belong at the end, where they
// leave existing numbers alone.
constexpr Skin kSkins[6] = {
    {Rgb::bytes(255, 236, 120), Rgb::bytes(245, 170, 20)},  {Rgb::bytes(150, 220, 255), Rgb::bytes(40, 120, 230)},
    {Rgb::bytes(170, 245, 150), Rgb::bytes(40, 165, 60)},   {Rgb::bytes(255, 190, 225), Rgb::bytes(225, 80, 150)},
    {Rgb::bytes(215, 185, 255), Rgb::bytes(130, 70, 220)},  {Rgb::bytes(255, 215, 170), Rgb::bytes(200, 110, 50)},
};

// Paints shadow, skin, eyes and brows, glasses, tears, mouth and rim, in that order. From the eyes
// on, ink colour and a line width of 5 are the standing state: a branch that changes either while
// the eyes are being drawn has to put it back, since the brows and the second eye depend on it.
void paintEmoji(cairo_t* cr, const Face& f, const Skin& skin) {
    const Rgb ink = Rgb::bytes(70, 40, 20);
    circle(cr, 48, 50, 44);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    circle(cr, 48, 47, 43);
    // The red face replaces the pack's skin, so the angry face looks alike in all the packs
    // (emoji_8, emoji_20 and so on).
    if (f.angry)
        fillRadial(cr, 48, 47, 48, 36, 30, Rgb::bytes(255, 150, 90), Rgb::bytes(225, 50, 30));
    else
        fillRadial(cr, 48, 47, 48, 36, 30, skin.light, skin.dark);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, ink);
    cairo_set_line_width(cr, 5);
    for (int side = 0; side < 2; ++side) {
        const double x = side == 0 ? 33 : 63, y = 38;
        // Only the right eye closes; the left one falls through to the plain dot below.
        const bool wink = f.eyes == Eyes::Wink && side == 1;
        if (f.eyes == Eyes::Happy || wink) {
            cairo_move_to(cr, x - 8, y + 3);
            cairo_curve_to(cr, x - 4, y - 6, x + 4, y - 6, x + 8, y + 3);
            cairo_stroke(cr);
        } else if (f.eyes == Eyes::Hearts) {
            heart(cr, x, y, 9);
            cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
            cairo_fill(cr);
            setColor(cr, ink);
        } else if (f.eyes == Eyes::Wide) {
            circle(cr, x, y, 8);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            setColor(cr, ink);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            circle(cr, x, y + 1, 4);
            cairo_fill(cr);
            // The white of the eye needed a thinner outline; the width goes back to 5 for what
            // follows.
            cairo_set_line_width(cr, 5);
        } else if (f.eyes == Eyes::Cross) {
            cairo_move_to(cr, x - 6, y - 6);
            cairo_line_to(cr, x + 6, y + 6);
            cairo_move_to(cr, x + 6, y - 6);
            cairo_line_to(cr, x - 6, y + 6);
            cairo_stroke(cr);
        } else if (f.eyes != Eyes::Shades) {
            // Reached by Dots and by the open eye of a wink. Shades draws nothing here because the
            // glasses cover both eyes at once after the loop. The scale makes the eye 10 wide and
            // 14 high.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, 1, 1.4);
            circle(cr, 0, 0, 5);
            cairo_restore(cr);
            cairo_fill(cr);
        }
        if (f.angry) {
            // The brow's outer end is at y = 24 and its inner end at y = 30, so both slope down
            // towards the nose; the x offsets swap sign to mirror them.
            cairo_move_to(cr, side == 0 ? x - 10 : x + 10, y - 14);
            cairo_line_to(cr, side == 0 ? x + 7 : x - 7, y - 8);
            cairo_stroke(cr);
        }
    }
    if (f.eyes == Eyes::Shades) {
        roundedRect(cr, 18, 30, 26, 16, 6);
        roundedRect(cr, 52, 30, 26, 16, 6);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
        cairo_fill(cr);
        // The bridge closes the gap between the lenses, which end at 18 + 26 = 44 and start again
        // at 52, in the same dark colour.
        cairo_move_to(cr, 44, 36);
        cairo_line_to(cr, 52, 36);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 5);
    }
    if (f.tear)
        for (double x : {14.0, 82.0}) {
            cairo_move_to(cr, x, 44);
            cairo_curve_to(cr, x - 7, 54, x - 5, 62, x, 62);
            cairo_curve_to(cr, x + 5, 62, x + 7, 54, x, 44);
            cairo_set_source_rgb(cr, 0.35, 0.7, 1);
            cairo_fill(cr);
        }
    // The glasses and the tears leave their own colour set, so ink has to be chosen again before
    // the mouth.
    setColor(cr, ink);
    // There is no default, so a Mouth value added without a case here would give a face with no
    // mouth. The cases may leave colour and width changed, since the rim after the switch sets
    // both itself.
    switch (f.mouth) {
        case Mouth::Smile:
            cairo_move_to(cr, 30, 60);
            cairo_curve_to(cr, 38, 72, 58, 72, 66, 60);
            cairo_stroke(cr);
            break;
        // Both share the filled mouth and the white strip of teeth; only Open adds the tongue. The
        // extra 3-unit stroke uses the round joins to soften the mouth's sharp corners.
        case Mouth::Grin:
        case Mouth::Open:
            cairo_move_to(cr, 26, 56);
            cairo_curve_to(cr, 30, 82, 66, 82, 70, 56);
            cairo_close_path(cr);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            cairo_move_to(cr, 29, 58);
            cairo_line_to(cr, 67, 58);
            cairo_line_to(cr, 65, 64);
            cairo_curve_to(cr, 55, 66, 41, 66, 31, 64);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            if (f.mouth == Mouth::Open) {
                circle(cr, 48, 74, 6);
                cairo_set_source_rgb(cr, 0.95, 0.35, 0.4);
                cairo_fill(cr);
            }
            break;
        case Mouth::Frown:
            cairo_move_to(cr, 32, 70);
            cairo_curve_to(cr, 40, 60, 56, 60, 64, 70);
            cairo_stroke(cr);
            break;
        case Mouth::Flat:
            cairo_move_to(cr, 34, 66);
            cairo_line_to(cr, 62, 66);
            cairo_stroke(cr);
            break;
        case Mouth::Tongue:
            cairo_move_to(cr, 30, 60);
            cairo_curve_to(cr, 38, 70, 58, 70, 66, 60);
            cairo_stroke(cr);
            // Painted after the lip line, so the tongue covers the part of it that it hangs from.
            roundedRect(cr, 46, 64, 14, 16, 7);
            cairo_set_source_rgb(cr, 0.95, 0.35, 0.4);
            cairo_fill(cr);
            break;
        case Mouth::Kiss:
            cairo_move_to(cr, 44, 58);
            cairo_curve_to(cr, 54, 60, 54, 66, 46, 66);
            cairo_curve_to(cr, 54, 67, 54, 74, 44, 75);
            cairo_stroke(cr);
            heart(cr, 68, 66, 7);
            cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
            cairo_fill(cr);
            break;
        case Mouth::Ooh:
            // Scaling the circle of radius 7 gives an opening 14 wide and about 18 high; the
            // restore keeps the stretch away from the rim.
            cairo_save(cr);
            cairo_translate(cr, 48, 67);
            cairo_scale(cr, 1, 1.3);
            circle(cr, 0, 0, 7);
            cairo_restore(cr);
            cairo_fill(cr);
            break;
    }
    // Drawn last so that the pale rim lies over the edge of the skin: the line covers radius 41.75
    // to 43.25 around a face of radius 43.
    circle(cr, 48, 47, 42.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

}  // namespace

// The size in an entry of a fixed-coordinate painter must match the numbers inside it: 96 for
// those centred on 48, 64 for the coin, 200 for the clock ring. Changing such a size alone would
// leave the drawing off centre or cut off. The entries wrapped in BoxPainter work out their layout
// from the width and height they are called with.
void addInterfaceArt(SpriteTable& table) {
    table["clock_ring"] = {{200, 200}, paintClockRing};
    table["panel"] = {{320, 160}, SpriteDef::BoxPainter(paintPanel)};
    table["window"] = {{900, 1000}, SpriteDef::BoxPainter(paintWindow)};
    table["button"] = {{360, 120}, SpriteDef::BoxPainter(paintButton)};
    table["button_round"] = {{96, 96}, paintRoundButton};
    table["bubble"] = {{320, 140}, SpriteDef::BoxPainter(paintBubble)};
    table["bubble_up"] = {{320, 140}, SpriteDef::BoxPainter(paintBubbleUp)};
    table["badge_prize"] = {{320, 90}, SpriteDef::BoxPainter(paintPrizeBadge)};
    table["coin"] = {{64, 64}, paintCoin};
    table["left_room"] = {{96, 96}, paintLeftRoom};
    table["reconnecting"] = {{96, 96}, paintReconnecting};
    // Emoji entry p * 12 + i: face i in pack p's skin.
    for (std::size_t p = 0; p < std::size(kSkins); ++p)
        for (std::size_t i = 0; i < std::size(kFaces); ++i)
            table["emoji_" + std::to_string(p * std::size(kFaces) + i)] = {
                {96, 96}, [p, i](cairo_t* cr) { paintEmoji(cr, kFaces[i], kSkins[p]); }};
    table["tip_panel"] = {{400, 100}, SpriteDef::BoxPainter(paintTipPanel)};
    table["background"] = {{1080, 1920}, SpriteDef::BoxPainter(paintBackground)};
    table["ui_missing"] = {{64, 64}, SpriteDef::BoxPainter(paintMissing)};
    table["ui_toast"] = {{600, 90}, SpriteDef::BoxPainter(paintToast)};
    table["ui_input"] = {{600, 100}, SpriteDef::BoxPainter(paintInputBox)};
    // A box painter takes only a context and a size, so a small lambda fixes the on flag and one
    // painter serves both toggle sprites.
    table["ui_toggle_on"] = {{120, 64}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) { paintToggle(cr, w, h, true); })};
    table["ui_toggle_off"] = {{120, 64}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) { paintToggle(cr, w, h, false); })};
}

}  // namespace kestrova::sdl
