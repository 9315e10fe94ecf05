// Material probes: the most valuable man a side can take at once, and a
// small exhaustive search for a white material gain of two points that a
// position test installed by the caller accepts.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/mate_threats.h"
#include "engine/predicates/material_probes.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Side S's king takes on t: next to it, t not covered with its square emptied.
template <Side S>
bool KingTakes(TChessboard& b, int t) {
    // The king's square is emptied because he would otherwise shadow squares behind him: with an
    // enemy rook on 0 and the king on 4, square 5 looks free until he is lifted.
    const int k = KingSquare<S>(b);
    if (KingDistance(uint8_t(k), uint8_t(t)) != 1) return false;
    return !WithSquareEmptied(b, uint8_t(k), [&] {
        if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
        else return b.IsSquareAttackedByWhite(FileOf(t), RankOf(t));
    });
}

template <Side S>
bool OtherPieceTakes(const TChessboard& b, int t) {
    uint8_t square;
    if constexpr (S == Side::White) return b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &square);
    else return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &square);
}

// The enemy pawn on t has just double-stepped and a pawn of S beside it may
// take it en passant (the left one first).
template <Side S>
bool EnPassantTakes(TChessboard& b, int t) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    // Without a parent there is no previous move to rely on. For White a black pawn going from 51
    // to 35 qualifies, since 35 + 16 = 51, and the capture lands on 43.
    const TMove& last = b.m_LastMove;
    if (!b.m_pParent || b.m_aBoard[t] != E::kPawn || last.m_byTo != t || last.m_byFrom != t + 2 * T::kPawnStep)
        return false;
    for (const int side : {-1, 1}) {
        const int f = (t & 7) + side;
        // The file check stops a wrap round the edge: from square 32 the left neighbour would be
        // 31, at the far end of the rank below.
        if (f < 0 || f > 7 || b.m_aBoard[t + side] != T::kPawn) continue;
        const TMove capture{uint8_t(t + side), uint8_t(t + T::kPawnStep), 0, 0};
        const bool exposes = S == Side::White ? b.DoesWhiteMoveExposeKing(capture) : b.DoesBlackMoveExposeKing(capture);
        if (!exposes) return true;
    }
    return false;
}

// When S is to move and in check, only captures by the king or of the checker count. Otherwise the
// board is scanned for enemy figures, and pawns are ignored.
template <Side S>
uint8_t BestCaptureValue(TChessboard& b) {
    using T = SideTraits<S>;
    const int checker = b.*T::kChecker;
    const bool toMove = (S == Side::White) == b.IsWhiteToMove();
    if (toMove && checker >= 0) {
        uint8_t best = 0;
        const int k = KingSquare<S>(b);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = (k & 7) + df, r = (k >> 3) + dr;
                if ((!df && !dr) || !OnBoard(f, r) || !(b.m_aBoard[SquareOf(f, r)] & T::kEnemyColour)) continue;
                if (KingTakes<S>(b, SquareOf(f, r))) best = std::max(best, Value(b.m_aBoard[SquareOf(f, r)]));
            }
        // In a double check only the king can move, so his captures are final. The marker is
        // tested first so that it is not used as a board index.
        if (checker == SEVERAL_SQUARES || Value(b.m_aBoard[checker]) <= best) return best;
        if (KingTakes<S>(b, checker) || OtherPieceTakes<S>(b, checker) || EnPassantTakes<S>(b, checker))
            return Value(b.m_aBoard[checker]);
        return best;
    }
    uint8_t best = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        // Men worth no more than the best so far are skipped before the costlier capture tests.
        if (!(code & T::kEnemyColour) || (code & KIND_MASK) < KIND_BISHOP || Value(code) <= best) continue;
        // A checker can be present here only when the other side is to move. Men other than that
        // checker then count only if the king takes them.
        const bool takes = checker >= 0 && checker != s ? KingTakes<S>(b, s) : KingTakes<S>(b, s) || OtherPieceTakes<S>(b, s);
        if (takes) best = Value(code);
    }
    return best;
}

// Without a context or an installed test every position is accepted.
bool Accepted(TChessboard& b) {
    const auto test = b.m_pSearchContext ? b.m_pSearchContext->m_pfnPositionTest : nullptr;
    return !test || test(&b);
}

// Odd depth is White's turn and needs one move that works; even depth is Black's and needs every
// reply to fail. The balance is kept from White's side throughout.
bool GainSearch(TChessboard& b, int depth, int balance) {
    TMove moves[kMoveRoom];
    if (depth & 1) {
        const uint8_t n = ::GenerateWhiteMoveList(b, moves);
        for (int i = 0; i < n; ++i) {
            const uint8_t taken = b.m_aBoard[moves[i].m_byTo];
            uint8_t result;
            TChessboard* c = PlayOnChild<Side::White>(b, moves[i], result);
            if (!c) continue;
            int gain = Value(taken);
            if (moves[i].PromotionKind()) gain += PieceValueByKind[moves[i].PromotionKind()] - 2;
            if (balance + gain >= 2) {
                // Black has one move to answer with, so the larger threat counts, not the sum. A
                // gain of 5 against a counter of 3 leaves 2 and passes; against 4 it leaves 1, and
                // only a deeper line can still succeed.
                const int counter = std::max(GetBestBlackCaptureValue(*c), BestBlackPromotionGain(*c));
                if (balance + gain - counter >= 2 && Accepted(*c)) return true;
            }
            // The counter is not deducted here, because Black's replies are now played out and
            // would be counted twice.
            if (depth > 1 && GainSearch(*c, depth - 1, balance + gain)) return true;
        }
        return false;
    }
    const bool inCheck = b.m_chBlackChecker >= 0;
    const uint8_t n = GenerateBlackMoveList(b, moves);
    // No moves while in check is mate and counts as success; without check it is stalemate and
    // does not.
    if (!n) return inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t taken = b.m_aBoard[moves[i].m_byTo];
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::Black>(b, moves[i], result);
        if (!c) continue;
        if (IsEscape(result)) return false;
        made = true;
        // A white pawn taken on the seventh rank costs 2, so a balance of 0 falls to -2 and White
        // then needs a gain of 4.
        const int gain = (taken == WHITE_PAWN && RankOf(moves[i].m_byTo) == 6) ? 2 : Value(taken);
        const int promotion = moves[i].PromotionKind() ? PieceValueByKind[moves[i].PromotionKind()] - 1 : 0;
        if (!GainSearch(*c, depth - 1, balance - promotion - gain)) return false;
    }
    // Moves may have been generated yet all refused; that again succeeds only if Black is in
    // check.
    return made || inCheck;
}

}  // namespace

uint8_t GetBestWhiteCaptureValue(TChessboard& board) { return BestCaptureValue<Side::White>(board); }
uint8_t GetBestBlackCaptureValue(TChessboard& board) { return BestCaptureValue<Side::Black>(board); }

// The position test is read from the context during the search, so the caller must install it
// beforehand and restore the old one afterwards. Depth 3 means White, Black, White.
uint8_t SearchWhiteMaterialGainWithTest(TChessboard& board, uint8_t depth, int16_t balance) {
    return GainSearch(board, depth, balance);
}
