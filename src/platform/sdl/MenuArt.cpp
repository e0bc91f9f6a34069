// The menu's and the login screen's pictures: coloured buttons, round icon
// badges, the top bar, the table cards, the logo and its sparkles.
#include <cmath>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"

namespace kestrova::sdl {

namespace {

// Channels here run from 0 to 1, the range cairo takes, while Rgb::bytes is given values up to
// 255.
const Rgb kWhite{1, 1, 1};

// Strokes whatever path the caller has built, and cairo_stroke then clears it, so a second shape
// needs a new path. The width, round caps and joins stay set in the context afterwards. A round
// cap reaches half the width past the end of a line: 4.5 units at width 9.
void whiteStroke(cairo_t* cr, double width) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Fills and clears the current path, using whichever fill rule is set; paintSettings depends on
// that to cut the hole in its gear.
void whiteFill(cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

void paintClose(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 120, 110), Rgb::bytes(190, 20, 40));
    // The two strokes cross at (48, 47), the middle of x 33 to 63 and y 32 to 62. The
    // cairo_move_to between them keeps them from being joined into one line.
    cairo_move_to(cr, 33, 32);
    cairo_line_to(cr, 63, 62);
    cairo_move_to(cr, 63, 32);
    cairo_line_to(cr, 33, 62);
    whiteStroke(cr, 9);
}

void paintFacebook(cairo_t* cr) {
    badge(cr, Rgb::bytes(110, 150, 240), Rgb::bytes(40, 70, 160));
    // The lower-case f: a stem with a hook and a cross bar.
    cairo_move_to(cr, 52, 78);
    cairo_line_to(cr, 52, 36);
    cairo_curve_to(cr, 52, 26, 58, 22, 66, 23);
    cairo_move_to(cr, 40, 48);
    cairo_line_to(cr, 64, 48);
    whiteStroke(cr, 10);
}

void paintVideo(cairo_t* cr) {
    badge(cr, Rgb::bytes(220, 140, 255), Rgb::bytes(120, 40, 180));
    roundedRect(cr, 20, 32, 40, 32, 7);
    whiteFill(cr);
    polygon(cr, {{60, 48}, {76, 36}, {76, 60}});
    whiteFill(cr);
    // The play mark must come after the white body it lies on. Its purple is close to the badge's,
    // so it reads as a hole in the body.
    polygon(cr, {{34, 40}, {34, 56}, {47, 48}});
    setColor(cr, Rgb::bytes(140, 60, 200));
    cairo_fill(cr);
}

void paintCamera(cairo_t* cr) {
    badge(cr, Rgb::bytes(110, 230, 220), Rgb::bytes(10, 130, 140));
    roundedRect(cr, 36, 26, 24, 12, 4);
    whiteFill(cr);
    roundedRect(cr, 18, 33, 60, 38, 9);
    whiteFill(cr);
    // The coloured disc of radius 13 goes down first and the white one of radius 7 over it, which
    // leaves a lens ring 6 units wide.
    circle(cr, 48, 52, 13);
    setColor(cr, Rgb::bytes(20, 140, 150));
    cairo_fill(cr);
    circle(cr, 48, 52, 7);
    whiteFill(cr);
}

// A head and shoulders centred on (cx, cy), `k` times the badge size.
void person(cairo_t* cr, double cx, double cy, double k) {
    // The head spans cy - 20k to cy - 2k and the shoulders begin at cy - k, so a gap of one k
    // keeps the two apart. (cx, cy) therefore lies just under the chin, not at the middle of the
    // figure.
    circle(cr, cx, cy - 11 * k, 9 * k);
    whiteFill(cr);
    cairo_new_sub_path(cr);
    // With y pointing down, the arc from pi to 2 pi is the upper half of the circle; closing the
    // path draws the flat lower edge. The new subpath before it matters because cairo_arc
    // otherwise draws a line from any current point to its start.
    cairo_arc(cr, cx, cy + 16 * k, 17 * k, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    whiteFill(cr);
}

void paintSwitchUser(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 200, 90), Rgb::bytes(220, 110, 10));
    person(cr, 42, 50, 1.0);
    // Two arrows going round: one account for another.
    cairo_new_sub_path(cr);
    // The arc sweeps 1.25 pi, or 225 degrees, and ends near (71, 50). The triangle's short side
    // has its middle at (72, 51), so the head sits on the end of the stroke; moving one means
    // moving the other.
    cairo_arc(cr, 66, 40, 11, -M_PI * 0.9, M_PI * 0.35);
    whiteStroke(cr, 5);
    polygon(cr, {{68, 55}, {76, 47}, {78, 58}});
    whiteFill(cr);
}

