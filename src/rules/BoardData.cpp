#include "rules/BoardData.h"

namespace kestrova::board {

namespace {

// The shared ring in the order of play, from slot 0's start square, as grid
// cells (column, row). Slot s starts 13 squares further on.
constexpr std::array<std::array<int, 2>, kTrackSquares> kTrack{{
    {6, 13}, {6, 12}, {6, 11}, {6, 10}, {6, 9},                    // up the bottom arm
    {5, 8},  {4, 8},  {3, 8},  {2, 8},  {1, 8},  {0, 8},           // out along the left arm
    {0, 7},                                                        // its end
    {0, 6},  {1, 6},  {2, 6},  {3, 6},  {4, 6},  {5, 6},           // back in
    {6, 5},  {6, 4},  {6, 3},  {6, 2},  {6, 1},  {6, 0},           // up the top arm
    {7, 0},                                                        // its end
    {8, 0},  {8, 1},  {8, 2},  {8, 3},  {8, 4},  {8, 5},           // down again
    {9, 6},  {10, 6}, {11, 6}, {12, 6}, {13, 6}, {14, 6},          // out along the right arm
    {14, 7},                                                       // its end
    {14, 8}, {13, 8}, {12, 8}, {11, 8}, {10, 8}, {9, 8},           // back in
    {8, 9},  {8, 10}, {8, 11}, {8, 12}, {8, 13}, {8, 14},          // down the bottom arm
    {7, 14},                                                       // its end: slot 0's last square
    {6, 14},
}};
using detail::kSlotOffset;
using detail::kStarOffset;

// Home column of slot 0 (towards the centre from its last track square); the
// other slots' columns are this one turned about the centre.
constexpr std::array<std::array<int, 2>, kHomeSquares> kHome0{{{7, 13}, {7, 12}, {7, 11}, {7, 10}, {7, 9}}};
constexpr float kGoalDepth = 0.75f;  // goal points sit inside the centre triangles

// Turning slot s's picture clockwise by 90 degrees s times maps slot 0's data onto slot s.
void turn(float& col, float& row, int times) {
    for (int i = 0; i < times; ++i) {
        const float c = col;
        col = 14 - row;
        row = c;
    }
}

struct Data {
    std::array<Square, kSquareCount> squares{};
};

Data build() {
    Data d;
    for (int i = 0; i < kTrackSquares; ++i) {
        const bool start = i % kSlotOffset == 0;
        const bool star = i % kSlotOffset == kStarOffset;
        d.squares[i] = {i,
                        static_cast<float>(kTrack[i][0]),
                        static_cast<float>(kTrack[i][1]),
                        start ? SquareKind::Start : (star ? SquareKind::Star : SquareKind::Track),
                        start ? i / kSlotOffset : -1,
                        isProtected(i)};
    }
    for (int s = 0; s < kSlots; ++s) {
        for (int k = 0; k < kHomeSquares; ++k) {
            const int id = kTrackSquares + s * kHomeSquares + k;
            float col = static_cast<float>(kHome0[k][0]), row = static_cast<float>(kHome0[k][1]);
            turn(col, row, s);
            d.squares[id] = {id, col, row, SquareKind::Home, s, isProtected(id)};
        }
        const int goal = kTrackSquares + kSlots * kHomeSquares + s;
        float col = 7, row = 7 + kGoalDepth;
        turn(col, row, s);
        d.squares[goal] = {goal, col, row, SquareKind::Goal, s, isProtected(goal)};
    }
    return d;
}

const Data& data() {
    static const Data d = build();
    return d;
}

}  // namespace

const std::array<Square, kSquareCount>& squares() { return data().squares; }

Vec2 cellToBoard(float col, float row) { return {(col - 7) * kCell, (row - 7) * kCell}; }

Vec2 squarePosition(int id) {
    const Square& s = squares()[id];
    return cellToBoard(s.col, s.row);
}

Vec2 yardCentre(int slot) {
    float col = 2.5f, row = 11.5f;  // bottom-left yard
    turn(col, row, slot);
    return cellToBoard(col, row);
}

Vec2 yardSpot(int slot, int pawn) {
    static constexpr std::array<std::array<float, 2>, 4> kSpots{{{1.5f, 10.5f}, {3.5f, 10.5f}, {1.5f, 12.5f}, {3.5f, 12.5f}}};
    float col = kSpots[pawn][0], row = kSpots[pawn][1];
    turn(col, row, slot);
    return cellToBoard(col, row);
}

}  // namespace kestrova::board
