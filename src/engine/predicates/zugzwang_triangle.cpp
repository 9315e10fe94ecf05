// The zugzwang triangle of SH_ZUGZWANGTRIANGLES: a white queen pins a black
// rook against the black king on a diagonal and wins by moving between the
// corners of a triangle until Black runs out of useful moves. K, the two
// targets and the return square M (K reflected through the queen) are the
// corners of a square standing on its point, the queen in its middle.
#include <algorithm>
#include <cstring>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/zugzwang_triangle.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/heuristics/heuristic_choice_tests.h"

using namespace core::detail;

TZugzwangTrianglePattern& FindRectangleCornersFromBlackKing(TChessboard& board, TZugzwangTrianglePattern& out, uint8_t a) {
    std::fill(std::begin(out.m_aZugzwangTriangle), std::end(out.m_aZugzwangTriangle), NO_SQUARE);
    std::fill(std::begin(out.m_aZugzwangRookSquares), std::end(out.m_aZugzwangRookSquares), NO_SQUARE);
    out.m_aZugzwangFlags[0] = out.m_aZugzwangFlags[1] = 0;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank, fa = FileOf(a), ra = RankOf(a);
    const uint8_t k = board.BlackKingSquare();
    if (fa == kf || ra == kr || std::abs(fa - kf) != std::abs(ra - kr)) return out;
    const int mf = 2 * fa - kf, mr = 2 * ra - kr;
    if (!OnBoard(mf, mr)) return out;
    const uint8_t m = SquareOf(mf, mr);
    if ((board.m_aBoard[m] & COLOUR_WHITE) || !IsPathClear(board, m, a)) return out;
    const uint8_t c1 = SquareOf(kf, mr), c2 = SquareOf(mf, kr);
    out.m_aZugzwangTriangle[3] = a;
    out.m_aZugzwangTriangle[1] = c1;
    out.m_aZugzwangTriangle[2] = c2;
    // A target is struck when the queen cannot get there, stand there, or
    // hold its two sides of the square from there.
    auto struck = [&](uint8_t c) {
        return (board.m_aBoard[c] & COLOUR_WHITE) || !IsPathClear(board, a, c) || !IsPathClear(board, c, m) ||
               !IsPathClear(board, c, k) || HasBlackKingFlightWithQueenOn(board, c);
    };
    const bool c1Struck = struck(c1), c2Struck = struck(c2);
    if (c1Struck) out.m_aZugzwangTriangle[1] = NO_SQUARE;
    if (c2Struck) out.m_aZugzwangTriangle[2] = NO_SQUARE;
    const int df = SignOf(kf - fa), dr = SignOf(kr - ra);
    for (int f = fa + df, r = ra + dr; OnBoard(f, r); f += df, r += dr) {
        const uint8_t s = SquareOf(f, r);
        if (!(board.m_aBoard[s] & COLOUR_BLACK)) continue;
        if (board.m_aBoard[s] != BLACK_ROOK) return out;
        out.m_aZugzwangTriangle[0] = m;
        out.m_aZugzwangRookSquares[0] = s;
        out.m_aZugzwangRookSquares[1] = SquareOf(kf, r);
        out.m_aZugzwangRookSquares[2] = SquareOf(f, kr);
        if (c1Struck && c2Struck) out.m_aZugzwangTriangle[0] = NO_SQUARE;
        return out;
    }
    return out;
}

bool HasBlackKingFlightWithQueenOn(TChessboard& board, uint8_t t) {
    const uint8_t q0 = board.m_byWhiteQueenSquare;
    board.m_byWhiteQueenSquare = t;
    board.m_aBoard[q0] = NO_PIECE;
    const uint8_t saved = board.m_aBoard[t];
    board.m_aBoard[t] = WHITE_QUEEN;
    bool flight = false;
    for (int df = -1; df <= 1 && !flight; ++df) {
        for (int dr = -1; dr <= 1 && !flight; ++dr) {
            const int f = board.m_byBlackKingFile + df, r = board.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
            flight = !board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r));
        }
    }
    board.m_byWhiteQueenSquare = q0;
    board.m_aBoard[t] = saved;
    board.m_aBoard[q0] = WHITE_QUEEN;
    return flight;
}

bool DoesTriangleMoveKeepPattern(TChessboard& board, uint32_t move) {
    TChessboard* copy = PrepareChild(board);
    if (!copy) return false;
    TMove m = TMove::FromUInt32(move);
    if (!MakeWhiteMove(*copy, m)) return false;
    TMove replies[256];
    const uint8_t n = GenerateBlackMoveList(*copy, replies);
    const TZugzwangTrianglePattern& stored = board.m_pSearchContext->m_ZugzwangTriangle;
    // The pattern test reads the queen squares, the rook squares, a spare
    // byte and the board as one run of bytes.
    uint8_t pattern[72];
    std::memcpy(pattern, stored.m_aZugzwangTriangle, 4);
    std::memcpy(pattern + 4, stored.m_aZugzwangRookSquares, 3);
    pattern[7] = stored.m_bySpare;
    std::memcpy(pattern + 8, stored.m_aZugzwangBoard, 64);
    TChessboard* broken = nullptr;
    for (uint8_t i = 0; i < n && !broken; ++i) {
        TChessboard* after = PrepareChild(*copy);
        if (!after) return false;
        TMove reply = replies[i];
        const uint8_t result = MakeBlackMove(*after, reply, false);
        if (result == MOVE_MADE_BLACK_ESCAPES) return false;
        if (result == MOVE_MADE && !MatchesQueenRookPattern(*after, pattern)) broken = after;
    }
    if (!broken) return true;
    // The first reply that breaks the pattern must be mated quickly.
    const uint16_t plies = broken->m_shPliesLeft;
    const uint32_t mask = broken->m_nHeuristics, params = broken->m_nHeurParams;
    bool mate = false;
    for (uint16_t i = 1; i <= std::min<uint16_t>(plies, 13) && !mate; i += 2) {
        broken->m_shPliesLeft = i;
        broken->m_nHeuristics = mask & ~uint32_t(SH_ZUGZWANGTRIANGLES);
        broken->m_nHeurParams = ComputeHeurParams(*broken);
        mate = FindMate(*broken, true) == 1;
        broken->m_nHeuristics = mask;
        broken->m_nHeurParams = params;
    }
    broken->m_shPliesLeft = plies;
    return mate;
}
