// Rows 6 and 7 of the pruning test: a black reply that moves a piece Black
// promoted on the line is taken as a refutation unless the piece went where
// White wins it, White promotes too, or White mates soon.
#include "board/geometry.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/predicates/king_flight.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/open_lines.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/static_exchange.h"
#include "engine/forced_mate/services.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/quicker_mate.h"

using namespace material;

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

constexpr int32_t kQueenReason = SH_DONTLETPROMOTEDQUEENMOVE;

bool IsAttackedByWhite(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByWhite(s & 7, s >> 3); }
bool IsCorner(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// TChessboard::IsPromotedBlackFigure / IsPromotedBlackPieceOnSquare: the
// piece on the square followed back along the line started as a black pawn.
bool IsPromotedBlackPiece(const TChessboard& b, uint8_t s) { return IsPieceFromPromotedBlackPawn(b, s); }

// Prefers the count recorded with the problem and falls back to the line's root board, or 0 when
// there is none. On 0 PromotedQueenMoveRow takes any black queen for a promoted one and skips the
// walk back along the line.
uint8_t StartBlackQueens(const TChessboard& b) {
    if (const TRunProblemFields* f = ProblemFieldsOf(b)) return f->m_byStartBlackQueens;
    const TChessboard* root = b.m_pSearchContext->m_pLineRootBoard;
    return root != nullptr ? root->m_aPieceCounts[PC_BQ] : 0;
}


// The promotion shortcuts prove nothing when the start already had a
// promotion threat (m_bSkipPromotionShortcuts).
bool SkipPromotionShortcuts(const TChessboard& b) { return b.m_pSearchContext->m_bStartPromotionThreat; }

// TChessboard::HasWhitePromotionOrPromotedQueen.
bool HasWhitePromotionOrPromotedQueen(TChessboard& b) {
    // The flag counts only while a white queen still stands on the board.
    if (b.m_aPieceCounts[PC_WQ] != 0 && (b.m_shBoardFlags & BF_WHITE_QUEEN_PROMOTED)) return true;
    return HasWhitePawnPromotingNow(b);
}

// TChessboard::IsThinEndingSafeForWhite.
bool IsThinEndingSafeForWhite(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    // Despite the name, other white men may stand beside the queen. A queen and a knight give 1 +
    // 1 = 2, so the ending is thin only against two or more black rooks and queens; a bare queen
    // gives 1 and is thin against one.
    const bool queenOnly = n[PC_WQ] == 1 && n[PC_WP] == 0 && n[PC_WR] + n[PC_WB] + n[PC_WN] + 1 <= n[PC_BR] + n[PC_BQ];
    const bool pawnOnly = n[PC_WP] == 1 && WhiteFigures(b) == 0;
    if (!queenOnly && !pawnOnly) return true;
    if (n[PC_BQ] == 0 || n[PC_BP] == 0) return true;
    const uint8_t flights = CountBlackKingFlightsKingLifted(b);
    const bool inCheck = b.m_chWhiteChecker >= 0;
    // From here fewer king flights mean less risk: three or more are unsafe, two are safe only
    // with the kings at most 3 apart and White not in check, one is safe unless White is in check,
    // and none is safe even then.
    if (flights >= 3) return false;
    if (flights == 2) return !(KingsDistance(b) > 3 || inCheck);
    if (flights == 1) return !inCheck;
    return true;
}

// The promotion ladder: a short mate probe by the half-moves left; a
// "doubtful" answer counts as found.
bool PromotionLadderFindsMate(TChessboard& b) {
    const int m = b.m_shPliesLeft;
    const bool inCheck = b.m_chWhiteChecker >= 0;
    if (m <= 1) return IsMateInOne(b);
    if (m <= 3) return inCheck ? IsMateInTwo(b) : FindMateIn2WithTempRegisterWide(b);
    TChessboard* probe = ShortProbeBoard(b, 5);
    if (probe == nullptr) return true;  // no room to look: keep the line
    return inCheck ? FindMateIn2Or3WithTempRegisterAllMoves(*probe) : FindMateIn2Or3WithTempRegister(*probe);
}

// The flight step: true goes to the ladder, false to the step after it.
enum class TFlightStep { Ladder, Next };
TFlightStep FlightStep(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    // A king in the corner goes to the ladder without its flights being counted.
    if (IsCorner(k)) return TFlightStep::Ladder;
    // The king is lifted so that it does not shield a square behind it from a white line piece. It
    // has to be back before the discovery test below, which is asked about the real position.
    b.m_aBoard[k] = NO_PIECE;
    const uint8_t n = ListBlackKingFlightSquares(b);
    b.m_aBoard[k] = BLACK_KING;
    if (n > 1) return TFlightStep::Next;
    if (n == 0) return TFlightStep::Ladder;
    // With exactly one flight, entry 0 is that square. The list sits in the shared search context,
    // so read it before anything lists flights again.
    return CanWhiteDiscoverAttackOnSquare(b, b.m_pSearchContext->m_aBlackKingFlightSquares[0]) ? TFlightStep::Ladder
                                                                                               : TFlightStep::Next;
}

// The board stands after Black's reply, so White's last move is the one stored in the parent.
bool WhiteLastMoveQueened(const TChessboard& b) {
    return b.m_pParent != nullptr && b.m_pParent->m_LastMove.PromotionKind() == KIND_QUEEN;
}

// Shared by both rows; the parent is dereferenced unchecked, so callers must have tested it.
// Strict mode cuts unless the queen is attacked or a mate is found at once or by the ladder.
// Otherwise further excuses are tried, and the cut comes only when all of them fail.
TRowOutcome QueenProcedure(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TChessboard& p = *b.m_pParent;
    const TSearchContext& ctx = f.Context();
    const uint8_t s = b.m_LastMove.m_byTo;
    const bool strict = ctx.m_bDontLetPromotedStrict || (ctx.m_nStartHeuristics & SH_SWEEPINGWHITEROOK);
    // The queen took a white rook or queen, Black was not in check before, and the target square
    // is judged safe. A white attack on that square is then disregarded, so the line still has to
    // pass the mate tests.
    const bool safeCapture =
        (p.m_aBoard[s] & KIND_ROOK) && (p.m_aBoard[s] & COLOUR_WHITE) && p.m_chBlackChecker < 0 && IsLastMoveTargetSafeFromWhite(b);
    const bool attacked = IsAttackedByWhite(b, s) && !safeCapture;
    if (strict) {
        if (attacked) {
            f.Mark(0x80);
            return RowPasses();
        }
        if (IsMateInOne(b)) return RowPasses();
        // Two or more flights, or a single one White cannot hit by discovery, cut here without any
        // search, unless White has just queened; that case still gets the ladder.
        if (FlightStep(b) == TFlightStep::Next && !WhiteLastMoveQueened(b)) return DoubtfulCut(kQueenReason);
        return PromotionLadderFindsMate(b) ? RowPasses() : DoubtfulCut(kQueenReason);
    }
    if (BlackFigures(b) <= 1 && f.Context().m_byUnblockedBlackFigures > 1 /* m_byRootFreeBlackFigureTotal */) return RowPasses();
    if (attacked) return RowPasses();
    if (WhiteFigures(b) < 3 && !SkipPromotionShortcuts(b) && HasWhitePromotionOrPromotedQueen(b) &&
        IsThinEndingSafeForWhite(b))
        return RowPasses();
    if (IsMateInOne(b)) return RowPasses();
    // Unlike in strict mode, a failed flight step or ladder does not cut yet; the probes below
    // still get their turn.
    const bool ladder = FlightStep(b) == TFlightStep::Ladder || WhiteLastMoveQueened(b);
    if (ladder && PromotionLadderFindsMate(b)) return RowPasses();
    const int figures = WhiteFigures(b);
    // Four figures qualify only with exactly one rook or queen among them: a queen with three
    // minor pieces does, a queen and rook with two minor pieces does not.
    const bool fewFigures =
        figures <= 3 || (figures == 4 && b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] == 1);
    // Cheap board tests stand first, since the operands after them may search. Inside a nested
    // short mate search TestEachWhiteQueen alone decides, and LookForQuickerMate11 is not started
    // again.
    if (b.m_chWhiteChecker < 0 && BlackKingEdgeDistance(b) == 0 && WasQueenPromotedRecently(b) && fewFigures &&
        TestEachWhiteQueen(b) && (ctx.m_byShortMateNesting != 0 || LookForQuickerMate11(b)))
        return RowPasses();
    // A chain of checks, each leaving one reply, that ends in a mate.
    if (HasWhiteCheckWithoutParry(b, 7)) return RowPasses();
    return DoubtfulCut(kQueenReason);
}

