// How much freedom each side has, for the automatic choice of special
// heuristics and the pruning test: white pieces with a useful move, the
// black figures that are not stuck and the white figures black pawns do not
// trap. Trial moves and
// passes go to the next ply slots; the asking record is left as it was.
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/predicates/useful_moves.h"

using namespace core::detail;

namespace {

// A listed-figure walk finds no way out for the black queen, rook or bishop
// on the square (the held walks, aliases IsListedBlackQueenStuck,
// IsListedBlackRookStuck, IsListedBlackBishopStuck).
bool IsBlackFigureStuck(TChessboard& b, uint8_t s) {
    const uint8_t f = FileOf(s), r = RankOf(s);
    TSmallSquareList visited{}, guards{};
    uint8_t out = 0;
    switch (b.m_aBoard[s]) {
    case BLACK_QUEEN: return IsListedBlackQueenHeld(b, f, r, visited, guards);
    case BLACK_ROOK: return IsListedBlackRookHeld(b, f, r, out, guards);
    case BLACK_BISHOP: return IsListedBlackBishopHeld(b, f, r, out, guards, true);
    default: return false;
    }
}

// The black pawn on q, blocking a white pawn, stays: a black pawn beside
// and above it retakes (pin allowing), a black bishop stands next to it
// diagonally, or White does not attack it.
bool IsBlockingPawnSecure(const TChessboard& c, uint8_t q) {
    const uint8_t f = FileOf(q);
    if (q < 48 && c.m_aPieceCounts[PC_BP]) {
        if (f > 0 && c.m_aBoard[q + 7] == BLACK_PAWN && IsMovePinLegal<Side::Black>(c, q + 7, q)) return true;
        if (f < 7 && c.m_aBoard[q + 9] == BLACK_PAWN && IsMovePinLegal<Side::Black>(c, q + 9, q)) return true;
    }
    return HasBlackBishopDiagonallyAdjacent(c, f, RankOf(q)) || !c.IsSquareAttackedByWhite(f, RankOf(q));
}

// The white move that made `c` does White no good: a pawn steps under a
// secure black pawn with nothing to take, the black king gets its first
// flight, or the moved piece is lost.
bool IsUselessWhiteMove(TChessboard& c, bool pawnMove, bool kingHadFlight) {
    const uint8_t t = c.m_LastMove.m_byTo, f = FileOf(t);
    if (pawnMove && t < 56 && c.m_aBoard[t + 8] == BLACK_PAWN && IsBlockingPawnSecure(c, uint8_t(t + 8)) &&
        !(f > 0 && (c.m_aBoard[t + 7] & COLOUR_BLACK)) && !(f < 7 && (c.m_aBoard[t + 9] & COLOUR_BLACK)))
        return true;
    if (!kingHadFlight && HasBlackKingFlightFromSquare(c, c.m_byBlackKingFile, c.m_byBlackKingRank)) return true;
    if (IsLastMovedWhitePieceEnPrise(c)) return true;
    return pawnMove && CanBlackWinLastMovedWhitePiece(c);
}

// The squares of White's pieces of one kind: the tracked ones when tracking
// is on, else a1..h8.
uint8_t WhiteSquaresOf(const TChessboard& b, uint8_t code, uint8_t* out) {
    uint8_t n = 0;
    if (!b.m_bPieceSquaresTracked) {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == code) out[n++] = s;
        return n;
    }
    // A slot holds no square (255) for a man the record does not follow.
    if (code == WHITE_QUEEN) {
        if (b.m_aPieceCounts[PC_WQ] && b.m_byWhiteQueenSquare < 64) out[n++] = b.m_byWhiteQueenSquare;
        return n;
    }
    const uint8_t* tracked = code == WHITE_ROOK ? b.m_aWhiteRookSquares
                             : code == WHITE_BISHOP ? b.m_aWhiteBishopSquares
                                                    : b.m_aWhiteKnightSquares;
    const uint8_t count = b.m_aPieceCounts[code == WHITE_ROOK ? PC_WR : code == WHITE_BISHOP ? PC_WB : PC_WN];
    for (int i = 0; i < count && i < 2; ++i)
        if (tracked[i] < 64) out[n++] = tracked[i];
    return n;
}

}  // namespace

