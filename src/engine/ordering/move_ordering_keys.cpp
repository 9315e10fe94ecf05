// Sort keys of White's candidate lists (checks, mate threats, safe queen
// promotions, hanging pieces, black promotion threats), the ordering of the
// queen searches, and two small helpers of the reply ordering.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/legal_moves.h"
#include "engine/mate/mate_threats.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// The largest int8_t value, so an ascending sort collects the refused moves in a tail behind the
// legal ones.
constexpr int8_t KEY_REFUSED = 127;

int WhiteQueenSquare(const TChessboard& b) {
    if (b.m_bPieceSquaresTracked) return b.m_aPieceCounts[PC_WQ] ? b.m_byWhiteQueenSquare : -1;
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN) return s;
    return -1;
}

// The range test turns the -1 of WhiteQueenSquare into "cannot be taken", so callers need no
// separate test for a missing queen.
bool CanBlackTake(TChessboard& b, int s) {
    return s >= 0 && s < 64 && CanBlackCaptureOnSquare(b, FileOf(s), RankOf(s));
}

// Plays White's `move` on the next ply slot of `parent`. When there is no
// slot or the move is refused, the move gets KEY_REFUSED and null returns.
TChessboard* PlayForKey(TChessboard& parent, TMove& move) {
    TChessboard* child = PrepareChild(parent);
    TMove made = move;
    if (!child || MakeWhiteMove(*child, made) == MOVE_REFUSED) {
        move.m_chScore = KEY_REFUSED;
        return nullptr;
    }
    return child;
}

}  // namespace

bool ThreatensMateInOne(TChessboard& board) {
    // Black in check cannot pass, so there is no threat to speak of.
    if (board.m_chBlackChecker >= 0 || board.m_shPliesLeft < 2) return false;
    TChessboard* child = PrepareChild(board);
    if (!child) return false;
    const uint8_t k = board.BlackKingSquare();
    // The pass is entered as a king move onto its own square; no make-move runs here, so the
    // half-move is deducted by hand.
    child->m_LastMove = TMove{k, k, 0, 0};
    --child->m_shPliesLeft;
    board.m_pSearchContext->m_aSlotDepth[child->m_shPliesLeft + 1] = 0;
    return IsMateInOne(*child);
}

// The name the move-ordering keys use for the best unanswered promotion gain.
uint8_t EvaluateBlackPromotionThreat(TChessboard& board) { return BestBlackPromotionGain(board); }

// Adds up terms, the lowest total going first: a checking promotion to a queen that Black cannot
// take gets -8 - 4 = -12, while a quiet mate threat that leaves its figure capturable and allows a
// promotion gain gets -4 + 2 + 4 = 2.
uint8_t AssignMoveSortKeys(TChessboard& board, uint8_t count, TMove* moves) {
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PlayForKey(board, moves[i]);
        if (!child) continue;
        ++legal;
        // The threat test plays its pass one slot below the child, so the child's board is intact
        // for the tests that follow.
        int k = child->m_chBlackChecker >= 0 ? -8 : ThreatensMateInOne(*child) ? -4 : 0;
        const int t = moves[i].m_byTo;
        if ((child->m_LastMove.m_byPromotion & KIND_MASK) == KIND_QUEEN) {
            if (!CanBlackTake(*child, t)) k -= 4;
        } else if (child->m_aBoard[t] >= 0x44 && (child->m_aBoard[t] & COLOUR_WHITE)) {
            if (CanBlackTake(*child, t)) k += 2;
        }
        if (EvaluateBlackPromotionThreat(*child) != 0) k += 4;
        moves[i].m_chScore = static_cast<int8_t>(k);
    }
    SortMovesBySignedScore(moves, count);
    return legal;
}