void paintPower(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 140, 120), Rgb::bytes(170, 30, 40));
    cairo_new_sub_path(cr);
    // The ring starts 0.75 radians after the top and stops 0.75 before it, which leaves a gap of
    // 1.5 radians, about 86 degrees. The bar comes down through that gap, from y 24, above the
    // ring's top at 29, to y 48.
    cairo_arc(cr, 48, 50, 21, -M_PI / 2 + 0.75, 3 * M_PI / 2 - 0.75);
    whiteStroke(cr, 8);
    cairo_move_to(cr, 48, 24);
    cairo_line_to(cr, 48, 48);
    whiteStroke(cr, 8);
}

void paintSettings(cairo_t* cr) {
    badge(cr, Rgb::bytes(170, 180, 230), Rgb::bytes(70, 70, 150));
    // A gear: eight teeth round a ring.
    cairo_save(cr);
    // Moving the origin to the gear's centre lets the teeth be turned about it and the ring be
    // drawn at (0, 0).
    cairo_translate(cr, 48, 47);
    for (int i = 0; i < 8; ++i) {
        // Saving and restoring for each tooth keeps the turns from adding up: i * pi / 4 is
        // measured from upright, so tooth 2 stands at 90 degrees. Without the restore it would
        // land at 135.
        cairo_save(cr);
        cairo_rotate(cr, i * M_PI / 4);
        // A tooth reaches from 30 to 16 units off the centre, so it runs 5 units under the ring's
        // outer radius of 21 and no seam shows.
        roundedRect(cr, -6, -30, 12, 14, 3);
        whiteFill(cr);
        cairo_restore(cr);
    }
    circle(cr, 0, 0, 21);
    circle(cr, 0, 0, 9);
    // Both circles are in one path. Under even-odd the inner one, of radius 9, counts as outside,
    // so the badge shows through the hole; the winding rule would fill it, as both run the same
    // way. The rule is set back straight after the fill.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    whiteFill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_restore(cr);
}

void paintPencil(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 48, 48);
    // The pencil is laid out upright with its point down, then turned 45 degrees clockwise about
    // the sprite's centre. The point at (0, 34) lands at about (24, 72), the lower left. It has no
    // badge behind it.
    cairo_rotate(cr, M_PI / 4);
    roundedRect(cr, -9, -36, 18, 52, 3);
    setColor(cr, Rgb::bytes(255, 214, 90));
    cairo_fill(cr);
    polygon(cr, {{-9, 16}, {9, 16}, {0, 34}});
    setColor(cr, Rgb::bytes(255, 236, 200));
    cairo_fill(cr);
    // The lead continues the slope of the wooden cone: that is 9 wide each side at y 16 and 0 at y
    // 34, hence 9 * 6 / 18 = 3 at y 28. A changed cone needs these points worked out again.
    polygon(cr, {{-3, 28}, {3, 28}, {0, 34}});
    setColor(cr, palette::kInk);
    cairo_fill(cr);
    // The rubber is painted last because it overlaps the top of the body, which starts at y -36,
    // while the rubber spans -40 to -30.
    roundedRect(cr, -9, -40, 18, 10, 3);
    setColor(cr, Rgb::bytes(255, 130, 150));
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintSound(cairo_t* cr) {
    badge(cr, Rgb::bytes(120, 220, 120), Rgb::bytes(20, 140, 50));
    polygon(cr, {{20, 40}, {32, 40}, {48, 26}, {48, 70}, {32, 56}, {20, 56}});
    whiteFill(cr);
    for (int i = 0; i < 2; ++i) {
        cairo_new_sub_path(cr);
        // The waves have radii 12 and 22 about (48, 48), the middle of the speaker's right edge,
        // and open 0.8 radians, about 46 degrees, above and below the horizontal.
        cairo_arc(cr, 48, 48, 12 + i * 10, -0.8, 0.8);
        whiteStroke(cr, 5);
    }
}

void paintVibration(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 170, 220), Rgb::bytes(190, 40, 120));
    roundedRect(cr, 36, 22, 24, 50, 6);
    whiteFill(cr);
    roundedRect(cr, 40, 28, 16, 34, 2);
    setColor(cr, Rgb::bytes(200, 60, 130));
    cairo_fill(cr);
    // The step of 2 visits only -1 and 1, so one set of points serves both sides. The zigzags
    // start at x 27 and 69 and step 4 units inwards, to 31 and 65, staying clear of the phone at
    // 36 to 60.
    for (int side = -1; side <= 1; side += 2) {
        const double x = 48 + side * 21;
        cairo_move_to(cr, x, 30);
        cairo_line_to(cr, x - side * 4, 38);
        cairo_line_to(cr, x, 46);
        cairo_line_to(cr, x - side * 4, 54);
        cairo_line_to(cr, x, 62);
        whiteStroke(cr, 4);
    }
}

