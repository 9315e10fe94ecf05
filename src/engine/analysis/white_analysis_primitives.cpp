// Position tests of the deep path's score chain (see the header).
#include "engine/analysis/white_analysis_primitives.h"

#include <algorithm>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// Answers separate questions about a position by reading its board array, its piece counts and its
// heuristic mask. Squares run from 0 to 63 as rank times 8 plus file, so adding 8 goes one rank
// up. The tests are scans of the whole board, of one file or rank, or of the list of
// blocked-figure squares, and they return as soon as the answer is known.
// MaxBlackKingFlightsAfterReplies alone plays moves, on a child position. Tests about past moves
// follow the m_pParent links and check them for null first.
bool IsOn(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
uint8_t At(const TChessboard& b, int file, int rank) { return b.m_aBoard[SquareOf(unsigned(file), unsigned(rank))]; }
bool IsBlackMan(uint8_t code) { return code != NO_PIECE && (code & COLOUR_BLACK); }
bool IsWhiteMan(uint8_t code) { return code != NO_PIECE && (code & COLOUR_WHITE); }
bool IsWhiteHeavy(uint8_t code) { return code == WHITE_ROOK || code == WHITE_QUEEN; }

// The length comes from the search context but the squares lie in the position itself. Without a
// context the list counts as empty, and the cap of 8 bounds every loop over m_aDLFUBoardSquares
// here.
uint8_t ListedCount(const TChessboard& b) {
    return b.m_pSearchContext ? std::min<uint8_t>(b.m_pSearchContext->m_byDLFUCount, 8) : 0;
}
bool IsListedSquare(const TChessboard& b, uint8_t square) {
    const uint8_t n = ListedCount(b);
    for (int i = 0; i < n; ++i)
        if (b.m_aDLFUBoardSquares[i] == square) return true;
    return false;
}

// The file (or, with `alongRank`, the rank) test of HasWhiteHeavyPieceBehindOnLine.
bool HeavyBehind(const TChessboard& b, int file, int rank, bool alongRank) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    // Walk along `line` (rank for the file test) from `pos` towards `target`.
    const int across = alongRank ? rank - kr : file - kf;
    // For a black king on file 4, rank 7 and a piece on file 3, rank 4, the file test has across =
    // -1, pos = 4 and target = 7. Ranks 5 and 6 of file 3 must be empty; the square level with the
    // king is not looked at.
    const int pos = alongRank ? file : rank, target = alongRank ? kf : kr;
    if (across < -1 || across > 1 || pos == target) return false;
    const int step = pos < target ? 1 : -1;
    auto code = [&](int v) { return alongRank ? At(b, v, rank) : At(b, file, v); };
    for (int v = pos + step; v != target; v += step)
        if (code(v) != NO_PIECE) return false;
    // The walk now goes the other way, and the first piece met decides: a heavy piece standing
    // behind another piece does not count.
    for (int v = pos - step; v >= 0 && v < 8; v -= step) {
        const uint8_t c = code(v);
        if (c != NO_PIECE) return IsWhiteHeavy(c);
    }
    return false;
}

}  // namespace

uint8_t MaxBlackKingFlightsAfterReplies(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    uint8_t most = 0;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(board, replies[i], result);
        // A king has at most eight neighbours, so 9 cannot be mistaken for a real flight count.
        if (IsEscape(result)) return 9;
        if (!child) continue;
        // With the king lifted, line attacks run through its square: a rook on e1 checking a king
        // on e5 then covers e6 too.
        const uint8_t flights =
            WithSquareEmptied(*child, child->BlackKingSquare(), [&] { return CountBlackKingFlightSquares(*child); });
        most = std::max(most, flights);
    }
    return most;
}

bool IsNearDLFUSquare(const TChessboard& board, uint8_t square) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    const uint8_t n = ListedCount(board);
    for (int i = 0; i < n; ++i) {
        const uint8_t s = board.m_aDLFUBoardSquares[i];
        // Entries of 64 or more name no square and are skipped before the distance is taken.
        // Distance 0 passes, so a listed square counts as near itself.
        if (s < 64 && KingDistance(s, square) <= 1) return true;
    }
    return false;
}

bool AreBlackFiguresListedExceptRookByKing(const TChessboard& board) {
    // The count alone does not prove that the listed squares still hold figures, so the scan below
    // tests each unlisted one. With an empty list, Black's single figure must be the rook beside
    // the king.
    if (Figures(board, 1) != ListedCount(board) + 1) return false;
    const uint8_t king = board.BlackKingSquare();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = board.m_aBoard[s];
        if (!IsBlackFigure(c) || IsListedSquare(board, s)) continue;
        if (c != BLACK_ROOK || KingDistance(s, king) != 1) return false;
    }
    return true;
}

