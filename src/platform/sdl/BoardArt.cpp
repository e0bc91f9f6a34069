/*
 * Paints the whole game board with Cairo and registers that painter as the "board" sprite.
 * addBoardArt stores the size and the function; paintBoard moves the origin to the board's middle
 * and draws from back to front: base, yards, squares, arrows, centre, border. The helpers work in
 * that centred space, with y growing downwards, so they depend on the move having been made. Each
 * fill or stroke uses up the current path, so a shape that is painted twice is also built twice.
 */
#include <cmath>

#include "platform/sdl/CairoKit.h"
#include "platform/sdl/SpriteArt.h"
#include "rules/BoardData.h"

namespace kestrova::sdl {

namespace {
constexpr double kCell = board::kCell;
constexpr double kHalf = board::kBoardSize / 2;

// Board coordinate of a grid line (0..15).
double edge(double gridLine) { return (gridLine - 7.5) * kCell; }

const Rgb kTrackWhite = Rgb::bytes(252, 250, 244);
const Rgb kGridLine = Rgb::bytes(190, 182, 170);

// Builds the arrow along the x axis, tip at half the length and tail at minus half, and lets the
// rotation turn it, so it sits centred on `at`. `towards` gives only the direction; its distance
// does not matter.
void arrow(cairo_t* cr, Vec2 at, Vec2 towards, double length, Rgb color) {
    const double dx = towards.x - at.x, dy = towards.y - at.y;
    const double a = std::atan2(dy, dx);
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, a);
    const double l = length;
    polygon(cr, {{l * 0.5, 0}, {-l * 0.1, -l * 0.42}, {-l * 0.1, -l * 0.16}, {-l * 0.5, -l * 0.16},
                 {-l * 0.5, l * 0.16}, {-l * 0.1, l * 0.16}, {-l * 0.1, l * 0.42}});
    setColor(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The slot indexes the four colours of palette::kSlots, so it must be 0 to 3.
void yard(cairo_t* cr, int slot) {
    const Rgb c = palette::kSlots[slot];
    const Vec2 centre = board::yardCentre(slot);
    const double size = 6 * kCell, x = centre.x - size / 2, y = centre.y - size / 2;
    roundedRect(cr, x + 3, y + 3, size - 6, size - 6, 26);
    fillRadial(cr, centre.x, centre.y, size * 0.75, centre.x - size * 0.2, centre.y - size * 0.25, c.shade(0.25),
               c.shade(-0.2));
    // The inner court where the pawns wait.
    const double inner = 4.1 * kCell;
    // The shadow goes first, shifted 3 right and 5 down, so the court then covers all but its
    // right and lower rim.
    roundedRect(cr, centre.x - inner / 2 + 3, centre.y - inner / 2 + 5, inner, inner, 30);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_fill(cr);
    roundedRect(cr, centre.x - inner / 2, centre.y - inner / 2, inner, inner, 30);
    fillVertical(cr, centre.y - inner / 2, centre.y + inner / 2, Rgb{1, 1, 1}, Rgb::bytes(236, 232, 226));
    for (int pawn = 0; pawn < 4; ++pawn) {
        const Vec2 spot = board::yardSpot(slot, pawn);
        circle(cr, spot.x, spot.y + 2, kCell * 0.62);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        cairo_fill(cr);
        circle(cr, spot.x, spot.y, kCell * 0.62);
        fillRadial(cr, spot.x, spot.y, kCell * 0.62, spot.x - 8, spot.y - 10, c.shade(0.35), c.shade(-0.1));
        circle(cr, spot.x, spot.y, kCell * 0.4);
        setColor(cr, c.shade(-0.25), 0.35);
        cairo_fill(cr);
    }
}

void square(cairo_t* cr, const board::Square& s) {
    const Vec2 p = board::cellToBoard(s.col, s.row);
    const double x = p.x - kCell / 2, y = p.y - kCell / 2;
    Rgb fill = kTrackWhite;
    // s.slot is read only for these two kinds; other squares stay track white.
    if (s.kind == board::SquareKind::Home || s.kind == board::SquareKind::Start) fill = palette::kSlots[s.slot];
    cairo_rectangle(cr, x, y, kCell, kCell);
    // fill is an exact copy of kTrackWhite unless a slot colour replaced it, so == on doubles
    // works here. Blue is not compared: a slot colour gets the gradient only if its red or green
    // differs from the track's.
    if (fill.r == kTrackWhite.r && fill.g == kTrackWhite.g) {
        setColor(cr, fill);
        cairo_fill(cr);
    } else {
        fillVertical(cr, y, y + kCell, fill.shade(0.18), fill.shade(-0.08));
    }
    // The inset is half the line width, so the outer edge of the stroke lands on the cell border:
    // 0.75 - 1.5 / 2 = 0.
    cairo_rectangle(cr, x + 0.75, y + 0.75, kCell - 1.5, kCell - 1.5);
    setColor(cr, kGridLine);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (s.kind == board::SquareKind::Star) {
        star(cr, p.x, p.y + 1, kCell * 0.36, kCell * 0.16);
        setColor(cr, Rgb::bytes(150, 142, 132), 0.9);
        cairo_set_line_width(cr, 2.5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else if (s.kind == board::SquareKind::Start) {
        // Safe start square: a white star, and the way the pawns leave.
        star(cr, p.x, p.y + 1, kCell * 0.36, kCell * 0.16);
        setColor(cr, Rgb{1, 1, 1}, 0.95);
        cairo_fill(cr);
    }
}

void centre(cairo_t* cr) {
    const double e0 = edge(6), e1 = edge(9);
    // Triangles in slot order: bottom, left, top, right.
    const double corners[4][4] = {{e0, e1, e1, e1}, {e0, e0, e0, e1}, {e1, e0, e0, e0}, {e1, e1, e1, e0}};
    for (int slot = 0; slot < 4; ++slot) {
        const Rgb c = palette::kSlots[slot];
        cairo_move_to(cr, corners[slot][0], corners[slot][1]);
        cairo_line_to(cr, corners[slot][2], corners[slot][3]);
        cairo_line_to(cr, 0, 0);
        cairo_close_path(cr);
        // The gradient ends at 1.6 cells, while the block's corners are about 2.1 cells out; Cairo
        // carries the dark colour on to them.
        fillRadial(cr, 0, 0, 1.6 * kCell, 0, 0, c.shade(0.3), c.shade(-0.12));
        cairo_move_to(cr, corners[slot][0], corners[slot][1]);
        cairo_line_to(cr, corners[slot][2], corners[slot][3]);
        cairo_line_to(cr, 0, 0);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // Drawn after the triangles to cover the point where their tips meet.
    circle(cr, 0, 0, kCell * 0.55);
    fillRadial(cr, 0, 0, kCell * 0.55, -6, -8, Rgb{1, 1, 1}, Rgb::bytes(225, 220, 210));
    star(cr, 0, 1, kCell * 0.4, kCell * 0.18);
    setColor(cr, palette::kGold);
    cairo_fill(cr);
}

void paintBoard(cairo_t* cr) {
    cairo_translate(cr, kHalf, kHalf);
    // Frame and base.
    roundedRect(cr, -kHalf, -kHalf, 2 * kHalf, 2 * kHalf, 30);
    fillVertical(cr, -kHalf, kHalf, Rgb::bytes(255, 252, 246), Rgb::bytes(236, 230, 220));
    for (int slot = 0; slot < board::kSlots; ++slot) yard(cr, slot);
    for (const auto& s : board::squares())
        if (s.kind != board::SquareKind::Goal) square(cr, s);
    // Arrows into each home column from the last track square.
    for (int slot = 0; slot < board::kSlots; ++slot) {
        const auto& path = board::path(slot);
        // Counted from the end of the path: kHomeSquares entries follow firstHome, and `last` is
        // the entry just before it. The arrow is centred on `last`, so it must come after the
        // squares are painted.
        const Vec2 last = board::squarePosition(path[board::kPathLength - board::kHomeSquares - 2]);
        const Vec2 firstHome = board::squarePosition(path[board::kPathLength - board::kHomeSquares - 1]);
        arrow(cr, last, firstHome, kCell * 0.62, palette::kSlots[slot]);
    }
    centre(cr);
    // Last, so nothing covers the border. The 1.5 inset is half the line width and keeps the whole
    // stroke within the board's size.
    roundedRect(cr, -kHalf + 1.5, -kHalf + 1.5, 2 * kHalf - 3, 2 * kHalf - 3, 29);
    setColor(cr, Rgb::bytes(120, 96, 70));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}
}  // namespace

void addBoardArt(SpriteTable& table) {
    table["board"] = {{static_cast<float>(board::kBoardSize), static_cast<float>(board::kBoardSize)}, paintBoard};
}

}  // namespace kestrova::sdl
