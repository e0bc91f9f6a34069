/*
 * Draws the sixteen avatar faces and the ring that frames them as vector art in a 160 x 160 box.
 * Each face is a row of kFaces, colours plus an ear shape and one extra, which paintFace turns
 * into layers painted from back to front, so a later shape covers an earlier one. The helpers work
 * around the centre line x = 80 and mirror a part with `side` = -1 and 1. addAvatarArt puts the
 * painters into the sprite table under the names "avatar_0" to "avatar_15" and "avatar_frame".
 */
#include <cmath>
#include <string>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

enum class Ears { None, Round, Pointy, Long, Tufts, Small };
enum class Extra { None, Panda, Mane, Beak, Snout, Mask, FrogEyes, Stripes, Antenna, Whiskers, Freckles, Horns };

// One friendly face: a creature on a coloured disc, in a 160 x 160 box.
struct Face {
    // `ear` also colours the hair of Extra::Freckles, and `muzzle` the inside of round and pointy
    // ears, even where muzzleShown is false.
    Rgb background, head, ear, muzzle;
    Ears ears;
    Extra extra;
    bool muzzleShown;
};

// Adds a unit circle to the path under a moved, turned and scaled matrix. The matrix is restored
// before the caller fills, so gradients keep their plain coordinates; `angle` is in radians.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
}

// Fills the current path with a gradient whose inner point sits up and to the left, so that all
// parts seem lit from one side. For the head (80, 80, 44) that point is (64.6, 62.4) and the outer
// radius 52.8.
void fillShaded(cairo_t* cr, Rgb c, double cx, double cy, double r) {
    fillRadial(cr, cx, cy, r * 1.2, cx - r * 0.35, cy - r * 0.4, c.shade(0.3), c.shade(-0.12));
}

// Painted before the head, which then hides the ears' lower parts. `x` is 40 for the left ear and
// 120 for the right.
void ears(cairo_t* cr, const Face& f) {
    for (int side = -1; side <= 1; side += 2) {
        const double x = 80 + side * 40;
        switch (f.ears) {
            case Ears::None: break;
            case Ears::Round:
                circle(cr, x, 46, 18);
                fillShaded(cr, f.ear, x, 46, 18);
                circle(cr, x, 47, 9);
                setColor(cr, f.muzzle.shade(-0.1));
                cairo_fill(cr);
                break;
            case Ears::Small:
                // Brings the smaller ears 4 units nearer the middle: 40 becomes 44 and 120 becomes
                // 116.
                circle(cr, x * 0.9 + 8, 48, 12);
                fillShaded(cr, f.ear, x, 48, 12);
                break;
            case Ears::Pointy:
                cairo_move_to(cr, 80 + side * 18, 48);
                cairo_line_to(cr, 80 + side * 46, 18);
                cairo_line_to(cr, 80 + side * 50, 66);
                cairo_close_path(cr);
                fillShaded(cr, f.ear, x, 44, 26);
                cairo_move_to(cr, 80 + side * 28, 50);
                cairo_line_to(cr, 80 + side * 44, 30);
                cairo_line_to(cr, 80 + side * 45, 60);
                cairo_close_path(cr);
                setColor(cr, f.muzzle.shade(-0.05));
                cairo_fill(cr);
                break;
            case Ears::Long:
                // The angle takes the sign of `side`, so the two ears lean opposite ways.
                ellipse(cr, 80 + side * 20, 26, 12, 30, side * 0.15);
                fillShaded(cr, f.ear, 80 + side * 20, 26, 30);
                ellipse(cr, 80 + side * 20, 28, 6, 22, side * 0.15);
                setColor(cr, Rgb::bytes(255, 182, 200));
                cairo_fill(cr);
                break;
            case Ears::Tufts:
                cairo_move_to(cr, 80 + side * 16, 46);
                cairo_line_to(cr, 80 + side * 42, 24);
                cairo_line_to(cr, 80 + side * 40, 58);
                cairo_close_path(cr);
                fillShaded(cr, f.ear, x, 40, 24);
                break;
        }
    }
}

// The glint is up and to the left in both eyes, not mirrored, to agree with the light in
// fillShaded.
void eyes(cairo_t* cr, double y, double spread, double r) {
    for (int side = -1; side <= 1; side += 2) {
        const double x = 80 + side * spread;
        circle(cr, x, y, r);
        setColor(cr, palette::kInk);
        cairo_fill(cr);
        circle(cr, x - r * 0.3, y - r * 0.35, r * 0.38);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
        cairo_fill(cr);
    }
}