bool IsLastWhiteCaptureSafeNearKing(TChessboard& board) {
    const TMove& last = board.m_LastMove;
    if (!board.m_pParent || last.IsPass() || board.IsWhiteToMove()) return false;
    const uint8_t to = last.m_byTo;
    // An en passant capture lands on a square that was empty before, so it shows only in the
    // pawn's change of file, as in e5 to d6.
    const bool enPassant = board.m_aBoard[to] == WHITE_PAWN && FileOf(last.m_byFrom) != FileOf(to) &&
                           board.m_pParent->m_aBoard[to] == NO_PIECE;
    if (board.m_pParent->m_aBoard[to] == NO_PIECE && !enPassant) return false;
    if (KingDistance(to, board.BlackKingSquare()) > 3) return false;
    return !CanBlackCaptureOnSquare(board, FileOf(to), RankOf(to));
}

bool IsFileBelowEmptyAndUnguarded(const TChessboard& board, uint8_t square) {
    const uint8_t f = FileOf(square);
    // From rank 0 there is nothing below, the signed counter starts at -1 and the answer is true.
    for (int r = int(RankOf(square)) - 1; r >= 0; --r)
        if (At(board, f, r) != NO_PIECE || board.IsSquareAttackedByWhite(f, uint8_t(r))) return false;
    return true;
}

bool IsIsolatedWhitePawnBelow(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (rank == 0 || At(board, file, rank - 1) != WHITE_PAWN) return false;
    for (const int df : {-1, 1}) {
        if (IsOn(file + df, rank - 1) && IsWhiteMan(At(board, file + df, rank - 1))) return false;
        if (IsOn(file + df, rank) && IsBlackMan(At(board, file + df, rank))) return false;
    }
    return true;
}

bool HasBlackPawnAboveOnFile(const TChessboard& board, uint8_t file, uint8_t rank) {
    for (int r = rank + 1; r <= 6; ++r)
        if (At(board, file, r) == BLACK_PAWN) return true;
    return false;
}

bool IsPawnPathAttackedByBlack(const TChessboard& board, uint8_t file, uint8_t rank) {
    // For rank 3 the squares on ranks 6, 5 and 4 are tested; the promotion square on rank 7 is
    // not.
    for (int r = 6; r > rank; --r)
        if (board.IsSquareAttackedByBlack(file, uint8_t(r))) return true;
    return false;
}

bool HasWhiteHeavyPieceBehindOnLine(const TChessboard& board, uint8_t file, uint8_t rank) {
    return HeavyBehind(board, file, rank, false) || HeavyBehind(board, file, rank, true);
}

bool IsBishopsVersusRookPawnsEnding(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    if (c[PC_WB] < 2 || c[PC_WQ] + c[PC_WR] + c[PC_WN] + c[PC_WP] != 0) return false;
    if (c[PC_BP] == 0 || Figures(board, 1) != 0) return false;
    int bishopColour = -1, pawnFile = -1;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (code == WHITE_BISHOP) {
            // The sum's lowest bit is the square colour: c1 (2 + 0) gives 0 and f1 (5 + 0) gives
            // 1, so that pair fails.
            const int colour = (FileOf(s) + RankOf(s)) & 1;
            if (bishopColour >= 0 && colour != bishopColour) return false;
            bishopColour = colour;
        } else if (code == BLACK_PAWN) {
            const int f = FileOf(s);
            // The first pawn found fixes the file, and a later one on the opposite rook file fails
            // the test.
            if ((f != 0 && f != 7) || (pawnFile >= 0 && f != pawnFile)) return false;
            pawnFile = f;
        }
    }
    return true;
}

uint8_t EvaluateWhiteMajorPieces(const TChessboard& board) {
    return uint8_t(board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR]);
}

bool TestReplyUnderDontLetFigureUnblock(TChessboard& board) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !board.m_pParent || !board.m_pParent->m_pParent) return false;
    const TChessboard& afterWhite = *board.m_pParent;
    const TChessboard& beforeWhite = *afterWhite.m_pParent;
    const TMove& white = afterWhite.m_LastMove;
    if (white.IsPass() || beforeWhite.m_aBoard[white.m_byTo] != NO_PIECE) return false;
    if (afterWhite.m_aBoard[white.m_byTo] == WHITE_PAWN && FileOf(white.m_byFrom) != FileOf(white.m_byTo)) return false;
    // A reply on this square would have taken the piece that White just moved.
    if (board.m_LastMove.m_byTo == white.m_byTo) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackFigure(board.m_aBoard[s]) && !CanWhiteOccupySquareSafely(board, FileOf(s), RankOf(s))) return false;
    // A piece that left e4 (28) looks at e5 (36). One that left the top rank gives 64 or more, and
    // the answer is false.
    const int front = white.m_byFrom + 8;
    return front < 64 && board.m_aBoard[front] == BLACK_PAWN;
}

void ListBlackPiecesNextToBlackKing(const TChessboard& board, TSmallSquareList& list) {
    list.Clear();
    const uint8_t king = board.BlackKingSquare();
    for (uint8_t s = 0; s < 64; ++s)
        if (s != king && IsBlackMan(board.m_aBoard[s]) && KingDistance(s, king) == 1) list.AddUnique(s);
}