uint8_t CountWhitePiecesWithUsefulMove(TChessboard& board, TSquareList* list) {
    if (!board.IsWhiteToMove()) {
        // Black in check cannot pass: no white move is asked about then.
        TChessboard* pass = PassForWhite(board);
        return pass ? CountWhitePiecesWithUsefulMove(*pass, list) : 0;
    }
    const bool blackPassedInCheck = board.m_pParent && board.m_LastMove.IsPass() && board.m_pParent->m_chBlackChecker >= 0;
    const int exempt = blackPassedInCheck ? board.m_pParent->m_chBlackChecker : -1;
    const bool kingHadFlight = HasBlackKingFlightFromSquare(board, board.m_byBlackKingFile, board.m_byBlackKingRank);
    const bool listed = board.m_pSearchContext && board.m_pSearchContext->m_byDLFUCount;
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_WHITE)) continue;
        // Under a black pawn that a listed figure could step next to.
        if (s < 48 && board.m_aBoard[s + 8] == BLACK_PAWN && listed && CanDlfuFigureStepToSquare(board, uint8_t(s + 8))) continue;
        bool useful = s == exempt;
        if (!useful) {
            TMove moves[32];
            const uint8_t n = board.GenerateWhitePieceMoves(s, moves);
            if (n == 1 && (board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
                // Its one move takes a listed figure that cannot move and is defended.
                const uint8_t t = moves[0].m_byTo;
                if (FindDontLetFigureUnblockIndex(board, t) != 255 && !CanBlackPieceOnSquareMoveLegally(board, FileOf(t), RankOf(t)) &&
                    board.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t)))
                    continue;
            }
            for (int i = 0; i < n && !useful; ++i) {
                uint8_t result;
                TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
                useful = c && !IsUselessWhiteMove(*c, code == WHITE_PAWN, kingHadFlight);
            }
        }
        if (!useful) continue;
        ++count;
        if (list) list->AddUnique(s);
    }
    return count;
}

void ListFreeBlackFigures(TChessboard& board, TSquareList& list) {
    list.Clear();
    // Queens, then rooks: the first kind with a free figure is the answer.
    for (uint8_t code : {uint8_t(BLACK_QUEEN), uint8_t(BLACK_ROOK)}) {
        for (uint8_t s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == code && !IsBlackFigureStuck(board, s)) list.AddUnique(s);
        if (list.m_byCount) return;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (board.m_aBoard[s] == BLACK_BISHOP && !IsBlackFigureStuck(board, s)) list.AddUnique(s);
    for (uint8_t s = 0; s < 64; ++s)
        if (board.m_aBoard[s] == BLACK_KNIGHT && !IsBlackKnightOnSquareWalledIn(board, int8_t(FileOf(s)), int8_t(RankOf(s))))
            list.AddUnique(s);
}

void ListUntrappedWhiteFigures(TChessboard& board, TSquareList& list) {
    list.Clear();
    uint8_t squares[10];
    // Queens, then rooks: the first kind with an untrapped figure is the answer.
    for (uint8_t code : {uint8_t(WHITE_QUEEN), uint8_t(WHITE_ROOK)}) {
        const uint8_t n = WhiteSquaresOf(board, code, squares);
        for (int i = 0; i < n; ++i)
            if (!IsWhiteFigureTrappedByBlackPawns(board, squares[i])) list.AddUnique(squares[i]);
        if (list.m_byCount) return;
    }
    uint8_t n = WhiteSquaresOf(board, WHITE_BISHOP, squares);
    for (int i = 0; i < n; ++i)
        if (!IsWhiteBishopTrappedAfterCaptures(board, squares[i])) list.AddUnique(squares[i]);
    n = WhiteSquaresOf(board, WHITE_KNIGHT, squares);
    for (int i = 0; i < n; ++i)
        if (!IsWhiteFigureTrappedByBlackPawns(board, squares[i])) list.AddUnique(squares[i]);
}
