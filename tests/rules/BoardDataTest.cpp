#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "rules/BoardData.h"

using namespace kestrova;
using namespace kestrova::board;

namespace {

constexpr int L = kPathLength;

const Square& sq(int id) { return squares()[id]; }

// Chebyshev distance in grid cells: 1 for neighbours, corners included.
float cells(int a, int b) { return std::max(std::fabs(sq(a).col - sq(b).col), std::fabs(sq(a).row - sq(b).row)); }

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Turning a point on the board clockwise by 90 degrees about the centre (y points down).
Vec2 turnedClockwise(Vec2 p, int times) {
    for (int i = 0; i < times; ++i) p = {-p.y, p.x};
    return p;
}

bool near(Vec2 a, Vec2 b) { return distance(a, b) < 1e-3f; }

}  // namespace

TEST(BoardData, SquareIdsIndexTheTable) {
    for (int id = 0; id < kSquareCount; ++id) EXPECT_EQ(sq(id).id, id);
}

TEST(BoardData, EveryPathRunsFromItsStartAlongTheTrackIntoItsOwnHomeAndGoal) {
    for (int slot = 0; slot < kSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const auto& p = path(slot);
        ASSERT_EQ(p.size(), 57u);

        EXPECT_EQ(sq(p[0]).kind, SquareKind::Start);
        EXPECT_EQ(sq(p[0]).slot, slot);
        std::set<int> track;
        for (int i = 0; i <= L - 7; ++i) {
            EXPECT_LT(p[i], kTrackSquares) << "index " << i << " is not on the shared track";
            track.insert(p[i]);
        }
        EXPECT_EQ(track.size(), 51u) << "the track part of a path visits a square twice";
        for (int i = 0; i < L - 7; ++i) {
            EXPECT_EQ(p[i + 1], (p[i] + 1) % kTrackSquares) << "index " << i << " skips along the ring";
        }
        for (int i = L - 6; i <= L - 2; ++i) {
            EXPECT_EQ(sq(p[i]).kind, SquareKind::Home) << "index " << i;
            EXPECT_EQ(sq(p[i]).slot, slot) << "index " << i;
        }
        EXPECT_EQ(sq(p[L - 1]).kind, SquareKind::Goal);
        EXPECT_EQ(sq(p[L - 1]).slot, slot);
    }
}

TEST(BoardData, ConsecutivePathEntriesAreNeighboursAndTheHomeColumnLeadsToTheCentre) {
    for (int slot = 0; slot < kSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const auto& p = path(slot);
        for (int i = 0; i < L - 2; ++i) EXPECT_EQ(cells(p[i], p[i + 1]), 1.0f) << "from index " << i;
        EXPECT_LE(cells(p[L - 2], p[L - 1]), 1.5f) << "the goal is not next to the home column's end";
        for (int i = L - 7; i < L - 1; ++i) {
            EXPECT_GT(distance(squarePosition(p[i]), {}), distance(squarePosition(p[i + 1]), {}))
                << "index " << i + 1 << " does not come closer to the centre";
        }
        const Vec2 goal = squarePosition(p[L - 1]);
        EXPECT_LT(std::max(std::fabs(goal.x), std::fabs(goal.y)), 1.5f * kCell) << "the goal lies outside the centre";
    }
}

TEST(BoardData, TheRingIsClosedAndPlayedClockwise) {
    std::set<std::pair<float, float>> cellsSeen;
    double area2 = 0;  // twice the signed area: positive for clockwise on a y-down board
    for (int i = 0; i < kTrackSquares; ++i) {
        const int next = (i + 1) % kTrackSquares;
        EXPECT_EQ(cells(i, next), 1.0f) << "track " << i << " and " << next << " are not neighbours";
        cellsSeen.insert({sq(i).col, sq(i).row});
        const Vec2 a = squarePosition(i), b = squarePosition(next);
        area2 += double(a.x) * b.y - double(b.x) * a.y;
    }
    EXPECT_EQ(cellsSeen.size(), size_t(kTrackSquares));
    EXPECT_GT(area2, 0);
}

