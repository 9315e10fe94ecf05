// The black king's freedom as the reply ordering measures it: steps to the
// centre (files c-f, ranks 3-6) over squares White does not attack, and
// black pawns near the king that the last move left unguarded.
//
// The route searches are memoised depth-first walks whose answers depend on
// their visiting order and memo rules (a square first reached while a
// neighbour was on the path can keep a longer value); the ordering's scores
// are tuned to exactly these numbers, so the order below is part of the
// contract.
#include <algorithm>

#include "engine/predicates/black_king_routes.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"

using namespace core::detail;

namespace {

constexpr int8_t kUnknown = -1;
constexpr int8_t kOnPath = -2;
constexpr int8_t kNoRoute = 64;
constexpr int8_t kStepCap = 6;
constexpr uint8_t kNotAsked = 0xFF;

bool InCentre(int s) {
    const int f = s & 7, r = s >> 3;
    return f >= 2 && f <= 5 && r >= 2 && r <= 5;
}

// Neighbours in the order of the route searches: file offset outer, rank
// offset inner, both -1, 0, +1.
template <class Visit>
void ForEachNeighbour(int s, Visit&& visit) {
    const int f = s & 7, r = s >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(f + df, r + dr)) visit(SquareOf(f + df, r + dr));
}

struct RouteTables {
    uint8_t attack[64];
    int8_t route[64];
    RouteTables() {
        std::fill(std::begin(attack), std::end(attack), kNotAsked);
        std::fill(std::begin(route), std::end(route), kUnknown);
    }
};

// The two searches differ in one rule: withWhitePieces lets the king's
// second step take a white piece (a square it is then on does not count as
// the centre).
template <bool withWhitePieces>
int8_t RouteToCentre(const TChessboard& b, uint8_t* attacks, int8_t* steps, int s, int depth) {
    if (steps[s] >= 0) return steps[s];
    if (attacks[s] == kNotAsked) attacks[s] = b.IsSquareAttackedByWhite(uint8_t(s & 7), uint8_t(s >> 3)) ? 1 : 0;
    if (depth > 0 && attacks[s] != 0) return kNoRoute;
    if (InCentre(s) && b.m_aBoard[s] == NO_PIECE) return 0;
    steps[s] = kOnPath;
    int best = kNoRoute;
    ForEachNeighbour(s, [&](int n) {
        if (steps[n] == kOnPath) return;
        const uint8_t code = b.m_aBoard[n];
        const bool enter = code == NO_PIECE || (withWhitePieces && depth == 1 && (code & COLOUR_WHITE));
        if (enter) best = std::min(best, RouteToCentre<withWhitePieces>(b, attacks, steps, n, depth + 1) + 1);
    });
    steps[s] = int8_t(best);
    return int8_t(best);
}

}  // namespace

int8_t CountBlackKingStepsToCentreFrom(const TChessboard& board, uint8_t square, uint8_t* attacks, int8_t* steps,
                                       uint8_t depth) {
    return RouteToCentre<true>(board, attacks, steps, square, depth);
}

int8_t CountBlackKingStepsToCentreOverEmpty(const TChessboard& board, uint8_t square, uint8_t* attacks, int8_t* steps,
                                            uint8_t depth) {
    return RouteToCentre<false>(board, attacks, steps, square, depth);
}

int8_t BlackKingStepsToCentre(TChessboard& board) {
    const int k = board.BlackKingSquare();
    return WithSquareEmptied(board, uint8_t(k), [&]() -> int8_t {
        if (InCentre(k)) return 0;
        RouteTables t;
        t.route[k] = kOnPath;
        int best = kNoRoute;
        ForEachNeighbour(k, [&](int n) {
            if (t.route[n] != kOnPath && board.m_aBoard[n] == NO_PIECE)
                best = std::min(best, CountBlackKingStepsToCentreFrom(board, uint8_t(n), t.attack, t.route, 1) + 1);
        });
        return int8_t(std::min<int>(best, kStepCap));
    });
}

int8_t BlackKingRouteLength(TChessboard& board) {
    const int k = board.BlackKingSquare();
    return WithSquareEmptied(board, uint8_t(k), [&]() -> int8_t {
        RouteTables t;
        return int8_t(std::min<int>(CountBlackKingStepsToCentreOverEmpty(board, uint8_t(k), t.attack, t.route, 0), kStepCap));
    });
}

bool HasBlackPawnNearKingLostGuard(const TChessboard& board) {
    if (board.m_pParent == nullptr) return false;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int f = std::max(0, kf - 3); f <= std::min(7, kf + 3); ++f)
        for (int r = std::max(0, kr - 3); r <= std::min(7, kr + 3); ++r) {
            if (board.m_aBoard[SquareOf(f, r)] != BLACK_PAWN) continue;
            if (!board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)) &&
                board.m_pParent->IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                return true;
        }
    return false;
}
