// A small static exchange on one square, and yes-or-no tests of who can
// take what there: cheap listed pieces, a lone undefended black pawn taker,
// the capture of a checker that just moved, a white piece that loses its
// last defender, frozen white pieces and the safety of the last move's target.
#include <algorithm>

#include "engine/predicates/capture_exchange.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/guard_lists.h"
#include "engine/run/search_context.h"
#include "engine/predicates/static_exchange.h"

using namespace core::detail;

namespace {

// Answers capture questions from lists of squares that the board's generators write into local
// buffers. An entry below 64 is a piece usable now; a higher one carries a flag, and masking with
// 63 recovers its square. The exchange consumes its two lists as it plays captures out, so they
// must be filled again before another evaluation. The other tests only count or filter entries,
// and the last-move tests compare the current board with its parent.
constexpr int kListRoom = 40;
// Must equal what Value gives a king, because the exchange recognises a king by its value alone.
constexpr uint8_t kKingValue = 10;

// Index of the cheapest usable entry (earliest on ties), -1 none.
int CheapestIndex(const uint8_t* board, const uint8_t* list, uint8_t count) {
    int best = -1;
    // Starts above the king's 10, so a king is chosen when it is the sole usable entry.
    uint8_t bestValue = 99;
    for (int i = 0; i < count; ++i) {
        if (list[i] >= 64) continue;
        const uint8_t v = Value(board[list[i]]);
        if (v < bestValue) {
            bestValue = v;
            best = i;
        }
    }
    return best;
}

// Removes entry i; the piece standing right behind it becomes usable.
void RemoveEntry(uint8_t* list, uint8_t& count, int i) {
    // Relies on list order: a piece masked by another must directly follow it, or the wrong entry
    // loses its flag.
    if (i + 1 < count) list[i + 1] &= uint8_t(~0x80);
    std::copy(list + i + 1, list + count, list + i);
    --count;
}

uint8_t UsableCount(const uint8_t* list, uint8_t count) {
    return uint8_t(std::count_if(list, list + count, [](uint8_t e) { return e < 64; }));
}

}  // namespace

// Returns 0 both when no entry is usable and when the king may not take; the list then stays
// unchanged. Flagged entries of the first side also hold the king back.
uint8_t TCaptureExchange::TakeCheapestSecond() {
    const int i = CheapestIndex(m_pBoard, m_aSecond, m_bySecondCount);
    if (i < 0) return 0;
    const uint8_t v = Value(m_pBoard[m_aSecond[i]]);
    // The king does not recapture onto a square the other side still attacks.
    if (v == kKingValue && m_byFirstCount) return 0;
    RemoveEntry(m_aSecond, m_bySecondCount, i);
    return v;
}

// Net gain for the first side, never below 0 because it may decline to capture. With gain 5,
// takers worth 3 and 5 and defenders worth 1 and 1, the 3 takes and is retaken; going on would win
// 1 for 5, so the inner call gives 0 and the result is 5 - 3 = 2.
uint8_t TCaptureExchange::Evaluate(uint8_t gain) {
    if (m_byFirstCount == 0) return 0;
    if (m_bySecondCount == 0) return gain;
    const int i = CheapestIndex(m_pBoard, m_aFirst, m_byFirstCount);
    if (i < 0) return 0;
    const uint8_t v = Value(m_pBoard[m_aFirst[i]]);
    if (v == kKingValue) return 0;
    RemoveEntry(m_aFirst, m_byFirstCount, i);
    if (v == 0) return 0;
    int d;
    if (m_byFirstCount == 0) {
        d = v;
    } else {
        const uint8_t w = TakeCheapestSecond();
        d = w == 0 ? 0 : std::max(0, int(v) - int(Evaluate(w)));
    }
    return uint8_t(std::max(0, int(gain) - d));
}

bool HasListedPieceCheaperThan(const TChessboard& board, uint8_t count, const uint8_t* list, uint8_t limit) {
    for (int i = 0; i < count; ++i)
        if (list[i] < 64 && Value(board.m_aBoard[list[i]]) < limit) return true;
    return false;
}

uint8_t FindLoneUndefendedBlackPawnCapturer(const TChessboard& board, uint8_t square) {
    uint8_t list[kListRoom];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(square), RankOf(square), list);
    if (n != 1) return 0;
    // Returning 0 for none is unambiguous, since no black pawn can stand on the first rank.
    const uint8_t p = list[0] & 63;
    if (board.m_aBoard[p] != BLACK_PAWN || board.IsSquareAttackedByBlack(FileOf(p), RankOf(p))) return 0;
    return p;
}

