/*
 * Answers small questions about a position for the mate search: which king steps and captures
 * belong in a candidate list, whether a black figure guards or can be freed, and whether one reply
 * alone holds out. The list helpers edit the caller's array in place and return the new count,
 * which the caller must use from then on. The defence test plays black replies in turn on a child
 * board and puts the mate probes to the position reached.
 */
#include "engine/mate/candidate_predicates.h"

#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/candidate_test_predicates.h"

#include "board/geometry.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/generators.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/bookkeeping/make_move.h"

namespace candidate_predicates {

bool IsListed(const TMove* list, uint8_t count, const TMove& move) {
    for (uint8_t i = 0; i < count; ++i)
        if (TMove::IsSameMove(list[i], move)) return true;
    return false;
}

uint8_t AppendKingApproachMoves(TChessboard& board, TMove* list, uint8_t count) {
    TMove steps[8];
    const uint8_t n = board.GenerateWhiteKingMoves(board.m_byWhiteKingFile, board.m_byWhiteKingRank, steps);
    // The incoming count is frozen here, so steps are compared with the caller's moves and not
    // with one another; the array needs room for the steps added.
    const uint8_t listed = count, bk = board.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = steps[i].m_byTo;
        if (KingDistance(to, bk) == 2 && !(board.m_aBoard[to] & COLOUR_WHITE) &&
            !board.IsSquareAttackedByBlack(FileOf(to), RankOf(to)) && !IsListed(list, listed, steps[i]))
            list[count++] = steps[i];
    }
    return count;
}

uint8_t FilterCapturesNearBlackKing(TChessboard& board, TMove* list, uint8_t count) {
    // "Near" is the window the near-king capture appender uses: a rook or
    // queen up to three squares from the king on both axes, a bishop or
    // knight up to two.
    const uint8_t bk = board.BlackKingSquare();
    // Compacts in place: kept never exceeds i, so no unread move is overwritten.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t to = list[i].m_byTo;
        const uint8_t man = board.m_aBoard[to];
        // An en passant capture is dropped here, because its target square is empty.
        if (!(man & COLOUR_BLACK)) continue;
        const uint8_t kind = man & KIND_MASK;
        const int dx = std::abs(int(FileOf(to)) - int(FileOf(bk)));
        const int dy = std::abs(int(RankOf(to)) - int(RankOf(bk)));
        const bool heavy = kind == KIND_ROOK || kind == KIND_QUEEN;
        const bool minor = kind == KIND_BISHOP || kind == KIND_KNIGHT;
        // With -1 a pawn can never pass, since dx and dy are at least 0. A target 3 files and 3
        // ranks from the king stays for a rook but goes for a bishop.
        const int reach = heavy ? 3 : minor ? 2 : -1;
        if (dx <= reach && dy <= reach) list[kept++] = list[i];
    }
    return kept;
}

bool DoesBlackFigureGuardKingZone(const TChessboard& board, uint8_t square) {
    return ffm::CanBlackPieceReachKingZone(board, int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// The result is false for no defence as well as for several. *defence is written before the count
// is known, so it means something only when the result is true.
bool HasSingleBlackDefence(TChessboard& board, TMove* defence) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateBlackReplies(board, replies);
    uint8_t defences = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(board);
        if (next == nullptr) return false;
        const uint8_t made = MakeBlackMove(*next, replies[i], false);
        // An illegal reply counts neither as a defence nor as answered.
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return false;  // ruled an escape
        if (IsMateInOne(*next)) continue;
        // The plies left after the reply pick the probe: 3 gives the mate in two, 5 the longer
        // search, and 8 the same search on a copy capped at 5. If no copy can be had, answered
        // stays false and the forcing test decides.
        const uint16_t left = next->m_shPliesLeft;
        bool answered = false;
        if (left <= 1) {
            answered = false;  // the mate in one was asked above
        } else if (left <= 3) {
            answered = IsMateInTwo(*next);
        } else if (left <= 5) {
            answered = FindMateIn2Or3WithTempRegisterAllMoves(*next);
        } else if (TChessboard* copy = PrepareCappedCopy(*next, 5)) {
            answered = FindMateIn2Or3WithTempRegisterAllMoves(*copy);
        }
        if (answered || HasWhiteMoveForcingOnlyReply(*next, 7)) continue;
        if (defence) *defence = replies[i];
        if (++defences > 1) return false;
    }
    return defences == 1;
}

bool CanBlackFigureBeReleased(TChessboard& board, uint8_t square) {
    const uint8_t kind = board.m_aBoard[square] & KIND_MASK;
    const int f = FileOf(square), r = RankOf(square);
    // The square beyond need only exist; what stands on it is not looked at. A rook on b8 looking
    // towards a8 fails, as the next file would be -1.
    auto released = [&](int df, int dr) {
        const int nf = f + df, nr = r + dr, bf = nf + df, br = nr + dr;
        if (nf < 0 || nf > 7 || nr < 0 || nr > 7 || bf < 0 || bf > 7 || br < 0 || br > 7) return false;
        const uint8_t code = board.m_aBoard[nr * 8 + nf];
        return (code & COLOUR_BLACK) && code != BLACK_KING &&
               CanBlackPieceOnSquareMoveLegally(board, uint8_t(nf), uint8_t(nr));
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
            // A queen carries both the bishop and the rook bit, so it passes in all eight
            // directions.
            if ((diagonal && !(kind & KIND_BISHOP)) || (!diagonal && !(kind & KIND_ROOK))) continue;
            if (released(df, dr)) return true;
        }
    return false;
}

}  // namespace candidate_predicates
