// The special-heuristics bookkeeping of the make-moves: a heuristic that
// describes the board follows a move that changes it, is dropped, or is
// relaxed into a weaker one, in the position after the move.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/bookkeeping/detail/make_move_steps.h"
#include "board/detail/rules.h"
#include "engine/bookkeeping/global_register_flag.h"
#include "engine/bookkeeping/material_verdicts.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/static_piece_lists.h"
#include "engine/predicates/winning_captures.h"
#include "engine/heuristics/special_heuristics.h"

using namespace core::detail;

namespace core::detail {


// Adjusts the heuristic mask, the board flags and the blocked-figure squares of a position on
// which the move has already been played, so piece counts and king squares are those after the
// move. The steps return early when their heuristic is off or the search context they need is
// null. Because the parameter word is derived state, a step that changes the mask or a breach flag
// has to recompute it afterwards. Some steps also write to the shared search context, such as the
// check deadline and the static piece lists.
void RecomputeHeurParams(TChessboard& b) {
    // The parameter word is part of the temporary register's key.
    b.m_nHeurParams = ComputeHeurParams(b);
}

namespace {

void ClearHeuristics(TChessboard& b, uint32_t bits) { b.m_nHeuristics &= ~bits; }
// The KIND_ROOK test alone would let a knight through, so that kind is excluded separately.
bool IsRookOrQueen(uint8_t code) { return (code & KIND_ROOK) != 0 && (code & KIND_MASK) != KIND_KNIGHT; }

// Drops SH_KEYSQUARE when a rook or queen next to the key square left it.
void DropKeySquareNextTo(TChessboard& b, uint8_t square, uint8_t code) {
    const TSearchContext* ctx = b.m_pSearchContext;
    if (!(b.m_nHeuristics & SH_KEYSQUARE) || ctx == nullptr || ctx->m_byKeySquare > 63) return;
    // Only a distance of exactly 1 counts: a piece on the key square itself, at distance 0, does
    // not drop the heuristic.
    if (KingDistance(ctx->m_byKeySquare, square) != 1 || !IsRookOrQueen(code)) return;
    ClearHeuristics(b, SH_KEYSQUARE);
    b.m_shBoardFlags &= uint16_t(~BF_KING_MARCH);
    RecomputeHeurParams(b);
}

// Returns a pointer into the position's own array so that the caller can overwrite the entry; null
// when the heuristic is off or the square is not listed.
uint8_t* FindBlockedFigureSquare(TChessboard& b, uint8_t square) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return nullptr;
    for (uint8_t& s : b.m_aDLFUBoardSquares)
        if (s == square) return &s;
    return nullptr;
}

}  // namespace

void WhiteCaptureHeuristicSquares(TChessboard& b, const TMove& move, uint8_t captured, uint8_t square) {
    uint8_t* entry = FindBlockedFigureSquare(b, square);
    if (entry == nullptr) return;
    *entry = NO_SQUARE;
    // The destination differs from the captured man's square only en passant (e5xd6 takes the pawn
    // on d5), and a pawn never passes the rook-or-queen test.
    DropKeySquareNextTo(b, move.m_byTo, captured);
}

