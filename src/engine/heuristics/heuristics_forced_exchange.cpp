// The position after a forced exchange: White wins Black's only free top
// figure with its single taker, Black wins back White's only vulnerable top
// figure, and the black king is no freer afterwards.
#include "board/geometry.h"
#include "engine/predicates/active_material.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Piece values by kind (king 10).
uint8_t ValueOf(uint8_t code) {
    // The mask strips the colour, so the white case labels serve black pieces as well.
    switch (code & KIND_MASK) {
        case WHITE_QUEEN & KIND_MASK: return 9;
        case WHITE_ROOK & KIND_MASK: return 5;
        case WHITE_BISHOP & KIND_MASK:
        case WHITE_KNIGHT & KIND_MASK: return 3;
        case WHITE_PAWN & KIND_MASK: return 1;
        case WHITE_KING & KIND_MASK: return 10;
        default: return 0;
    }
}

// The figures of the most valuable kind the side has; `mobile` keeps only
// those with a legal move.
void ListTopKindFigures(TChessboard& b, bool black, TSmallSquareList& out) {
    out.Clear();
    static constexpr uint8_t kWhite[4] = {WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP, WHITE_KNIGHT};
    static constexpr uint8_t kBlack[4] = {BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT};
    for (int k = 0; k < 4; ++k) {
        const uint8_t code = black ? kBlack[k] : kWhite[k];
        bool present = false;
        for (uint8_t s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] != code) continue;
            present = true;
            bool moves;
            if (black) {
                moves = CanBlackPieceOnSquareMoveLegally(b, FileOf(s), RankOf(s));
            } else {
                TMove list[NODE_MOVE_LIST_SIZE];
                const uint8_t n = b.GenerateWhitePieceMoves(s, list);
                moves = b.FilterLegalWhiteMoves(list, n) > 0;
            }
            if (moves) out.AddUnique(s);
        }
        // The search stops at the most valuable kind on the board even when none of its pieces can
        // move. A side with an immobile queen and a mobile rook therefore gets an empty list, not
        // the rook.
        if (present) return;
    }
}

// The mask cleared for the exchange and put back on every way out.
struct TMaskCleared {
    TChessboard& b;
    uint32_t mask, params;
    // The members copy the mask and parameters before the body clears them, so the destructor can
    // write both back without computing anything.
    explicit TMaskCleared(TChessboard& board) : b(board), mask(board.m_nHeuristics), params(board.m_nHeurParams) {
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    ~TMaskCleared() {
        b.m_nHeuristics = mask;
        b.m_nHeurParams = params;
    }
};

}  // namespace