// Pass when the piece stands by its king while White has pieces to spare.
bool NearItsKing(const TChessboard& b, uint8_t s) { return KingDistance(s, b.BlackKingSquare()) <= 1 && WhiteFigures(b) > 1; }

}  // namespace

TRowOutcome PromotedQueenMoveRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TChessboard* p = b.m_pParent;
    const uint8_t from = b.m_LastMove.m_byFrom, s = b.m_LastMove.m_byTo;
    // A pawn on the departure square means this move is the promotion itself, which the row does
    // not judge.
    if ((b.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT) == 0 || p == nullptr || b.m_aBoard[s] != BLACK_QUEEN ||
        p->m_aBoard[from] == BLACK_PAWN)
        return RowPasses();
    if (StartBlackQueens(b) != 0 && !IsPromotedBlackPiece(b, s)) return RowPasses();
    if (NearItsKing(b, s)) return RowPasses();
    return QueenProcedure(f);
}

TRowOutcome PromotedFigureMoveRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TChessboard* p = b.m_pParent;
    const uint8_t from = b.m_LastMove.m_byFrom, s = b.m_LastMove.m_byTo;
    if ((b.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT) == 0 || p == nullptr || p->m_aBoard[from] == BLACK_KING ||
        p->m_aBoard[from] == BLACK_PAWN || !IsPromotedBlackPiece(b, s))
        return RowPasses();
    if (NearItsKing(b, s)) return RowPasses();
    // A queen that gets this far is cut under the queen row's reason, not this row's own.
    if (b.m_aBoard[s] == BLACK_QUEEN) return QueenProcedure(f);
    // An attacked piece passes only if its move did not capture a man of kind 4 or higher; after
    // such a capture the tests below still decide.
    if (IsAttackedByWhite(b, s) && (p->m_aBoard[s] & KIND_MASK) < 4) {
        const TSearchContext& ctx = f.Context();
        if (ctx.m_bDontLetPromotedStrict || (ctx.m_nStartHeuristics & SH_SWEEPINGWHITEROOK)) f.Mark(0x80);
        return RowPasses();
    }
    if (!SkipPromotionShortcuts(b) && HasWhitePromotionOrPromotedQueen(b)) return RowPasses();
    // A mate in one yields RowKeeps here, while QueenProcedure answers the same find with
    // RowPasses.
    return IsMateInOne(b) ? RowKeeps() : DoubtfulCut(SH_DONTLETPROMOTEDFIGUREMOVE);
}