void paintBell(cairo_t* cr) {
    badge(cr, Rgb::bytes(255, 220, 100), Rgb::bytes(220, 140, 0));
    // The outline is mirrored about x 48: 24 pairs with 72 and 32 with 64. Closing it draws the
    // straight rim at y 64, where the clapper's circle begins, as its centre is at 70 and its
    // radius 6.
    cairo_move_to(cr, 24, 64);
    cairo_curve_to(cr, 32, 56, 30, 44, 32, 38);
    cairo_curve_to(cr, 34, 26, 62, 26, 64, 38);
    cairo_curve_to(cr, 66, 44, 64, 56, 72, 64);
    cairo_close_path(cr);
    whiteFill(cr);
    circle(cr, 48, 70, 6);
    whiteFill(cr);
    circle(cr, 48, 24, 4);
    whiteFill(cr);
}

void paintFriends(cairo_t* cr) {
    badge(cr, Rgb::bytes(120, 200, 255), Rgb::bytes(20, 100, 200));
    // At 0.9 the shoulders are 15.3 wide each side, so the figures reach x 51.3 and 44.7 and their
    // shoulders merge into one white shape while the heads stay apart.
    person(cr, 36, 50, 0.9);
    person(cr, 60, 50, 0.9);
}

void paintDoor(cairo_t* cr) {
    badge(cr, Rgb::bytes(240, 170, 120), Rgb::bytes(160, 80, 30));
    roundedRect(cr, 30, 22, 36, 52, 4);
    whiteFill(cr);
    // The coloured panel ends at y 74, level with the white frame, so the frame shows on the left,
    // the right and the top but not along the floor.
    roundedRect(cr, 35, 28, 26, 46, 2);
    setColor(cr, Rgb::bytes(180, 100, 40));
    cairo_fill(cr);
    circle(cr, 55, 52, 3.5);
    whiteFill(cr);
}

// The bid's steps: a minus, or a plus when `plus`.
void paintStep(cairo_t* cr, bool plus) {
    badge(cr, Rgb::bytes(255, 200, 90), Rgb::bytes(220, 110, 10));
    cairo_move_to(cr, 28, 47);
    cairo_line_to(cr, 68, 47);
    // The upright joins the same path as the bar, so the single stroke below draws either sign.
    // Both bars are 40 long and cross at (48, 47).
    if (plus) {
        cairo_move_to(cr, 48, 27);
        cairo_line_to(cr, 48, 67);
    }
    whiteStroke(cr, 11);
}

void paintBack(cairo_t* cr) {
    badge(cr, Rgb::bytes(200, 120, 255), Rgb::bytes(110, 40, 200));
    cairo_move_to(cr, 66, 47);
    cairo_line_to(cr, 32, 47);
    cairo_move_to(cr, 46, 32);
    cairo_line_to(cr, 31, 47);
    cairo_line_to(cr, 46, 62);
    whiteStroke(cr, 9);
}

// Three linked dots: the share sign.
void paintShare(cairo_t* cr) {
    badge(cr, Rgb::bytes(110, 230, 140), Rgb::bytes(10, 140, 60));
    // The middle entry is the dot that the other two link to. The line is stroked before the dots,
    // so they cover its ends and its bend.
    const Point dots[3] = {{64, 28}, {32, 47}, {64, 66}};
    cairo_move_to(cr, dots[0].x, dots[0].y);
    cairo_line_to(cr, dots[1].x, dots[1].y);
    cairo_line_to(cr, dots[2].x, dots[2].y);
    whiteStroke(cr, 5);
    for (const Point& d : dots) {
        circle(cr, d.x, d.y, 9);
        whiteFill(cr);
    }
}

// Glossy buttons in the menu's colours (the green one is "button").
void paintBlueButton(cairo_t* cr, double w, double h) {
    glossyBox(cr, w, h, h / 2, Rgb::bytes(90, 180, 255), Rgb::bytes(20, 80, 210), Rgb::bytes(190, 230, 255));
}
void paintOrangeButton(cairo_t* cr, double w, double h) {
    glossyBox(cr, w, h, h / 2, Rgb::bytes(255, 200, 80), Rgb::bytes(235, 110, 10), Rgb::bytes(255, 236, 180));
}
void paintPurpleButton(cairo_t* cr, double w, double h) {
    glossyBox(cr, w, h, h / 2, Rgb::bytes(200, 120, 255), Rgb::bytes(110, 40, 200), Rgb::bytes(230, 200, 255));
}

void paintRedButton(cairo_t* cr, double w, double h) {
    glossyBox(cr, w, h, h / 2, Rgb::bytes(255, 120, 110), Rgb::bytes(190, 20, 40), Rgb::bytes(255, 210, 200));
}

// Covers the whole box with square corners and no inset, so no undimmed rim is left. At alpha
// 0.62, 38 percent of what lies beneath comes through.
void paintDim(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgba(cr, 0.03, 0.02, 0.1, 0.62);
    cairo_fill(cr);
}