void WhiteCaptureRelaxations(TChessboard& b, uint8_t captured) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (ctx == nullptr || !ctx->m_bAutoEdgeRelax || (captured & KIND_MASK) == KIND_PAWN) return;
    const uint8_t* n = b.m_aPieceCounts;
    const uint32_t h = b.m_nHeuristics;
    if (h & (SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGONTHEEDGE)) {
        // When both heuristics are set, only the surrounded one is dropped by this call, though
        // the strict edge form still blocks the whole step.
        const bool surrounded = (h & SH_ASSERTBLACKKINGSURROUNDED) != 0;
        const int blackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
        const int whiteFigures = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN];
        if (b.m_shPliesLeft <= 9) return;
        if ((h & SH_KEEPKINGONTHEEDGE) && ctx->m_bKeepKingOnEdgeStrict) return;
        if (!n[PC_WQ] && !n[PC_WR]) return;
        // After the capture Black may have no figure left, or a single bishop or knight if White
        // has a queen.
        if (!(blackFigures == 0 || (blackFigures == 1 && n[PC_BB] + n[PC_BN] == 1 && n[PC_WQ]))) return;
        if (ctx->m_byUnblockedBlackFigures == 0) return;
        const bool looseKing = (!surrounded && n[PC_WQ]) || (n[PC_BP] < 5 && CountBlackPawnsNearBlackKing(b) < 3);
        const bool heavyRoot = ctx->m_byRootBlackHeavyPieces != 0 &&
                               (whiteFigures > 1 ||
                                (n[PC_WQ] && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 3));
        if (!looseKing && !heavyRoot) return;
        if (CanBlackCaptureOtherWhiteHeavyPiece(b, NO_SQUARE)) return;
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == BLACK_PAWN) {
                // The scan runs upwards from a1, so the first pawn found is on the lowest rank. A
                // pawn on c2 (10) stops the relaxation; one on c3 (18) ends the scan, since the
                // rest stand no lower.
                if (s < 16) return;
                break;
            }
        if (surrounded) {
            ClearHeuristics(b, SH_ASSERTBLACKKINGSURROUNDED);
        } else {
            ClearHeuristics(b, SH_KEEPKINGONTHEEDGE);
            b.m_nHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
        }
        if (n[PC_WQ] + n[PC_WR] == 1) b.m_nHeuristics |= SH_SAVEQUEENROOK;
        RecomputeHeurParams(b);
    } else if ((h & SH_CAPTUREKNIGHT) && captured == BLACK_KNIGHT) {
        ClearHeuristics(b, SH_KEEPKINGWITHINEXTEDGE | SH_CAPTUREKNIGHT);
        RecomputeHeurParams(b);
    }
}

void WhiteQueenPromotionRelaxation(TChessboard& b, uint8_t to) {
    const TSearchContext* ctx = b.m_pSearchContext;
    constexpr uint32_t kEdge = SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    const uint32_t h = b.m_nHeuristics & kEdge;
    if (ctx == nullptr || h == 0) return;
    if (h == SH_KEEPKINGONTHEEDGE && ctx->m_bKeepKingOnEdgeStrict) return;  // only the strict form
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] < 2 || ctx->m_bRootPromotionThreat) return;
    // The new queen itself must be the recorded checker; a check discovered from another piece
    // does not qualify.
    if (b.m_chBlackChecker != int8_t(to)) return;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if ((to & 7) != kf && (to >> 3) != kr) return;
    // Next to the king the queen needs White's protection. With the king on g8, a queen on f8 must
    // be guarded, while one on e8 is out of the king's reach.
    if (KingDistance(to, b.BlackKingSquare()) <= 1 && !b.IsSquareAttackedByWhite(FileOf(to), RankOf(to))) return;
    uint8_t by;
    if (b.FindBlackNonKingPieceCapturingOnSquare(FileOf(to), RankOf(to), &by)) return;
    ClearHeuristics(b, kEdge);
    RecomputeHeurParams(b);
}

void BlackSaveQueenRookMarks(TChessboard& b, const TMove& move) {
    const TSearchContext* ctx = b.m_pSearchContext;
    if (!(move.m_byPromotion & 0x20) || !(b.m_nHeuristics & SH_SAVEQUEENROOK) || ctx == nullptr) return;
    b.m_shBoardFlags |= ctx->m_shSaveQueenRookDeadline == 0 ? BF_SAVE_ROOK_BREACH : BF_SAVE_QUEEN_BREACH;
    RecomputeHeurParams(b);
}

void BlackEdgeBreachMarks(TChessboard& b, const TMove& move, uint16_t pliesBefore) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (!(move.m_byPromotion & 0x20) || ctx == nullptr) return;
    const unsigned edge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
    if (b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) {
        // The strict form counts any square but a corner as a breach; the plain form allows the
        // whole edge.
        if (ctx->m_bKeepKingOnEdgeStrict ? !corner : edge > 0) b.m_shBoardFlags |= BF_EDGE_BREACH;
    }
    if ((b.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE) && edge > 1) b.m_shBoardFlags |= BF_EDGE_BREACH;
    // Also true when the flag was already set before this move, so a later marked king move sets
    // the deadline anew.
    if (b.m_shBoardFlags & BF_EDGE_BREACH) {
        RecomputeHeurParams(b);
        // Each deferred move costs two plies, with a floor of 1: 15 plies before the move and 3
        // moves give 9, while 5 plies and 3 moves give 1.
        ctx->m_shDeferCheckDeadline = static_cast<int16_t>(std::max(1, pliesBefore - 2 * int(ctx->m_shEdgeRelaxDeferMoves)));
    }
}

