#include "search/forced_mate/services.h"

#include "search/candidate_expansion.h"

#include "core/legal_moves.h"
#include "core/search_context.h"
#include "search/forced_mate/detail/bounded_lists.h"
#include "search/mate_search.h"
#include "search/move_lists.h"
#include "search/reply_ordering.h"

namespace ffm {

// ------------------------------------------------------------ candidate steps

// TODO(GenerateWhiteChecks): stand-in until the check generator of the
// predicates lands: White's moves filtered by the check test.
uint8_t GenerateWhiteChecks(const TChessboard& board, TMove* list) {
    TMove all[NODE_MOVE_LIST_SIZE];
    const int n = detail::WhiteMovesOrNone(board, all);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i)
        if (board.DoesWhiteMoveGiveCheck(all[i])) list[count++] = all[i];
    return count;
}

// TODO(AppendWhitePawnMovesFromSixthRank, AppendWhitePawnMovesFromSeventhRank,
// AppendWhiteEvasionsWithCheckOrPromotionThreat, AppendWhiteDiscoveredCheckMoves,
// AppendSafeCapturesWithMateInOneThreat, AppendPawnMovesWithMateInOneThreat,
// AppendSafeBishopMovesWithMateInOneThreat, AppendForcingWhiteMoves,
// AppendForcingWhiteMovesNoVerify, AppendCapturesOfLoneBlackQueen,
// AppendMateThreatsAndConfiningMoves, AppendQuietCapturesOfQueenOrChecker,
// AppendCapturesNearBlackKing, AppendWhitePawnAdvancesWithThreatType3..9):
// stand-ins until the candidate building blocks land: they add nothing, so
// a level admits only what its other steps list.
uint8_t AppendWhitePawnMovesFromSixthRank(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendWhitePawnMovesFromSeventhRank(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendWhiteEvasionsWithCheckOrPromotionThreat(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendWhiteDiscoveredCheckMoves(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendSafeCapturesWithMateInOneThreat(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendPawnMovesWithMateInOneThreat(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendSafeBishopMovesWithMateInOneThreat(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendForcingWhiteMoves(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendForcingWhiteMovesNoVerify(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendCapturesOfLoneBlackQueen(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendMateThreatsAndConfiningMoves(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendQuietCapturesOfQueenOrChecker(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendCapturesNearBlackKing(TChessboard&, uint8_t count, TMove*) { return count; }
uint8_t AppendWhitePawnAdvancesWithThreat(int, TChessboard&, uint8_t count, TMove*) { return count; }

// ------------------------------------------------------------ position tests

// TODO(IsLastMovedPieceHanging, AreAllWhiteMovesToSquareStalemating,
// TestBlackPromotionsAgainstWhitePiece): stand-ins until the predicates land.
bool IsLastMovedPieceHanging(TChessboard&) { return false; }
bool AreAllWhiteMovesToSquareStalemating(TChessboard&, uint8_t) { return true; }
bool TestBlackPromotionsAgainstWhitePiece(TChessboard&, uint8_t) { return false; }

// TODO(HasBlackExactlyOneLegalMove): stand-in until the predicate lands: the
// legal moves counted.
bool HasBlackExactlyOneLegalMove(TChessboard& board) {
    TMove moves[MAX_MOVES];
    return CollectLegalBlackMoves(board, moves) == 1;
}

// TODO(IsLineToBlackKingClear): stand-in until the predicate lands.
bool IsLineToBlackKingClear(const TChessboard& board, uint8_t square) {
    const int df = int(board.m_byBlackKingFile) - FileOf(square), dr = int(board.m_byBlackKingRank) - RankOf(square);
    if ((df == 0 && dr == 0) || (df != 0 && dr != 0 && df != dr && df != -dr)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    int f = FileOf(square) + sf, r = RankOf(square) + sr;
    for (; f != board.m_byBlackKingFile || r != board.m_byBlackKingRank; f += sf, r += sr)
        if (board.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    return true;
}

// TODO(FindWhitePieceEnPrise): stand-in until the predicate lands: a piece is
// taken as en prise, so the confinement rule never lists a move.
uint8_t FindWhitePieceEnPrise(TChessboard& board) { return board.WhiteKingSquare(); }

// TODO(HasLegalBlackMove): stand-in until the predicate lands: some legal
// black move after which White has no mate in one.
bool HasLegalBlackMove(TChessboard& board) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalBlackMoves(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return false;
        const uint8_t made = child->MakeBlackMove(moves[i], true);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE || child->m_shPliesLeft == 0 || !IsMateInOne(*child)) return true;
    }
    return false;
}

// TODO(CanPieceMakeMove): stand-in until the primitive lands: the move is
// one of the piece's own moves (a pass only in one-colour play).
bool CanPieceMakeMove(const TChessboard& board, const TMove& move) {
    if (move.m_byFrom > 63 || move.m_byTo > 63) return false;
    if (move.IsPass()) return (board.m_byOneColorPlay & 3) != 0;
    const uint8_t piece = board.m_aBoard[move.m_byFrom];
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    if (piece & COLOUR_WHITE) n = board.GenerateWhitePieceMoves(move.m_byFrom, moves);
    else if (piece & COLOUR_BLACK) n = board.GenerateBlackPieceMoves(move.m_byFrom, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (TMove::IsSameMove(moves[i], move)) return true;
    return false;
}

// TODO(IsCheckingKnightTourRepetition): stand-in until the predicate lands:
// no knight tour is seen, so no level-3 retry and no extra threat moves.
bool IsCheckingKnightTourRepetition(const TChessboard&, uint8_t) { return false; }

// TODO(IsPieceFromPromotedBlackPawn): stand-in until the predicate lands:
// every piece counts as promoted, so the prelude runs only near the root.
bool IsPieceFromPromotedBlackPawn(const TChessboard&, uint8_t) { return true; }

// TODO(IsRepetitionExceptCapturedBlackPawn): stand-in until the predicate
// lands: the node keeps its own level's candidate type.
bool IsRepetitionExceptCapturedBlackPawn(const TChessboard&) { return false; }

// TODO(CountInnerBlackFiguresOutsideDlfuList): stand-in until the predicate
// lands: many figures, so the extra pruning test never shortens a search.
uint8_t CountInnerBlackFiguresOutsideDlfuList(const TChessboard&) { return 255; }

// TODO(DidCaptureLeaveBlackFiguresImmobile): stand-in until the predicate
// lands: "walled in" read as "no legal move".
bool DidCaptureLeaveBlackFiguresImmobile(TChessboard& b) {
    if (b.m_pParent == nullptr || b.m_pParent->m_aBoard[b.m_LastMove.m_byTo] < BLACK_BISHOP) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] >= BLACK_BISHOP && b.CanBlackPieceOnSquareMoveLegally(FileOf(s), RankOf(s))) return false;
    return true;
}

// TODO(HasBlackFigureThatCanMove): stand-in until the predicate lands.
bool HasBlackFigureThatCanMove(TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] >= BLACK_BISHOP && b.CanBlackPieceOnSquareMoveLegally(FileOf(s), RankOf(s))) return true;
    return false;
}

// TODO(IsLastMovedWhitePieceSafe): stand-in until the predicate lands: the
// moved piece counts as safe, so no budget is taken off.
uint8_t IsLastMovedWhitePieceSafe(TChessboard&) { return 0; }

// ------------------------------------------------------------ heuristics

// TODO(PruneBySpecialHeuristics): stand-in until the heuristics' pruning
// test lands: nothing is cut.
uint32_t PruneBySpecialHeuristics(TChessboard&) { return 0; }

// ------------------------------------------------------------ searches

// TODO(OrderBlackRepliesReducedB): stand-in until the reduced member of the
// reply ordering lands: the replies in generation order.
int OrderBlackRepliesReducedB(TChessboard&, int count, TMove*) { return count; }

// TODO(FindMateIn2Or3WithTempRegisterAllMoves): stand-in until that short
// search lands: the plain search of at most five half-moves gives the same
// answer.
bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& board) { return FindMatePlain(board); }
bool FindMateIn3WithTempRegister(TChessboard& board) { return ::FindMateIn3WithTempRegister(board); }

// ------------------------------------------------------------ moves log

// TODO(LogMoveToMovesLogger, LogResultToMovesLogger): stand-ins until the
// moves-log writers land: no line is written.
void LogMoveToMovesLogger(TChessboard&, const TMove&, bool) {}
void LogResultToMovesLogger(TChessboard&, uint8_t) {}

}  // namespace ffm