TEST(BoardData, SlotsAreTheSameBoardTurnedClockwise) {
    // Slot s's path, yard and home are slot 0's turned s quarter turns, so
    // every seat meets the same squares at the same path indices.
    for (int slot = 1; slot < kSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        for (int i = 0; i < L; ++i) {
            EXPECT_TRUE(near(squarePosition(path(slot)[i]), turnedClockwise(squarePosition(path(0)[i]), slot))) << "index " << i;
            EXPECT_EQ(sq(path(slot)[i]).isProtected, sq(path(0)[i]).isProtected) << "index " << i;
        }
        EXPECT_TRUE(near(yardCentre(slot), turnedClockwise(yardCentre(0), slot)));
        for (int pawn = 0; pawn < 4; ++pawn)
            EXPECT_TRUE(near(yardSpot(slot, pawn), turnedClockwise(yardSpot(0, pawn), slot))) << "pawn " << pawn;
    }
}

TEST(BoardData, YardsGoClockwiseFromTheBottomLeftAndHoldTheirPawns) {
    struct Case {
        int slot;
        float signX, signY;
    };
    const Case cases[] = {{0, -1, 1}, {1, -1, -1}, {2, 1, -1}, {3, 1, 1}};  // bottom-left, top-left, top-right, bottom-right
    for (const auto& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        const Vec2 centre = yardCentre(c.slot);
        EXPECT_GT(centre.x * c.signX, 0);
        EXPECT_GT(centre.y * c.signY, 0);
        for (int pawn = 0; pawn < 4; ++pawn) {
            const Vec2 spot = yardSpot(c.slot, pawn);
            // Inside the yard's corner, clear of the cross's arms.
            EXPECT_GT(spot.x * c.signX, 1.5f * kCell) << "pawn " << pawn;
            EXPECT_GT(spot.y * c.signY, 1.5f * kCell) << "pawn " << pawn;
            for (int other = 0; other < pawn; ++other)
                EXPECT_GT(distance(spot, yardSpot(c.slot, other)), kCell / 2) << "pawns " << other << " and " << pawn;
        }
        // A pawn leaving its yard lands on the start square next to it.
        const Vec2 start = squarePosition(path(c.slot)[0]);
        for (int other = 0; other < kSlots; ++other) {
            if (other == c.slot) continue;
            EXPECT_LT(distance(start, centre), distance(start, yardCentre(other))) << "other yard " << other;
        }
    }
}

TEST(BoardData, SeatsShareTrackSquaresAsTheSameIds) {
    // Seat b's start square is index 13 * ((b - a) mod 4) of seat a's path.
    for (int a = 0; a < kSlots; ++a) {
        for (int b = 0; b < kSlots; ++b) {
            if (a == b) continue;
            const int offset = 13 * ((b - a + kSlots) % kSlots);
            for (int i = 0; i + offset <= L - 7; ++i)
                EXPECT_EQ(path(a)[i + offset], path(b)[i]) << "slots " << a << "," << b << " index " << i;
        }
    }
    // Every track square lies on all four paths but the square just before a
    // start, which its seat skips; home and goal squares on their own only.
    std::array<int, kSquareCount> uses{};
    for (int slot = 0; slot < kSlots; ++slot)
        for (int id : path(slot)) ++uses[id];
    for (int id = 0; id < kSquareCount; ++id) {
        const bool beforeStart = id < kTrackSquares && sq((id + 1) % kTrackSquares).kind == SquareKind::Start;
        EXPECT_EQ(uses[id], id >= kTrackSquares ? 1 : beforeStart ? 3 : 4) << "square " << id;
    }
}

TEST(BoardData, StartsStarsAndGoalsAreProtected) {
    int stars = 0;
    std::set<int> starIndices;
    for (const auto& s : squares()) {
        switch (s.kind) {
            case SquareKind::Start:
            case SquareKind::Goal:
                EXPECT_TRUE(s.isProtected) << "square " << s.id;
                break;
            case SquareKind::Star:
                EXPECT_TRUE(s.isProtected) << "square " << s.id;
                ++stars;
                break;
            default:
                break;
        }
    }
    EXPECT_EQ(stars, 4);
    for (int slot = 0; slot < kSlots; ++slot) {
        EXPECT_TRUE(sq(path(slot)[0]).isProtected);
        EXPECT_TRUE(sq(path(slot)[L - 1]).isProtected);
        for (int i = 0; i < L; ++i)
            if (sq(path(slot)[i]).kind == SquareKind::Star && i < 13) starIndices.insert(i);
    }
    // Each seat meets its first star at the same distance from its start.
    EXPECT_EQ(starIndices.size(), 1u);
}