bool CanWhiteCaptureCheckingPiece(TChessboard& board) {
    const int c = board.m_chWhiteChecker;
    // Rejects no check, double check (64) and a discovered check, where the checker is not the
    // piece that moved.
    if (c < 0 || c > 63 || c != board.m_LastMove.m_byTo) return false;
    // The king is lifted so that it does not hide a black line running through its own square to
    // the checker.
    if (IsNextToWhiteKing(board, c) &&
        !WithSquareEmptied(board, board.WhiteKingSquare(), [&] { return board.IsSquareAttackedByBlack(FileOf(c), RankOf(c)); }))
        return true;
    uint8_t out;
    return board.FindWhiteNonKingPieceCapturingOnSquare(FileOf(c), RankOf(c), &out);
}

uint8_t CheckLastCaptureOnParent(const TChessboard& board) {
    if (!board.m_pParent) return NO_SQUARE;
    const int a = board.m_LastMove.m_byTo;
    // After d4 takes e3 en passant, the target is 20 but the captured pawn stood on 28, hence a +
    // 8.
    const bool enPassant = board.m_aBoard[a] == BLACK_PAWN && FileOf(board.m_LastMove.m_byFrom) != FileOf(a) &&
                           board.m_pParent->m_aBoard[a] == 0 && a + 8 < 64;
    return FindWhitePieceLosingLastDefender(*board.m_pParent, uint8_t(enPassant ? a + 8 : a));
}

uint8_t FindWhitePieceLosingLastDefender(const TChessboard& board, uint8_t square) {
    uint8_t inReach[kListRoom];
    const uint8_t n = ListWhitePiecesInReachOfSquare(board, square, inReach);
    for (int i = 0; i < n; ++i) {
        const uint8_t e = inReach[i] & 63;
        uint8_t black[kListRoom], white[kListRoom];
        const uint8_t j = UsableCount(black, board.ListBlackNonKingCapturersMarkPinned(FileOf(e), RankOf(e), black));
        if (!IsNextToBlackKing(board, e) && j == 0) continue;
        const uint8_t all = board.ListWhiteNonKingCapturersMarkPinned(FileOf(e), RankOf(e), white);
        // If only the black king could take, pinned defenders count too, since even they deny it
        // the square.
        const int w = (j != 0 ? UsableCount(white, all) : all) + (IsNextToWhiteKing(board, e) ? 1 : 0);
        if (w == 1) return e;
    }
    return NO_SQUARE;
}

void ListFrozenWhiteRooksBishopsKnights(const TChessboard& board, TSmallSquareList& list) {
    auto test = [&](uint8_t s) {
        if (s < 64 && board.IsWhitePieceFrozenByPin(FileOf(s), RankOf(s))) list.AddUnique(s);
    };
    if (board.m_bPieceSquaresTracked) {
        // At most two squares per kind are read, however high the count.
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WR], 2); ++i) test(board.m_aWhiteRookSquares[i]);
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WB], 2); ++i) test(board.m_aWhiteBishopSquares[i]);
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WN], 2); ++i) test(board.m_aWhiteKnightSquares[i]);
        return;
    }
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (code == WHITE_ROOK || code == WHITE_BISHOP || code == WHITE_KNIGHT) test(uint8_t(s));
    }
}

bool IsLastMoveTargetSafeFromWhite(const TChessboard& board) {
    const int a = board.m_LastMove.m_byTo;
    if (board.m_pSearchContext && board.m_pSearchContext->m_bDontLetPromotedStrict) return true;
    // Only the capture of a white piece that was pinned on the parent is examined further.
    if (!board.m_pParent || !board.m_pParent->IsWhitePieceFrozenByPin(FileOf(a), RankOf(a))) return true;
    uint8_t attackers[kListRoom];
    const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(FileOf(a), RankOf(a), attackers);
    if (n == 0) return true;
    if (n > 1) return false;
    if ((attackers[0] & 63) != board.WhiteKingSquare()) return false;
    // A lone white king cannot take a piece that Black defends.
    return board.IsSquareAttackedByBlack(FileOf(a), RankOf(a));
}
