/*
 * Answers small chess questions for callers in the search: it extends or filters a move list in
 * place, passes some questions on to the core, and looks for black pieces standing beside a given
 * figure. The list routines take a count and return the new one, so the caller must carry that
 * result forward. Nothing is stored between calls; the answers come from the board passed in.
 */
#include "search/pending_predicates.h"

#include "core/analysis_node_predicates.h"
#include "core/candidate_test_predicates.h"

#include "core/geometry.h"
#include "core/search_context.h"
#include "search/mate_search.h"
#include "search/move_lists.h"

namespace pending {

bool IsListed(const TMove* list, uint8_t count, const TMove& move) {
    for (uint8_t i = 0; i < count; ++i)
        if (TMove::IsSameMove(list[i], move)) return true;
    return false;
}

uint8_t AppendKingApproachMoves(TChessboard& board, TMove* list, uint8_t count) {
    TMove steps[8];
    const uint8_t n = board.GenerateWhiteKingMoves(board.m_byWhiteKingFile, board.m_byWhiteKingRank, steps);
    // The entry count is frozen so that steps are compared only with moves the caller already had.
    // With count 3, a step stored at index 3 is not compared with later ones. The caller must
    // leave room for up to eight more moves.
    const uint8_t listed = count, bk = board.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i)
        if (KingDistance(steps[i].m_byTo, bk) == 2 && !IsListed(list, listed, steps[i])) list[count++] = steps[i];
    return count;
}

uint8_t FilterCapturesNearBlackKing(TChessboard& board, TMove* list, uint8_t count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t kind = board.m_aBoard[list[i].m_byTo] & KIND_MASK;
        // The target square is read from the board, so the captures must not have been played yet.
        // Writing in place is sound because kept never passes i: if only entries 1 and 2 of three
        // qualify, they move to slots 0 and 1.
        if ((board.m_aBoard[list[i].m_byTo] & COLOUR_BLACK) && kind >= KIND_BISHOP) list[kept++] = list[i];
    }
    return kept;
}

bool HasLegalBlackMove(TChessboard& board) { return board.HasLegalBlackMove(); }

uint8_t FindWhitePieceEnPrise(TChessboard& board) { return ::FindWhitePieceEnPrise(board); }
bool AreAllWhiteMovesToSquareStalemating(TChessboard& board, uint8_t square) {
    return ::AreAllWhiteMovesToSquareStalemating(board, square);
}
bool DoesBlackFigureGuardKingZone(TChessboard&, uint8_t) { return true; }
bool HasSingleBlackDefence(TChessboard&) { return true; }

bool CanBlackFigureBeReleased(TChessboard& board, uint8_t square) {
    const uint8_t kind = board.m_aBoard[square] & KIND_MASK;
    const int f = FileOf(square), r = RankOf(square);
    auto released = [&](int df, int dr) {
        const int nf = f + df, nr = r + dr, bf = nf + df, br = nr + dr;
        // The square one further step on must exist, though its contents are not examined. From
        // file 1, a step of -1 reaches file 0 but needs file -1, so that neighbour is rejected.
        if (nf < 0 || nf > 7 || nr < 0 || nr > 7 || bf < 0 || bf > 7 || br < 0 || br > 7) return false;
        const uint8_t code = board.m_aBoard[nr * 8 + nf];
        return (code & COLOUR_BLACK) && code != BLACK_KING &&
               board.CanBlackPieceOnSquareMoveLegally(uint8_t(nf), uint8_t(nr));
    };
    if (kind == KIND_KNIGHT) {
        static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        for (const auto& j : kJumps)
            if (released(j[0], j[1])) return true;
        return false;
    }
    for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
            if (df == 0 && dr == 0) continue;
            const bool diagonal = df != 0 && dr != 0;
            // The kind is tested as bits, so a kind carrying both the bishop and the rook bit is
            // tried in all eight directions.
            if ((diagonal && !(kind & KIND_BISHOP)) || (!diagonal && !(kind & KIND_ROOK))) continue;
            if (released(df, dr)) return true;
        }
    return false;
}

}  // namespace pending