void paintTopBar(cairo_t* cr, double w, double h) {
    // The shadow is the face's own shape moved 4 units down: the face ends at h - 6 and the shadow
    // at h - 2, so both fit in the box and only the lower strip of the shadow stands clear.
    roundedRect(cr, 2, 6, w - 4, h - 8, h * 0.3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    roundedRect(cr, 2, 2, w - 4, h - 8, h * 0.3);
    fillVertical(cr, 2, h - 6, Rgb::bytes(70, 44, 150), Rgb::bytes(36, 22, 90), 0.92);
    // The rim's path lies one unit inside the face's. A stroke is centred on its path, so at width
    // 3 it covers 1.5 to 4.5 units from the box edge and hides the face's edge at 2.
    roundedRect(cr, 3, 3, w - 6, h - 10, h * 0.3);
    setColor(cr, Rgb::bytes(255, 214, 90), 0.8);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void paintCoinPill(cairo_t* cr, double w, double h) {
    roundedRect(cr, 2, 2, w - 4, h - 4, h / 2);
    cairo_set_source_rgba(cr, 0.05, 0.03, 0.15, 0.75);
    cairo_fill(cr);
    roundedRect(cr, 3, 3, w - 6, h - 6, h / 2);
    setColor(cr, Rgb::bytes(255, 214, 90), 0.7);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

// A pawn standing on (x, baseY), `k` times 1 unit tall ~ 100 units.
void pawnFigure(cairo_t* cr, double x, double baseY, double k, Rgb colour) {
    // At k = 1 the foot is 56 units wide, the body 60 tall and the head, centred 74 up with radius
    // 20, ends 94 above baseY. The head's lower edge, at 54, overlaps the neck by 6, so the body
    // must be drawn first.
    softShadow(cr, x, baseY, 30 * k, 8 * k, 0.35);
    cairo_move_to(cr, x - 28 * k, baseY);
    cairo_curve_to(cr, x - 26 * k, baseY - 30 * k, x - 12 * k, baseY - 45 * k, x - 10 * k, baseY - 60 * k);
    cairo_line_to(cr, x + 10 * k, baseY - 60 * k);
    cairo_curve_to(cr, x + 12 * k, baseY - 45 * k, x + 26 * k, baseY - 30 * k, x + 28 * k, baseY);
    cairo_close_path(cr);
    fillVertical(cr, baseY - 60 * k, baseY, colour.shade(0.35), colour.shade(-0.25));
    circle(cr, x, baseY - 74 * k, 20 * k);
    fillRadial(cr, x, baseY - 74 * k, 22 * k, x - 7 * k, baseY - 82 * k, colour.shade(0.6), colour.shade(-0.2));
}

void paintCrown(cairo_t* cr, double cx, double cy, double k) {
    // The crown reaches from cy - 50k at the middle tip to cy + 44k at the foot of the band, and
    // 70k to each side, so (cx, cy) is a little below its middle. Callers place it by these
    // extents.
    polygon(cr, {{cx - 60 * k, cy + 30 * k},
                 {cx - 70 * k, cy - 35 * k},
                 {cx - 30 * k, cy},
                 {cx, cy - 50 * k},
                 {cx + 30 * k, cy},
                 {cx + 70 * k, cy - 35 * k},
                 {cx + 60 * k, cy + 30 * k}});
    fillVertical(cr, cy - 50 * k, cy + 30 * k, Rgb::bytes(255, 246, 160), Rgb::bytes(230, 150, 0));
    // The band starts at cy + 26k, 4k above the lower edge of the points, and is painted over it
    // to hide the join.
    roundedRect(cr, cx - 62 * k, cy + 26 * k, 124 * k, 18 * k, 6 * k);
    setColor(cr, Rgb::bytes(200, 110, 0));
    cairo_fill(cr);
    for (int i = -1; i <= 1; ++i) {
        circle(cr, cx + i * 34 * k, cy + 12 * k, 7 * k);
        setColor(cr, i == 0 ? palette::kRed : palette::kBlue);
        cairo_fill(cr);
    }
}

// A table card: a glossy panel of its own colour with the table's picture on the left.
void tableCard(cairo_t* cr, double w, double h, Rgb top, Rgb bottom, int kind) {
    // The corner grows with the height but stops at 40: a height of 300 would give 60 and gets 40,
    // while 150 gets 30. The literal must stay a double, since std::min needs both arguments of
    // one type.
    const double r = std::min(40.0, h * 0.2);
    roundedRect(cr, 4, 12, w - 8, h - 14, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    roundedRect(cr, 4, 4, w - 8, h - 14, r);
    fillVertical(cr, 4, h - 10, top, bottom);
    // A lighter stage behind the picture.
    cairo_save(cr);
    roundedRect(cr, 4, 4, w - 8, h - 14, r);
    // The stage circle is larger than the card: at h = 300 it is centred at y 150 with radius 186
    // and runs from -36 to 336. The clip trims it to the rounded face, and the restore lifts the
    // clip again, since a further cairo_clip could only narrow it.
    cairo_clip(cr);
    circle(cr, h * 0.62, h * 0.5, h * 0.62);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_fill(cr);
    cairo_restore(cr);
    roundedRect(cr, 6, 6, w - 12, h - 18, r);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);

    // The picture is measured from the height alone, so a wider card gains free room on the right
    // and the figures keep their shape. At h = 300, k is 1, the figures stand on y 234 and their
    // centre is x 186.
    const double base = h * 0.78;
    const double k = h / 300;
    const double cx = h * 0.62;
    if (kind == 2) {
        pawnFigure(cr, cx - 45 * k, base, 1.35 * k, palette::kYellow);
        pawnFigure(cr, cx + 45 * k, base, 1.35 * k, palette::kBlue);
    } else if (kind == 4) {
        // The back pair goes first, 30k higher and smaller, so that the front pair, 1.15 against
        // 1.0, overlaps it and looks nearer. Changing the order would put the far pawns in front.
        pawnFigure(cr, cx - 75 * k, base - 30 * k, 1.0 * k, palette::kGreen);
        pawnFigure(cr, cx + 75 * k, base - 30 * k, 1.0 * k, palette::kRed);
        pawnFigure(cr, cx - 32 * k, base, 1.15 * k, palette::kYellow);
        pawnFigure(cr, cx + 32 * k, base, 1.15 * k, palette::kBlue);
    } else {
        // Any kind other than 2 or 4 ends up here; addMenuArt passes 0 for it. At h = 300 the
        // crown covers about y 66 to 179, above the coins.
        paintCrown(cr, cx, h * 0.42, 1.2 * k);
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            // The coins stand 40k apart with a radius of 26 * 0.9k = 23.4k, so neighbours overlap,
            // and the middle one is raised by 10k. Moving and scaling the origin lets the coin and
            // its star use fixed numbers; the restore stops the moves from piling up.
            cairo_translate(cr, cx - 40 * k + i * 40 * k, base + 4 * k - (i == 1 ? 10 * k : 0));
            cairo_scale(cr, k * 0.9, k * 0.9);
            circle(cr, 0, 0, 26);
            fillRadial(cr, 0, 0, 28, -8, -10, Rgb::bytes(255, 246, 160), Rgb::bytes(235, 150, 0));
            star(cr, 0, 0, 12, 5.5);
            setColor(cr, Rgb::bytes(255, 250, 210));
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
}

// A card lying on the screen: its shadow, then its face filled top to bottom.
// Leaves the face's path for a clip or a rim.
void card(cairo_t* cr, double w, double h, double r, Rgb top, Rgb bottom, double alpha = 1) {
    // The shadow ends at h - 2 and the face at h - 8, so 6 units of it show below. It is painted
    // under the whole face, and alpha applies to the face alone, so a value below 1 lets the
    // shadow darken the face.
    roundedRect(cr, 4, 10, w - 8, h - 12, r);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.32);
    cairo_fill(cr);
    roundedRect(cr, 4, 4, w - 8, h - 12, r);
    fillVertical(cr, 4, h - 8, top, bottom, alpha);
}

// A game-mode card of the table screen: its picture on a glossy face, a
// darker band below for the caption. Off, the renderer dims it.
void modeCard(cairo_t* cr, double w, double h, Rgb top, Rgb bottom, int mode) {
    const double r = std::min(34.0, h * 0.16);
    card(cr, w, h, r, top, bottom);
    cairo_save(cr);
    roundedRect(cr, 4, 4, w - 8, h - 12, r);
    cairo_clip(cr);
    // The band starts at 0.66 of the height, y 145.2 on a card of 220. Its rectangle is as tall as
    // the whole card and runs past the bottom; the clip cuts it to the rounded corners, as it does
    // the disc's top.
    cairo_rectangle(cr, 0, h * 0.66, w, h);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    circle(cr, w / 2, h * 0.33, h * 0.36);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_fill(cr);
    cairo_restore(cr);
    roundedRect(cr, 6, 6, w - 12, h - 16, r);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);

    // The figures are drawn for a height of 220, where k is 1. Their feet stand at 0.56 of the
    // height, y 123.2, which keeps them above the caption band.
    const double k = h / 220;
    const double cx = w / 2, base = h * 0.56;
    if (mode == 0) {
        pawnFigure(cr, cx - 28 * k, base, 0.95 * k, palette::kYellow);
        pawnFigure(cr, cx + 28 * k, base, 0.95 * k, palette::kGreen);
    } else if (mode == 1) {
        // A lightning bolt: the race is short.
        polygon(cr, {{cx + 12 * k, base - 100 * k},
                     {cx - 34 * k, base - 30 * k},
                     {cx - 4 * k, base - 30 * k},
                     {cx - 16 * k, base + 8 * k},
                     {cx + 34 * k, base - 58 * k},
                     {cx + 4 * k, base - 58 * k}});
        // The gradient runs between the bolt's own highest and lowest points, base - 100k and base
        // + 8k, so the full range of colour falls within it. Keep these in step with the outline.
        fillVertical(cr, base - 100 * k, base + 8 * k, Rgb::bytes(255, 250, 190), Rgb::bytes(255, 170, 0));
    } else {
        // Two pawns as one: the joint, under a crown.
        pawnFigure(cr, cx - 14 * k, base, 0.9 * k, palette::kRed);
        // The second pawn is a shade apart from the first, because the two overlap: they stand 28k
        // apart and each is about 50k wide.
        pawnFigure(cr, cx + 14 * k, base, 0.9 * k, palette::kRed.shade(0.25));
        // At 0.32 the crown's foot is about 86k above the base, and the pawns' heads end at 94 *
        // 0.9 = 84.6k, so it sits just clear of them.
        paintCrown(cr, cx, base - 100 * k, 0.32 * k);
    }
}

// An opponent position: a dark glass card with the empty chair's ring.
void paintLobbySeat(cairo_t* cr, double w, double h) {
    const double r = std::min(36.0, w * 0.12);
    card(cr, w, h, r, Rgb::bytes(70, 44, 150), Rgb::bytes(30, 18, 80), 0.9);
    roundedRect(cr, 5, 5, w - 10, h - 14, r);
    setColor(cr, Rgb::bytes(255, 214, 90), 0.75);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The ring's centre is at 0.375 of the height. On the 310 by 400 card that is y 150 with a
    // radius of 102.3, so the ring ends near y 252 and the lower part stays free. The radius
    // follows the width, not the height.
    const double cy = h / 2 - h * 0.125;
    circle(cr, w / 2, cy, w * 0.33);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    // The fill has cleared the path, so the same circle is built again for the rim.
    circle(cr, w / 2, cy, w * 0.33);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// Twelve dots fading round a circle; the renderer turns it.
void paintSpinner(cairo_t* cr) {
    for (int i = 0; i < 12; ++i) {
        // Dot 0 is at the top and the rest follow clockwise, growing and brightening: from radius
        // 4 and alpha 0.15 to 8.95 and 0.92 at dot 11. The ring is centred on the 96 box, so
        // turning it about the middle does not make it wobble.
        const double a = i * M_PI / 6 - M_PI / 2;
        circle(cr, 48 + 34 * std::cos(a), 48 + 34 * std::sin(a), 4 + i * 0.45);
        setColor(cr, Rgb::bytes(255, 214, 90), 0.15 + i * 0.07);
        cairo_fill(cr);
    }
}

void paintVersus(cairo_t* cr) {
    // A burst behind the letters.
    cairo_save(cr);
    cairo_translate(cr, 85, 65);
    cairo_move_to(cr, 0, -60);
    for (int i = 1; i <= 24; ++i) {
        const double a = i * M_PI / 12 - M_PI / 2;
        // Even steps reach out to 62 and odd ones draw in to 38, which makes twelve spikes from 24
        // points. The factor 1.3 widens the burst to 80.6 each side, within the 85 that half of
        // the 170 box allows.
        const double rr = i % 2 ? 38 : 62;
        cairo_line_to(cr, rr * 1.3 * std::cos(a), rr * std::sin(a));
    }
    cairo_close_path(cr);
    fillVertical(cr, -60, 60, Rgb::bytes(255, 120, 90), Rgb::bytes(190, 20, 60));
    cairo_restore(cr);
    centredText(cr, "VS", 85, 66, 64, Rgb::bytes(255, 236, 140), 10, Rgb::bytes(90, 10, 40));
}

// The room code's ticket: a dark band with a dashed gold edge.
void paintRoomCodePanel(cairo_t* cr, double w, double h) {
    const double r = std::min(30.0, h * 0.25);
    card(cr, w, h, r, Rgb::bytes(50, 30, 110), Rgb::bytes(24, 14, 60), 0.95);
    // The dashed edge is 10 units inside the face on all four sides: the face runs from 4 to h - 8
    // and this box from 14 to h - 18.
    roundedRect(cr, 14, 14, w - 28, h - 32, r * 0.7);
    const double dash[] = {14, 9};
    cairo_set_dash(cr, dash, 2, 0);
    setColor(cr, Rgb::bytes(255, 214, 90), 0.9);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // The dash pattern is part of the context's state, so it is switched off here; otherwise any
    // later stroke on this context would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The frame of an avatar cell: a white ring with round corners, so the
// selection colour (a tint) shows as it is.
void paintCellFrame(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) * 0.2;
    // A stroke of 9 on a path 5 units in covers 0.5 to 9.5, so the ring stays whole inside the
    // sprite.
    roundedRect(cr, 5, 5, w - 10, h - 10, r);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
}

// The logo: a small Ludo board, tilted, with a die leaning on it.
void paintLogo(cairo_t* cr) {
    const double cx = 310, cy = 200, s = 300;
    softShadow(cr, cx, cy + s * 0.55, s * 0.62, 32, 0.5);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -0.12);
    // The gold rim is the board grown by 12 on each side. Turned by 0.12 radians, its half size of
    // 162 reaches at most about 180 from the centre, which fits the 420 high sprite around y 200.
    roundedRect(cr, -s / 2 - 12, -s / 2 - 12, s + 24, s + 24, 34);
    fillVertical(cr, -s / 2 - 12, s / 2 + 12, Rgb::bytes(255, 236, 150), Rgb::bytes(214, 120, 10));
    roundedRect(cr, -s / 2, -s / 2, s, s, 24);
    setColor(cr, kWhite);
    cairo_fill(cr);
    const double q = s * 0.4;
    // The yards start at the lower left and go clockwise, and entry i takes kSlots[i]. With s =
    // 300, q is 120, so a cross 60 wide is left between them.
    const Point corners[4] = {{-s / 2, s / 2 - q}, {-s / 2, -s / 2}, {s / 2 - q, -s / 2}, {s / 2 - q, s / 2 - q}};
    for (int i = 0; i < 4; ++i) {
        roundedRect(cr, corners[i].x + 6, corners[i].y + 6, q - 12, q - 12, 16);
        fillVertical(cr, corners[i].y, corners[i].y + q, palette::kSlots[i].shade(0.3), palette::kSlots[i]);
        circle(cr, corners[i].x + q / 2, corners[i].y + q / 2, q * 0.28);
        setColor(cr, kWhite);
        cairo_fill(cr);
    }
    // The home triangles in the middle.
    const double m = s * 0.1;
    // The triangles follow the order of the yards: bottom, left, top, right, each with the colour
    // of the same slot. Their square is 2m = 60 wide, just the width of the cross's arms, so
    // reordering one list means reordering the other.
    const Point tips[4][2] = {{{-m, m}, {m, m}}, {{-m, -m}, {-m, m}}, {{m, -m}, {-m, -m}}, {{m, m}, {m, -m}}};
    for (int i = 0; i < 4; ++i) {
        polygon(cr, {tips[i][0], tips[i][1], {0, 0}});
        setColor(cr, palette::kSlots[i]);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // The die, with five pips showing.
    cairo_save(cr);
    // The board's tilt was undone by the restore, so this is measured in sprite units: the die's
    // centre is (481, 314). Turned by 0.3 it reaches about 75 units out, within the 620 by 420
    // sprite.
    cairo_translate(cr, cx + s * 0.57, cy + s * 0.38);
    cairo_rotate(cr, 0.3);
    const double d = 120;
    roundedRect(cr, -d / 2 + 4, -d / 2 + 10, d, d, 22);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    roundedRect(cr, -d / 2, -d / 2, d, d, 22);
    fillVertical(cr, -d / 2, d / 2, kWhite, Rgb::bytes(220, 222, 236));
    roundedRect(cr, -d / 2, -d / 2, d, d, 22);
    setColor(cr, Rgb::bytes(150, 150, 180));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    const double p = d * 0.27;
    const Point pips[5] = {{-p, -p}, {p, -p}, {0, 0}, {-p, p}, {p, p}};
    for (const Point& pip : pips) {
        circle(cr, pip.x, pip.y, 11);
        setColor(cr, palette::kRed);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// The program's icon (window, desktop menu, package): the four yards around a
// white cross with a gold pawn in the middle, on a rounded square.
void paintAppIcon(cairo_t* cr) {
    roundedRect(cr, 4, 6, 248, 248, 52);
    setColor(cr, palette::kInk, 0.45);
    cairo_fill(cr);
    roundedRect(cr, 4, 2, 248, 248, 52);
    cairo_save(cr);
    // The rounded square was built before the save, which does not touch the path, so the clip
    // still finds it. cairo_clip then clears the path.
    cairo_clip(cr);
    const Rgb yards[4] = {palette::kGreen, palette::kRed, palette::kYellow, palette::kBlue};  // top-left, clockwise
    for (int q = 0; q < 4; ++q) {
        // Quarters 0 and 3 take the left column and 0 and 1 the top row, which goes clockwise from
        // the top left. Four squares of 124 tile the 248 face exactly.
        const double x = q == 0 || q == 3 ? 4 : 128, y = q < 2 ? 2 : 126;
        cairo_rectangle(cr, x, y, 124, 124);
        fillRadial(cr, x + 62, y + 62, 90, x + 40, y + 40, yards[q].shade(0.35), yards[q].shade(-0.2));
    }
    // The two bars, 56 wide, cross at (128, 126), the middle of the face. They must follow the
    // yards, since they cover the yards' inner edges.
    cairo_rectangle(cr, 100, 2, 56, 248);
    cairo_rectangle(cr, 4, 98, 248, 56);
    setColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_restore(cr);
    // The rim is stroked after the restore because half of its 5 units lies outside the face,
    // where the clip would cut it off.
    roundedRect(cr, 4, 2, 248, 248, 52);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    pawnFigure(cr, 128, 176, 1.25, palette::kGold);
}

void paintSparkle(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(48, 48, 2, 48, 48, 46);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.7, 0.7);
    // The glow's alpha falls to 0 at radius 46, the same as the circle's, so no edge shows.
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.5, 0);
    circle(cr, 48, 48, 46);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // The context keeps its own reference to the pattern; this releases the one from the create
    // call, which would otherwise leak.
    cairo_pattern_destroy(glow);
    cairo_move_to(cr, 48, 4);
    cairo_curve_to(cr, 51, 40, 56, 45, 92, 48);
    cairo_curve_to(cr, 56, 51, 51, 56, 48, 92);
    cairo_curve_to(cr, 45, 56, 40, 51, 4, 48);
    cairo_curve_to(cr, 40, 45, 45, 40, 48, 4);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 0.92, 0.95);
    cairo_fill(cr);
}

}  // namespace

// Stores painters under their sprite names without running them. The plain ones use fixed
// coordinates that match the size listed beside them, so changing only that size does not rescale
// the drawing. Assigning to a name already in the table replaces its entry.
void addMenuArt(SpriteTable& table) {
    table["icon_close"] = {{96, 96}, paintClose};
    table["icon_facebook"] = {{96, 96}, paintFacebook};
    table["icon_video"] = {{96, 96}, paintVideo};
    table["icon_camera"] = {{96, 96}, paintCamera};
    table["icon_switch_user"] = {{96, 96}, paintSwitchUser};
    table["icon_power"] = {{96, 96}, paintPower};
    table["icon_settings"] = {{96, 96}, paintSettings};
    table["icon_pencil"] = {{96, 96}, paintPencil};
    table["icon_sound"] = {{96, 96}, paintSound};
    table["icon_vibration"] = {{96, 96}, paintVibration};
    table["icon_bell"] = {{96, 96}, paintBell};
    table["icon_friends"] = {{96, 96}, paintFriends};
    table["icon_door"] = {{96, 96}, paintDoor};
    table["icon_minus"] = {{96, 96}, [](cairo_t* cr) { paintStep(cr, false); }};
    table["icon_plus"] = {{96, 96}, [](cairo_t* cr) { paintStep(cr, true); }};
    table["icon_back"] = {{96, 96}, paintBack};
    table["icon_share"] = {{96, 96}, paintShare};
    // Entries wrapped in SpriteDef::BoxPainter receive w and h and work out their layout from
    // them, unlike the icons above with their fixed coordinates.
    table["button_red"] = {{360, 120}, SpriteDef::BoxPainter(paintRedButton)};
    table["mode_classic"] = {{255, 220}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                                 modeCard(cr, w, h, Rgb::bytes(90, 180, 255), Rgb::bytes(20, 70, 190), 0);
                             })};
    table["mode_quick"] = {{255, 220}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                               modeCard(cr, w, h, Rgb::bytes(255, 190, 80), Rgb::bytes(220, 90, 10), 1);
                           })};
    table["mode_master"] = {{255, 220}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                                modeCard(cr, w, h, Rgb::bytes(200, 110, 255), Rgb::bytes(90, 30, 170), 2);
                            })};
    table["lobby_seat"] = {{310, 400}, SpriteDef::BoxPainter(paintLobbySeat)};
    table["lobby_spinner"] = {{96, 96}, paintSpinner};
    table["lobby_vs"] = {{170, 130}, paintVersus};
    table["room_code_panel"] = {{860, 190}, SpriteDef::BoxPainter(paintRoomCodePanel)};
    table["button_blue"] = {{360, 120}, SpriteDef::BoxPainter(paintBlueButton)};
    table["button_orange"] = {{360, 120}, SpriteDef::BoxPainter(paintOrangeButton)};
    table["button_purple"] = {{360, 120}, SpriteDef::BoxPainter(paintPurpleButton)};
    table["ui_dim"] = {{1080, 1920}, SpriteDef::BoxPainter(paintDim)};
    table["top_bar"] = {{1060, 170}, SpriteDef::BoxPainter(paintTopBar)};
    table["coin_pill"] = {{300, 90}, SpriteDef::BoxPainter(paintCoinPill)};
    table["avatar_cell_frame"] = {{176, 176}, SpriteDef::BoxPainter(paintCellFrame)};
    table["table_card_2"] = {{860, 300}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                                 tableCard(cr, w, h, Rgb::bytes(90, 180, 255), Rgb::bytes(20, 70, 190), 2);
                             })};
    table["table_card_4"] = {{860, 300}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                                 tableCard(cr, w, h, Rgb::bytes(255, 190, 80), Rgb::bytes(220, 90, 10), 4);
                             })};
    table["table_card_mill"] = {{860, 300}, SpriteDef::BoxPainter([](cairo_t* cr, double w, double h) {
                                    tableCard(cr, w, h, Rgb::bytes(200, 110, 255), Rgb::bytes(90, 30, 170), 0);
                                })};
    table["menu_logo"] = {{620, 420}, paintLogo};
    table["menu_sparkle"] = {{96, 96}, paintSparkle};
    table["app_icon"] = {{256, 256}, paintAppIcon};
}

}  // namespace kestrova::sdl