void BlackFollowBlockedFigures(TChessboard& b, uint8_t from, uint8_t to, uint8_t mover) {
    uint8_t* entry = FindBlockedFigureSquare(b, from);
    if (entry == nullptr) return;
    *entry = to;
    DropKeySquareNextTo(b, from, mover);
}

void BlackSingleQueenSetUp(TChessboard& b, bool replyCaptured) {
    TSearchContext* ctx = b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    if (ctx == nullptr || b.m_shPliesLeft <= 9 || b.m_byPass != 1 || n[PC_WR] || n[PC_WP] || n[PC_WQ] != 1) return;
    if (ctx->m_byQuickerMateNesting || ctx->m_byShortMateNesting || ctx->m_byReplyOrderingNesting) return;
    // This reply captured, or White's move before it captured or promoted.
    bool materialChanged = replyCaptured;
    // White's move is stored in the parent, but what it captured shows only on the grandparent's
    // board, where the destination was still occupied.
    if (!materialChanged && b.m_pParent && b.m_pParent->m_pParent) {
        const TMove& white = b.m_pParent->m_LastMove;
        materialChanged = white.PromotionKind() != 0 ||
                          (!white.IsPass() && b.m_pParent->m_pParent->m_aBoard[white.m_byTo] != NO_PIECE);
    }
    if (!materialChanged) return;
    if (b.m_nHeuristics & SH_SINGLEQUEENMATE) {
        UpdateGlobalRegisterFlag(b);
        RecomputeHeurParams(b);
        return;
    }
    if (b.m_nHeuristics & SH_FINDFORCEDMATE) return;
    if (n[PC_WB] + n[PC_WN] > 1) return;
    uint8_t liftedSquare = NO_SQUARE, lifted = NO_PIECE;
    // The pattern is tried with the queen alone, so a lone bishop or knight comes off the board
    // first. Every return after a successful lift has to put it back.
    if (n[PC_WB] + n[PC_WN] == 1) {
        lifted = b.LiftSingleWhiteMinorPiece(&liftedSquare);
        if (lifted == NO_PIECE) return;
    }
    if (!TrySetSingleQueenMateHeuristic(b)) {
        if (lifted != NO_PIECE) b.SetPiece(liftedSquare, lifted);
        return;
    }
    if (lifted == NO_PIECE) {
        ListStaticPieceSquares(b, ctx->m_StaticPieceSquares, ctx->m_FixedBlackPawnSquares);
        UpdateGlobalRegisterFlag(b);
        RecomputeHeurParams(b);
        return;
    }
    // With a minor piece the pattern was only a trial: the heuristic goes off again and the board
    // flag records the result.
    ClearHeuristics(b, SH_SINGLEQUEENMATE);
    b.m_shBoardFlags |= BF_SINGLE_QUEEN_MINOR;
    // A black pawn that can take the queen or the lifted piece from the rank
    // above keeps SH_DONTLOSEANYFIGURES off.
    auto pawnTakes = [&](uint8_t s) {
        const int f = s & 7, r = s >> 3;
        // A black pawn captures downwards, so it would have to stand one rank higher, and none can
        // stand on the eighth. For d4 the squares tested are c5 and e5.
        if (r >= 6) return false;
        for (int df : {-1, 1}) {
            const int pf = f + df;
            if (!OnBoard(pf, r + 1) || b.m_aBoard[SquareOf(pf, r + 1)] != BLACK_PAWN) continue;
            if (IsMovePinLegal<Side::Black>(b, SquareOf(pf, r + 1), s)) return true;
        }
        return false;
    };
    const uint8_t queen = b.m_byWhiteQueenSquare;
    // Both squares must be open to a pawn capture; if only one is, the heuristic still goes on.
    // The pin tests run while the minor piece is off the board.
    const bool held = n[PC_BP] && queen < 48 && liftedSquare < 48 && pawnTakes(queen) && pawnTakes(liftedSquare);
    if (!held) {
        b.m_nHeuristics |= SH_DONTLOSEANYFIGURES;
        RecomputeHeurParams(b);
    }
    b.SetPiece(liftedSquare, lifted);
}

}  // namespace core::detail

