// Row 4 of the pruning test, SH_SAVEQUEEN/ROOK: White needs its queen (or,
// without one, its rooks) to mate, so a reply that wins it ends the line.
// The immediate form cuts at once unless White mates at once; the deferred
// form lets the loss pass while White can soon promote, mate or leave Black
// almost without moves, and then holds White to a deadline.
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/mate/register_probes.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using core::detail::PlayWhitePass;
using forced_mate::CountBlackKingFlightsKingLifted;

constexpr bool IsWhiteRookOrQueen(uint8_t code) { return (code & WHITE_ROOK) == WHITE_ROOK; }

int MenOnBoard(const TChessboard& b) {
    int men = 2;
    for (const uint8_t n : b.m_aPieceCounts) men += n;
    return men;
}

void ClearBoardFlag(TChessboard* b, uint16_t flag) {
    if (b == nullptr) return;
    b->m_shBoardFlags &= uint16_t(~flag);
    b->m_nHeurParams = ComputeHeurParams(*b);
}

// Black's legal moves, counted up to three (the evasions in check).
int CountBlackLegalMovesUpToThree(TChessboard& b, bool* allPawnMoves) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t n = node_support::GenerateBlackReplies(b, moves, false);
    n = b.FilterLegalBlackMoves(moves, n);
    *allPawnMoves = true;
    for (uint8_t i = 0; i < n && i < 3; ++i)
        if (b.m_aBoard[moves[i].m_byFrom] != BLACK_PAWN) *allPawnMoves = false;
    return n > 3 ? 3 : n;
}

// The two-move case: both pawn moves, the black king on the edge without a
// flight square.
bool IsPawnBoundEdgeKing(TChessboard& b, bool allPawnMoves) {
    return allPawnMoves && BlackKingEdgeDistance(b) == 0 && CountBlackKingFlightsKingLifted(b) == 0;
}

// The deferred form's tail: never keeps; passes with a deadline set, or
// cuts when no pawn can make a new queen in time.
TRowOutcome SaveQueenRookTail(TPruneFrame& f, uint8_t captured) {
    TChessboard& p0 = f.m_Board;
    TSearchContext& ctx = f.Context();
    const uint8_t target = p0.m_LastMove.m_byTo;
    const int h = p0.m_shPliesLeft;
    if (HasRecaptureMatingByRegisters(p0)) {
        // White wins the piece back into a known mate: the heuristic has
        // nothing left to judge on this line.
        if (TChessboard* p1 = p0.m_pParent) {
            p1->m_nHeuristics &= ~uint32_t(SH_SAVEQUEENROOK);
            p1->m_nHeurParams = ComputeHeurParams(*p1);
        }
        return RowPasses();
    }
    if (CanWhiteLeaveBlackNearlyMoveless(p0) != 0) {
        if (!(p0.m_shBoardFlags & BF_SAVE_ROOK_BREACH)) {
            f.Mark(0x20);
            ctx.m_shSaveQueenRookDeadline = 0;
        }
        return RowPasses();
    }
    uint8_t k = EstimateWhitePromotionMoves(p0, h > 3);
    if (k == 255) k = EstimateKingRecaptureThenPromotion(p0, target);
    if (k == 255) return DoubtfulCut(SH_SAVEQUEENROOK);
    ctx.m_bSavePieceWasRook = captured == WHITE_ROOK;
    f.Mark(0x20);
    ctx.m_shSaveQueenRookDeadline = int16_t(h > 2 * k ? h - 2 * k : 1);
    return RowPasses();
}

TRowOutcome ImmediateForm(TPruneFrame& f, uint8_t captured) {
    TChessboard& p0 = f.m_Board;
    const TChessboard& p1 = *p0.m_pParent;
    const bool hadQueen = p1.m_aPieceCounts[PC_WQ] > 0;
    bool lost = hadQueen ? (captured & WHITE_QUEEN) == WHITE_QUEEN : IsWhiteRookOrQueen(captured);
    if (!lost && !hadQueen && f.Context().m_bBishopBlockadesPawns && captured == WHITE_BISHOP) {
        // The bishop that holds Black's pawns counts as a piece to keep
        // while Black keeps some play.
        const int figures = p0.m_aPieceCounts[PC_BQ] + p0.m_aPieceCounts[PC_BR] + p0.m_aPieceCounts[PC_BB] +
                            p0.m_aPieceCounts[PC_BN];
        lost = figures > 1 || CountBlackKingFlightsKingLifted(p0) >= 2;
    }
    if (!lost) return RowPasses();
    if (IsMateInOneThorough(p0) || HasRecaptureMatingByRegisters(p0)) return RowKeeps();
    return DoubtfulCut(SH_SAVEQUEENROOK);
}