// `w` is half the mouth's width. The control points lie 0.6 w below the ends, which makes the
// curve sag 0.45 w: with y = 98 and w = 22 it runs from x = 58 to 102 and reaches down to 107.9.
// The round line cap stays set for later strokes.
void smile(cairo_t* cr, double y, double w) {
    cairo_move_to(cr, 80 - w, y);
    cairo_curve_to(cr, 80 - w * 0.5, y + w * 0.6, 80 + w * 0.5, y + w * 0.6, 80 + w, y);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Mostly transparent, so the shading of the head shows through; must come after the head is
// painted.
void cheeks(cairo_t* cr) {
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, 80 + side * 30, 98, 8, 5);
        cairo_set_source_rgba(cr, 1, 0.35, 0.45, 0.35);
        cairo_fill(cr);
    }
}

// Paints one face in a fixed order: disc, shoulders, what stands behind the head, the head, its
// markings, then eyes and mouth. Moving a step changes what covers what. The save here needs a
// restore on each way out.
void paintFace(cairo_t* cr, const Face& f) {
    circle(cr, 80, 80, 78);
    fillRadial(cr, 80, 80, 90, 60, 50, f.background.shade(0.35), f.background.shade(-0.1));
    cairo_save(cr);
    circle(cr, 80, 80, 78);
    // Keeps the shoulders inside the disc: their ellipse reaches down to y = 196, well past the
    // box.
    cairo_clip(cr);
    // Shoulders.
    ellipse(cr, 80, 162, 56, 34);
    fillShaded(cr, f.head.shade(-0.08), 80, 150, 50);
    if (f.extra == Extra::Mane) {
        for (int i = 0; i < 14; ++i) {
            // Fourteen steps of pi/7 make one full turn. The centres are at most about 20 units
            // apart and the radius is 18, so the lobes overlap into a closed mane, filled once as
            // a single path.
            const double a = i * M_PI / 7;
            circle(cr, 80 + 44 * std::cos(a), 82 + 42 * std::sin(a), 18);
        }
        fillShaded(cr, Rgb::bytes(196, 100, 30), 80, 80, 60);
    }
    ears(cr, f);
    if (f.extra == Extra::Antenna) {
        // The stalk starts at y = 40, just below the top edge of the square head (38), which
        // covers its foot.
        cairo_move_to(cr, 80, 40);
        cairo_line_to(cr, 80, 18);
        setColor(cr, Rgb::bytes(120, 130, 150));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        circle(cr, 80, 16, 7);
        fillShaded(cr, palette::kRed, 80, 16, 7);
    }
    if (f.extra == Extra::Horns) {
        for (int side = -1; side <= 1; side += 2) {
            cairo_move_to(cr, 80 + side * 18, 44);
            cairo_line_to(cr, 80 + side * 28, 16);
            cairo_line_to(cr, 80 + side * 34, 48);
            cairo_close_path(cr);
            fillShaded(cr, Rgb::bytes(250, 236, 200), 80 + side * 28, 32, 18);
        }
    }
    // Head.
    if (f.extra == Extra::Antenna)
        roundedRect(cr, 34, 38, 92, 84, 22);
    else
        ellipse(cr, 80, 82, 44, 41);
    fillShaded(cr, f.head, 80, 80, 44);
    switch (f.extra) {
        case Extra::Panda:
            for (int side = -1; side <= 1; side += 2) {
                // The patches go on before the eyes, which have the same ink colour, so only the
                // white glints stand out on them.
                ellipse(cr, 80 + side * 17, 76, 12, 15, side * 0.5);
                setColor(cr, palette::kInk);
                cairo_fill(cr);
            }
            break;
        case Extra::Mask:
            ellipse(cr, 80, 90, 32, 30);
            setColor(cr, Rgb{1, 1, 1});
            cairo_fill(cr);
            break;
        case Extra::Stripes:
            for (int i = -1; i <= 1; ++i) {
                // The outer stripes lean inwards: x goes from 68 to 70 on the left and from 92 to
                // 90 on the right.
                cairo_move_to(cr, 80 + i * 12, 42);
                cairo_line_to(cr, 80 + i * 10, 58);
                setColor(cr, Rgb::bytes(90, 50, 20));
                cairo_set_line_width(cr, 5);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(cr);
            }
            break;
        case Extra::Freckles:
            for (int side = -1; side <= 1; side += 2)
                for (int i = 0; i < 3; ++i) {
                    // Three dots a side in a shallow zigzag: on the right x = 104, 109, 114 with y
                    // = 94, 98, 94.
                    circle(cr, 80 + side * (24 + i * 5), 94 + (i % 2) * 4, 1.8);
                    setColor(cr, Rgb::bytes(160, 90, 50));
                    cairo_fill(cr);
                }
            // Hair.
            cairo_move_to(cr, 36, 74);
            // The first curve peaks at y = 41, the very top of the head; the second comes back
            // lower, near y = 56, and leaves the fringe between them.
            cairo_curve_to(cr, 36, 30, 124, 30, 124, 74);
            cairo_curve_to(cr, 110, 52, 70, 48, 36, 74);
            setColor(cr, f.ear);
            cairo_fill(cr);
            break;
        default: break;
    }
    if (f.muzzleShown) {
        ellipse(cr, 80, 100, 22, 16);
        setColor(cr, f.muzzle);
        cairo_fill(cr);
    }
    // These eyes sit on bulges in the head's colour that rise above its outline, so the usual eyes
    // and nose below are skipped. This branch leaves early and so restores the context itself.
    if (f.extra == Extra::FrogEyes) {
        for (int side = -1; side <= 1; side += 2) {
            circle(cr, 80 + side * 22, 50, 16);
            fillShaded(cr, f.head, 80 + side * 22, 50, 16);
            circle(cr, 80 + side * 22, 50, 10);
            setColor(cr, Rgb{1, 1, 1});
            cairo_fill(cr);
        }
        eyes(cr, 51, 22, 6);
        smile(cr, 98, 22);
        cheeks(cr);
        cairo_restore(cr);
        return;
    }
    // The square head carries its eyes 4 units higher, which leaves room for the mouth plate at y
    // = 98.
    const double eyeY = f.extra == Extra::Antenna ? 74 : 78;
    if (f.extra == Extra::Antenna) {
        for (int side = -1; side <= 1; side += 2) {
            circle(cr, 80 + side * 20, eyeY, 13);
            setColor(cr, Rgb::bytes(200, 240, 255));
            cairo_fill(cr);
        }
    }
    eyes(cr, eyeY, 18, 6.5);
    switch (f.extra) {
        case Extra::Beak:
            cairo_move_to(cr, 70, 92);
            cairo_line_to(cr, 90, 92);
            cairo_line_to(cr, 80, 106);
            cairo_close_path(cr);
            fillShaded(cr, Rgb::bytes(255, 160, 20), 80, 96, 12);
            break;
        case Extra::Snout:
            ellipse(cr, 80, 98, 15, 11);
            fillShaded(cr, f.head.shade(-0.12), 80, 98, 14);
            for (int side = -1; side <= 1; side += 2) {
                ellipse(cr, 80 + side * 5, 98, 2.6, 4);
                setColor(cr, Rgb::bytes(150, 60, 80));
                cairo_fill(cr);
            }
            // Placed under the snout, whose lower edge is at y = 109.
            smile(cr, 112, 10);
            break;
        case Extra::Antenna:
            roundedRect(cr, 62, 98, 36, 10, 5);
            setColor(cr, Rgb::bytes(80, 90, 110));
            cairo_fill(cr);
            break;
        default:
            ellipse(cr, 80, 93, 7, 5);
            setColor(cr, palette::kInk);
            cairo_fill(cr);
            smile(cr, 102, 9);
            break;
    }
    if (f.extra == Extra::Whiskers) {
        for (int side = -1; side <= 1; side += 2)
            for (int i = -1; i <= 1; ++i) {
                cairo_move_to(cr, 80 + side * 16, 98 + i * 3);
                // The three whiskers fan out: they start at y = 95, 98 and 101 and end at 87, 94
                // and 101. Their round ends come from the cap that smile set.
                cairo_line_to(cr, 80 + side * 40, 94 + i * 7);
                setColor(cr, palette::kInk, 0.7);
                cairo_set_line_width(cr, 1.8);
                cairo_stroke(cr);
            }
    }
    if (f.extra != Extra::Antenna) cheeks(cr);
    cairo_restore(cr);
    // Drawn after the restore has lifted the clip: the line covers radii 75.5 to 78.5, and the
    // clip at 78 would shave its outer edge.
    circle(cr, 80, 80, 77);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

Rgb c(int r, int g, int b) { return Rgb::bytes(r, g, b); }

// The colours stand in the order background, head, ear, muzzle. A row's position is the number in
// its sprite's name, so inserting or moving rows changes which face a given "avatar_N" shows.
const Face kFaces[16] = {
    {c(120, 200, 255), c(250, 160, 60), c(250, 160, 60), c(255, 236, 210), Ears::Pointy, Extra::Whiskers, true},   // fox cub
    {c(255, 190, 210), c(245, 245, 245), c(245, 245, 245), c(255, 230, 235), Ears::Long, Extra::None, true},       // bunny
    {c(160, 230, 160), c(150, 100, 70), c(150, 100, 70), c(230, 200, 160), Ears::Round, Extra::None, true},        // bear
    {c(190, 170, 255), c(255, 255, 255), c(40, 40, 50), c(255, 255, 255), Ears::Round, Extra::Panda, false},       // panda
    {c(255, 220, 120), c(255, 200, 90), c(230, 150, 40), c(255, 236, 190), Ears::Small, Extra::Mane, true},        // lion
    {c(140, 220, 230), c(60, 70, 90), c(60, 70, 90), c(255, 255, 255), Ears::None, Extra::Mask, false},            // penguin
    {c(255, 170, 140), c(255, 180, 190), c(255, 150, 170), c(255, 200, 205), Ears::Pointy, Extra::Snout, false},   // piglet
    {c(200, 240, 140), c(110, 200, 90), c(110, 200, 90), c(150, 220, 120), Ears::None, Extra::FrogEyes, false},    // frog
    {c(250, 210, 140), c(180, 130, 90), c(160, 110, 70), c(240, 210, 170), Ears::Tufts, Extra::Beak, false},       // owl
    {c(170, 200, 255), c(180, 190, 200), c(150, 160, 175), c(230, 235, 240), Ears::Round, Extra::None, true},      // koala
    {c(255, 240, 150), c(255, 226, 80), c(255, 226, 80), c(255, 240, 170), Ears::None, Extra::Beak, false},        // chick
    {c(255, 200, 160), c(240, 150, 60), c(240, 150, 60), c(255, 220, 170), Ears::Pointy, Extra::Stripes, true},    // tiger cub
    {c(200, 210, 230), c(210, 220, 235), c(210, 220, 235), c(210, 220, 235), Ears::None, Extra::Antenna, false},   // robot
    {c(255, 200, 230), c(255, 214, 180), c(200, 110, 60), c(255, 214, 180), Ears::None, Extra::Freckles, false},   // girl
    {c(180, 240, 220), c(250, 236, 220), c(230, 200, 170), c(255, 246, 236), Ears::Long, Extra::Horns, false},     // goat kid
    {c(230, 180, 255), c(120, 110, 120), c(120, 110, 120), c(200, 190, 195), Ears::Pointy, Extra::Whiskers, true}, // kitten
};

void paintFrame(cairo_t* cr) {
    circle(cr, 80, 80, 74);
    circle(cr, 80, 80, 62);
    // With the even-odd rule the area inside both circles counts as outside, so only the ring
    // between radii 62 and 74 is filled and the middle stays transparent for a face beneath.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillRadial(cr, 80, 80, 80, 50, 40, Rgb::bytes(255, 240, 160), Rgb::bytes(210, 130, 10));
    // The fill rule is part of the context's state, so it is put back for whatever is painted
    // next.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    circle(cr, 80, 80, 74);
    setColor(cr, Rgb::bytes(120, 70, 0));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    circle(cr, 80, 80, 62);
    cairo_stroke(cr);
}

}  // namespace

void addAvatarArt(SpriteTable& table) {
    // The bound must match the size of kFaces.
    for (int i = 0; i < 16; ++i) {
        const Face f = kFaces[i];
        // The painter captures its own copy of the face, so it stays valid after the loop moves
        // on. An entry already under that name is replaced.
        table["avatar_" + std::to_string(i)] = {{160, 160}, [f](cairo_t* cr) { paintFace(cr, f); }};
    }
    table["avatar_frame"] = {{160, 160}, paintFrame};
}

}  // namespace kestrova::sdl