// Works in three stages: tests on the start position, White's capture in a child position, and
// Black's recapture in a child of that one. A failed condition at any stage gives null, and the
// mask of the start position is restored on each way out.
TChessboard* FindForcedExchangePosition(TChessboard& b) {
    // The exchange takes two plies, so at least two must be left, and each side needs a figure to
    // lose.
    if (b.m_shPliesLeft <= 1 || material::BlackFigures(b) == 0 || material::WhiteFigures(b) == 0) return nullptr;
    // This test comes before the mask is cleared and so still runs under the caller's heuristics.
    if (HasSafeNonRepeatingWhiteMove(b, 0xFF, 0)) return nullptr;
    const TMaskCleared cleared(b);
    // The baseline for both later positions: neither the capture nor the recapture may leave the
    // king more flights than this.
    const uint8_t startFlights = CountLiftedBlackKingFlights(b);

    TSmallSquareList top{};
    ListTopKindFigures(b, true, top);
    if (top.m_byCount != 1) return nullptr;
    const uint8_t s = top.m_aSquares[0];
    const int v = ValueOf(b.m_aBoard[s]);
    // Black's other active material, pawns left out, may not exceed the value of the figure to be
    // won. For a rook (5) and two pawns, a sum of 12 leaves 12 - 2 - 5 = 5 and passes; 13 leaves 6
    // and fails.
    if (int(SumActiveBlackMaterial(b)) - b.m_aPieceCounts[PC_BP] - v > v) return nullptr;

    // White's single taker.
    const uint8_t wk = SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank);
    // The king's own square is ignored in the attack test, since a line piece behind the king
    // would still cover s once the king has stepped there.
    const bool kingTakes = KingDistance(wk, s) == 1 && !b.IsSquareAttackedByBlackIgnoringSquare(FileOf(s), RankOf(s), wk);
    int takers = 0;
    uint8_t c = 0xFF;
    // When another piece gives check, a capture on s by a piece other than the king would not
    // answer it, so those takers are not listed. The king's capture is still considered below.
    if (b.m_chWhiteChecker == -1 || b.m_chWhiteChecker == int8_t(s)) {
        uint8_t list[32];
        const uint8_t count = b.ListWhitePiecesCapturingOnSquare(FileOf(s), RankOf(s), list);
        takers = count;
        // The low six bits of an entry are the square. Keeping just the first is enough, because
        // more than one taker is rejected below.
        if (count > 0) c = list[0] & 63;
    }
    if (kingTakes) {
        ++takers;
        c = wk;
    }
    if (takers != 1) return nullptr;
    if (KingDistance(s, b.BlackKingSquare()) == 1 && !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank))
        return nullptr;
    // The saved mask is read here because the board's own mask is 0 by now.
    if ((cleared.mask & SH_KEYWHITEFIGURE) && c == b.m_pSearchContext->m_byKeyWhiteFigureSquare) return nullptr;
    // A pawn on the seventh rank would promote by capturing, while the move built below carries no
    // promotion.
    if (b.m_aBoard[c] == WHITE_PAWN && RankOf(c) == 6) return nullptr;
    TSmallSquareList whiteTop{};
    ListTopKindFigures(b, false, whiteTop);
    // White's best mobile figure must be worth less than the one won: against a rook (5) a bishop
    // (3) passes, a rook or queen does not. An empty list passes.
    if (whiteTop.m_byCount > 0 && ValueOf(b.m_aBoard[whiteTop.m_aSquares[0]]) >= v) return nullptr;

    TChessboard* after = PrepareChild(b);
    if (!after) return nullptr;
    TMove take{c, s, 0, 0};
    if (!MakeWhiteMove(*after, take)) return nullptr;
    if (CountLiftedBlackKingFlights(*after) > startFlights) return nullptr;
    // The taker must not loosen its hold on the black king. A white king two squares away may not
    // end up farther off, and another piece that bore on the king's zone must still do so from s.
    if (c == wk) {
        const int before = KingDistance(wk, b.BlackKingSquare());
        if (before == 2 && KingDistance(s, after->BlackKingSquare()) > 2) return nullptr;
    } else if (DoesWhitePieceBearOnBlackKingZone(b, FileOf(c), RankOf(c)) &&
               !DoesWhitePieceBearOnBlackKingZone(*after, FileOf(s), RankOf(s))) {
        return nullptr;
    }

    // Black's winning taker of White's one vulnerable top figure.
    ListTopKindFigures(*after, false, whiteTop);
    uint8_t target = 0xFF, taker = 0xFF;
    for (int i = 0; i < whiteTop.m_byCount; ++i) {
        const uint8_t w = whiteTop.m_aSquares[i];
        uint8_t list[32];
        const uint8_t count = after->ListBlackPiecesCapturingOnSquare(FileOf(w), RankOf(w), list);
        uint8_t first = 0xFF;
        for (int j = 0; j < count && first == 0xFF; ++j) {
            // The first black taker that wins the figure is kept. A pawn always counts, the king
            // needs a square that White does not guard or cannot reach, and other pieces are
            // judged by whether White can reach the square.
            const uint8_t p = list[j] & 63, code = after->m_aBoard[p];
            bool wins;
            uint8_t reach = 0;
            if (code == BLACK_PAWN) {
                wins = true;
            } else if (code == BLACK_KING) {
                wins = !after->IsAttackedByWhiteWithSquareLifted(FileOf(w), RankOf(w), p) ||
                       !FindWhitePieceReachingSquare(*after, FileOf(w), RankOf(w), &reach);
            } else {
                // The taker is lifted during the test so that white lines through its square are
                // seen, then put back before the next one is tried.
                after->m_aBoard[p] = NO_PIECE;
                wins = !FindWhitePieceReachingSquare(*after, FileOf(w), RankOf(w), &reach);
                after->m_aBoard[p] = code;
            }
            if (wins) first = p;
        }
        if (first == 0xFF) continue;
        if (target != 0xFF) return nullptr;  // two vulnerable figures
        target = w;
        taker = first;
    }
    if (target == 0xFF) return nullptr;
    TChessboard* back = PrepareChild(*after);
    if (!back) return nullptr;
    // A pawn that captures on the first rank must promote, so the move then carries a promotion
    // code; in other cases that field stays 0.
    TMove retake{taker, target, uint8_t(after->m_aBoard[taker] == BLACK_PAWN && RankOf(target) == 0 ? 12 : 0), 0};
    if (MakeBlackMove(*back, retake, false) == MOVE_REFUSED) return nullptr;
    return CountLiftedBlackKingFlights(*back) <= startFlights ? back : nullptr;
}

// A result of 0 is a real count, a king without flights after the exchange, so callers must tell
// it apart from 0xFF.
uint8_t CountFlightsAfterForcedExchange(TChessboard& b) {
    TChessboard* p = FindForcedExchangePosition(b);
    return p ? CountLiftedBlackKingFlights(*p) : 0xFF;
}