// Only the cases below overwrite a score; other legal moves keep the one they came in with and are
// sorted by it.
uint8_t AssignCheckingMoveSortKeys(TChessboard& board, TMove* moves, uint8_t count) {
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PlayForKey(board, moves[i]);
        if (!child) continue;
        ++legal;
        const bool check = child->m_chBlackChecker >= 0;
        if (check && !child->CanBlackEscapeCheck()) {
            moves[i].m_chScore = -128;
            continue;
        }
        // The captured piece is read from the parent, as the child already has a white piece
        // there. If the queen can be taken, the move may still earn a check score.
        if (board.m_aBoard[moves[i].m_byTo] == BLACK_ROOK) {
            if (board.m_aPieceCounts[PC_WQ] == 0 || !CanBlackTake(*child, WhiteQueenSquare(*child))) {
                moves[i].m_chScore = -64;
                continue;
            }
        }
        if (!check) continue;
        // 64 lies past the last square, 63, so this case must be settled before the checker serves
        // as a board index.
        if (child->m_chBlackChecker == 64) {
            moves[i].m_chScore = -32;
            continue;
        }
        if (child->m_aBoard[child->m_chBlackChecker] == WHITE_QUEEN && !CanBlackTake(*child, WhiteQueenSquare(*child)))
            moves[i].m_chScore = -32;
    }
    SortMovesBySignedScore(moves, count);
    return legal;
}

// The weight depends on the king's distance to the edge along the line it shares with the target.
// With the king on g1, a move to g2 loses 18 (rank on the edge) and one to f1 loses 9 (file one
// step in).
void FavourMovesNextToWhiteKing(TChessboard& board, TMove* moves, int32_t count) {
    if (count <= 0) return;
    static constexpr int8_t kWeights[3] = {18, 9, 5};
    const int kf = board.m_byWhiteKingFile, kr = board.m_byWhiteKingRank;
    const uint8_t from = moves[0].m_byFrom;
    // A refused move must keep 127: lowered, it would sort in among the playable replies.
    auto qualifies = [&](const TMove& m) { return m.m_chScore != KEY_REFUSED && m.m_byFrom == from; };
    // Saturating: a wrapped score could become 127, the mark of a dropped
    // move, and lose a defence.
    auto lower = [](TMove& m, int by) { m.m_chScore = static_cast<int8_t>(std::max(-128, m.m_chScore - by)); };
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < count; ++j) {
            TMove& m = moves[j];
            if (!qualifies(m)) continue;
            const int tf = m.m_byTo & 7, tr = m.m_byTo >> 3;
            if ((kf == i || kf == 7 - i) && tr == kr && std::abs(tf - kf) == 1) {
                lower(m, kWeights[i]);
                changed = true;
            }
            if ((kr == i || kr == 7 - i) && tf == kf && std::abs(tr - kr) == 1) {
                lower(m, kWeights[i]);
                changed = true;
            }
        }
    }
    // Fallback when no move earned a weight, as with the king on e1 and only d1 reachable beside
    // it: the e-file is three steps from the edge.
    if (!changed) {
        for (int j = 0; j < count; ++j) {
            TMove& m = moves[j];
            if (!qualifies(m)) continue;
            const int tf = m.m_byTo & 7, tr = m.m_byTo >> 3;
            if ((tf == kf || tr == kr) && KingDistance(m.m_byTo, board.WhiteKingSquare()) == 1) {
                lower(m, 4);
                changed = true;
            }
        }
    }
    if (changed) SortMovesBySignedScore(moves, unsigned(count));
}

// Expects refused moves sorted to the end, since the scan stops at the first one. A single
// playable move gives true unless a pawn makes it.
bool AreAllListedMovesByOnePiece(const TChessboard& board, const TMove* moves, uint8_t count) {
    if (count == 0) return false;
    if (moves[0].m_chScore == KEY_REFUSED || board.m_aBoard[moves[0].m_byFrom] == BLACK_PAWN) return false;
    for (int i = 1; i < count && moves[i].m_chScore != KEY_REFUSED; ++i)
        if (moves[i].m_byFrom != moves[0].m_byFrom) return false;
    return true;
}
