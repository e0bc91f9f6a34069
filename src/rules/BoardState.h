#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "rules/BoardData.h"

namespace kestrova {

// The board as a small value: where every pawn stands on its seat's path, the
// joints, and which pawns stand on each square in the order they arrived.
// Seats and pawns are numbered as in the match (seat index, pawn index 0..3);
// each seat walks the path of the yard on its screen slot.
struct BoardState {
    static constexpr int kMaxSeats = 4;
    static constexpr int kYard = -1;
    static constexpr int kGoal = board::kPathLength - 1;

    struct SquareList {
        std::uint8_t count = 0;
        std::array<std::uint8_t, 16> pawns{};  // seat * 4 + pawn, earliest arrival first
    };

    int seats = 0;
    std::array<int, kMaxSeats> slotOfSeat{0, 1, 2, 3};
    std::array<std::array<std::int8_t, 4>, kMaxSeats> position{};
    std::array<std::array<std::int8_t, 4>, kMaxSeats> partner{};  // joint partner's pawn index, or -1
    std::array<std::array<bool, 4>, kMaxSeats> mainInJoint{};
    std::array<SquareList, board::kSquareCount> squares{};

    BoardState() {
        for (auto& s : position) s.fill(kYard);
        for (auto& s : partner) s.fill(-1);
    }

    static std::uint8_t code(int seat, int pawn) { return static_cast<std::uint8_t>(seat * 4 + pawn); }
    static int seatOf(std::uint8_t code) { return code / 4; }
    static int pawnOf(std::uint8_t code) { return code % 4; }

    // Square id at a path index of a seat's path.
    int squareAt(int seat, int index) const { return board::path(slotOfSeat[seat])[index]; }
    bool inJoint(int seat, int pawn) const { return partner[seat][pawn] >= 0; }
    // Whether any pawn may be in a joint: every partner entry other than -1
    // counts, so a false answer is certain. Two loads, for the rules to skip
    // the joint checks on the boards of modes without joints.
    bool hasJoints() const {
        static_assert(sizeof partner == 16);
        std::uint64_t half[2];
        std::memcpy(half, &partner, sizeof half);
        return (half[0] & half[1]) != ~std::uint64_t{0};
    }
    // Two pawns of a seat become a joint led by `main`; `split` ends the joint `pawn` is in.
    void join(int seat, int main, int other);
    void split(int seat, int pawn);
    int pawnsAtGoal(int seat) const {
        int n = 0;
        for (auto p : position[seat]) n += p == kGoal;
        return n;
    }

    void addPawn(int square, int seat, int pawn) {
        SquareList& s = squares[square];
        if (s.count < s.pawns.size()) s.pawns[s.count++] = code(seat, pawn);
    }
    // Removes the first occurrence; nothing happens when the pawn is not there.
    void removePawn(int square, int seat, int pawn) {
        SquareList& s = squares[square];
        const std::uint8_t c = code(seat, pawn);
        for (int i = 0; i < s.count; ++i) {
            if (s.pawns[i] != c) continue;
            for (int j = i + 1; j < s.count; ++j) s.pawns[j - 1] = s.pawns[j];
            --s.count;
            return;
        }
    }
    int countOnSquare(int square, int seat) const;
};

}  // namespace kestrova
