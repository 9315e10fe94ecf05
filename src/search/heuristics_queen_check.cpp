// Whether the automatic choice keeps SH_DONTLETBLACKQUEENCHECKTWICE for a
// position where Black has a queen: material and the queen's and king's
// squares decide most cases; the rest asks a small mate search.
#include <algorithm>
#include <cstdlib>

#include "core/geometry.h"
#include "core/material_counts.h"
#include "search/heuristics_choice_rules.h"
#include "search/heuristics_patterns.h"
#include "search/problem_link.h"

using namespace material;

namespace {

// TODO(FindMateIgnoringRepeatedQueenChecks): stand-in until the small mate
// search with its own register lands: it is taken to find the mate, so the
// choice drops the heuristic in the cases that would need the search.
uint8_t FindMateIgnoringRepeatedQueenChecks(TChessboard&) { return 1; }

bool SeesAlongLine(uint8_t a, uint8_t c) {
    const int df = std::abs(FileOf(a) - FileOf(c)), dr = std::abs(RankOf(a) - RankOf(c));
    return df == 0 || dr == 0 || df == dr;
}

}  // namespace

bool ConfirmQueenCheckTwiceHeuristic(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_BQ] == 0) return false;
    const int wm = Material(n, 0), bm = Material(n, 1);
    if (BlackFigures(n) >= 2 && 2 * (bm - 9) < wm) return false;
    if (b.m_shPliesLeft <= 16) return true;
    uint8_t q = 0xFF;
    for (uint8_t s = 0; s < 64 && q == 0xFF; ++s)
        if (b.m_aBoard[s] == BLACK_QUEEN) q = s;
    const int flights = CountLiftedBlackKingFlights(b);
    if (flights >= 2) return true;
    if (flights == 1 && q < 64 && !SeesAlongLine(q, SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank))) return true;
    if (b.CountWhiteNonPawnsNearBlackKing() == 0) return true;
    // The black queens and figures in the 5x5 box around the black king.
    int queens = 0, figures = 0;
    bool whiteQueenNext = false;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            queens += code == BLACK_QUEEN;
            figures += (code & COLOUR_BLACK) && code != BLACK_KING && code != BLACK_PAWN;
            whiteQueenNext = whiteQueenNext || (code == WHITE_QUEEN && std::max(std::abs(df), std::abs(dr)) == 1);
        }
    if (figures > (queens > 0 ? 1 : 0)) {
        if (!b.m_bPieceSquaresTracked) return !whiteQueenNext;
        if (n[PC_WQ] == 0 || b.m_byWhiteQueenSquare >= 64 ||
            KingDistance(b.m_byWhiteQueenSquare, b.BlackKingSquare()) > 2)
            return true;
    }
    if (ProblemSearchSettings(b.m_pProblem).m_bSolvingFromCurrentPosition) return true;
    return FindMateIgnoringRepeatedQueenChecks(b) != 1;
}