TRowOutcome DeferredForm(TPruneFrame& f, uint8_t captured) {
    TChessboard& p0 = f.m_Board;
    TChessboard* p1 = p0.m_pParent;
    TSearchContext& ctx = f.Context();
    const int h = p0.m_shPliesLeft, d = ctx.m_shSaveQueenRookDeadline;
    const uint8_t* n = p0.m_aPieceCounts;
    if (p0.m_shBoardFlags & BF_SAVE_QUEEN_BREACH) {
        if (h >= d) return RowPasses();
        if (d - h >= 3) {
            // Long past the deadline: the loss is judged afresh.
            ClearBoardFlag(&p0, BF_SAVE_QUEEN_BREACH);
            ClearBoardFlag(p1, BF_SAVE_QUEEN_BREACH);
        } else {
            const bool replaced = ctx.m_bSavePieceWasRook ? n[PC_WQ] + n[PC_WR] > 0 : n[PC_WQ] > 0;
            if (replaced || IsMateStoredInTemporaryRegister(p0)) return RowPasses();
            return DoubtfulCut(SH_SAVEQUEENROOK);
        }
    }
    const bool queenGone = n[PC_WQ] == 0 && p1 != nullptr && p1->m_aPieceCounts[PC_WQ] > 0;
    if (n[PC_WQ] + n[PC_WR] != 0 && !queenGone) return RowPasses();
    if (!((IsWhiteRookOrQueen(captured) && n[PC_WQ] == 0) || (p0.m_shBoardFlags & BF_SAVE_ROOK_BREACH)))
        return RowPasses();
    if (CountBlackKingFlightsKingLifted(p0) > 2) return SaveQueenRookTail(f, captured);
    if (IsMateInOne(p0)) return RowKeeps();
    if (HasWhitePawnThreateningPromotion(p0) != 0) return SaveQueenRookTail(f, captured);
    const int8_t r = FindShortMateForPruningBAnswer(p0, 10);
    if (r > 0) return RowKeeps();
    if (r < 0) return RowPasses();
    return SaveQueenRookTail(f, captured);
}

}  // namespace

TRowOutcome SaveQueenRookRow(TPruneFrame& f) {
    TChessboard& p0 = f.m_Board;
    const TChessboard* p1 = p0.m_pParent;
    const uint8_t captured = p1 != nullptr ? p1->m_aBoard[p0.m_LastMove.m_byTo] : uint8_t(NO_PIECE);
    if (f.Context().m_bySaveQueenRookMode == 0) {
        if (captured == NO_PIECE) return RowPasses();
        return ImmediateForm(f, captured);
    }
    return DeferredForm(f, captured);
}

bool HasRecaptureMatingByRegisters(TChessboard& p0) {
    if (p0.m_shPliesLeft <= 1 || MenOnBoard(p0) > 7) return false;
    TMove captures[16];
    const uint8_t n = p0.GenerateLegalWhiteCapturesOnSquare(p0.m_LastMove.m_byTo, captures);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(p0);
        if (child == nullptr) return false;
        if (MakeWhiteMove(*child, captures[i]) != MOVE_REFUSED && ProbeRegistersForNode(*child) == PROBE_ALL_REPLIES_LOSE)
            return true;
    }
    return false;
}

bool IsMateStoredInTemporaryRegister(TChessboard& p0) {
    // The lookup rules of the nodes: search length, half-moves left or a
    // running quicker-mate allowance, and a key the 64 squares make faithful
    // (no open en-passant capture, castling rights the squares imply).
    if (!MayLookUpTemporaryRegister(p0) || !CanUseSquaresAsKey(p0)) return false;
    const uint8_t answer = TemporaryRegisterFind(p0, p0.m_shPliesLeft, p0.m_shPliesLeft);
    return answer != REG_NOTHING && int8_t(answer) > 0;
}

uint8_t IsBlackNearlyMoveless(TChessboard& b) {
    bool pawns = false;
    const int moves = CountBlackLegalMovesUpToThree(b, &pawns);
    if (moves == 1 || (moves == 0 && b.m_chBlackChecker >= 0)) return 1;
    if (moves == 2 && IsPawnBoundEdgeKing(b, pawns)) return 2;
    return 0;
}

uint8_t CanWhiteLeaveBlackNearlyMoveless(TChessboard& p0) {
    const TChessboard* p1 = p0.m_pParent;
    const uint8_t target = p0.m_LastMove.m_byTo;
    const uint8_t captured = p1 != nullptr ? p1->m_aBoard[target] : uint8_t(NO_PIECE);
    const auto firstNearlyMoveless = [&](TMove* moves, uint8_t n) -> uint8_t {
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PrepareChild(p0);
            if (child == nullptr) return 0;
            if (MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED) continue;
            if (const uint8_t a = IsBlackNearlyMoveless(*child)) return a;
        }
        return 0;
    };
    if (p1 != nullptr && IsWhiteRookOrQueen(captured)) {
        if (p0.m_chWhiteChecker >= 0 && p0.m_chWhiteChecker != int8_t(target)) return 0;
        // The men that take back safely; a pinned one is dropped by the
        // legality filter, a pawn reaching the eighth rank becomes a queen.
        uint8_t occupiers[64];
        const uint8_t n = FindWhitePieceToOccupySquareSafelyB(p0, target & 7, target >> 3, occupiers);
        TMove captures[64];
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t s = occupiers[i] & 63;
            const bool promotes = p0.m_aBoard[s] == WHITE_PAWN && (target >> 3) == 7;
            captures[i] = TMove{s, target, uint8_t(promotes ? KIND_QUEEN : 0), 0};
        }
        return firstNearlyMoveless(captures, p0.FilterLegalWhiteMoves(captures, n));
    }
    if (p0.m_chWhiteChecker >= 0) {
        TMove evasions[NODE_MOVE_LIST_SIZE];
        return firstNearlyMoveless(evasions, p0.GenerateWhiteCheckEvasions(evasions));
    }
    // White passes: does Black run out of moves by itself?
    TChessboard* pass = PlayWhitePass(p0);
    if (pass == nullptr) return 0;
    pass->m_chWhiteChecker = -1;
    bool pawns = false;
    const int moves = CountBlackLegalMovesUpToThree(*pass, &pawns);
    if (moves <= 1) return 1;
    return moves == 2 && IsPawnBoundEdgeKing(*pass, pawns) ? 2 : 0;
}
