#pragma once
#include <array>

#include "platform/Math.h"

namespace kestrova::board {

// The classic cross-shaped board on a 15 x 15 grid. Yards sit in the corners;
// slot 0's yard is bottom-left and the slots go clockwise (top-left, top-right,
// bottom-right). Play runs clockwise too. Board units: one grid cell is kCell
// units; positions are relative to the board's centre with y pointing down.
inline constexpr int kSlots = 4;
inline constexpr int kPathLength = 57;    // start square, 50 more track squares, 5 home squares, goal
inline constexpr int kTrackSquares = 52;  // the shared ring
inline constexpr int kHomeSquares = 5;
inline constexpr int kSquareCount = kTrackSquares + kSlots * kHomeSquares + kSlots;
inline constexpr float kCell = 48;
inline constexpr float kBoardSize = 15 * kCell;

enum class SquareKind { Track, Start, Star, Home, Goal };

struct Square {
    int id;
    float col, row;  // grid coordinates of the square's centre
    SquareKind kind;
    int slot;  // owning slot of a start, home or goal square; -1 on the shared track
    bool isProtected;
};

const std::array<Square, kSquareCount>& squares();

namespace detail {
inline constexpr int kSlotOffset = 13;  // slot s starts 13 track squares after slot s - 1
inline constexpr int kStarOffset = 8;   // a star square eight squares after every start
constexpr std::array<std::array<int, kPathLength>, kSlots> makePaths() {
    std::array<std::array<int, kPathLength>, kSlots> paths{};
    for (int s = 0; s < kSlots; ++s) {
        auto& p = paths[static_cast<std::size_t>(s)];
        for (int i = 0; i <= 50; ++i) p[static_cast<std::size_t>(i)] = (s * kSlotOffset + i) % kTrackSquares;
        for (int k = 0; k < kHomeSquares; ++k)
            p[static_cast<std::size_t>(51 + k)] = kTrackSquares + s * kHomeSquares + k;
        p[kPathLength - 1] = kTrackSquares + kSlots * kHomeSquares + s;
    }
    return paths;
}
inline constexpr auto kPaths = makePaths();
constexpr std::array<bool, kSquareCount> makeProtected() {
    std::array<bool, kSquareCount> safe{};
    for (int id = 0; id < kSquareCount; ++id)
        safe[static_cast<std::size_t>(id)] = id < kTrackSquares
                                                 ? id % kSlotOffset == 0 || id % kSlotOffset == kStarOffset
                                                 : id >= kTrackSquares + kSlots * kHomeSquares;  // the goals
    return safe;
}
inline constexpr auto kProtected = makeProtected();
}  // namespace detail

// Square ids of the path of the pawns that start in `slot`'s yard. Inline:
// the rules look squares up many times for every roll.
inline const std::array<int, kPathLength>& path(int slot) { return detail::kPaths[static_cast<std::size_t>(slot)]; }
// Start squares, star squares and goals: nobody is captured there. A table:
// the rules ask for every move and every bot score.
constexpr bool isProtected(int squareId) { return detail::kProtected[static_cast<std::size_t>(squareId)]; }
Vec2 cellToBoard(float col, float row);
Vec2 squarePosition(int squareId);
// Where the designer put pawn `pawn` (0..3) of `slot`'s yard.
Vec2 yardSpot(int slot, int pawn);
// Centre of `slot`'s yard.
Vec2 yardCentre(int slot);

}  // namespace kestrova::board
