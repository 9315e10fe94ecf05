#include "search/forced_mate/predicate_stand_ins.h"

#include "search/forced_mate/quick_mate_solvers.h"
#include "search/forced_mate/trial_moves.h"

#include "core/geometry.h"
#include "core/search_context.h"
#include "search/mate_search.h"
#include "search/move_lists.h"

using namespace node_support;
using namespace forced_mate;

namespace {

// The slider kind bits that move along the line from a to b (0 not aligned).
uint8_t LineKind(uint8_t a, uint8_t b) {
    if (!AreSquaresAligned(a, b)) return 0;
    return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b) ? KIND_ROOK : KIND_BISHOP;
}

}  // namespace

// ---------------------------------------------------------------- moves

uint8_t ListBlackPawnMovesToSquare(const TChessboard& b, uint8_t file, uint8_t rank, uint8_t* outPairs) {
    // TODO(ListBlackPawnMovesToSquare): stand-in until the attack predicates
    // land: pushes onto an empty square, captures of a white man, pins kept.
    const uint8_t target = SquareOf(file, rank);
    uint8_t n = 0;
    auto add = [&](int f, int r) {
        const uint8_t from = SquareOf(f, r);
        if (b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r)) && !Collinear(b.BlackKingSquare(), from, target))
            return;
        outPairs[2 * n] = uint8_t(f);
        outPairs[2 * n + 1] = uint8_t(r);
        ++n;
    };
    const uint8_t code = b.m_aBoard[target];
    if (code == NO_PIECE) {
        if (rank < 7 && b.m_aBoard[target + 8] == BLACK_PAWN) add(file, rank + 1);
        if (rank == 4 && b.m_aBoard[target + 8] == NO_PIECE && b.m_aBoard[target + 16] == BLACK_PAWN)
            add(file, rank + 2);
    } else if ((code & COLOUR_WHITE) && rank < 7) {
        if (file > 0 && b.m_aBoard[target + 7] == BLACK_PAWN) add(file - 1, rank + 1);
        if (file < 7 && b.m_aBoard[target + 9] == BLACK_PAWN) add(file + 1, rank + 1);
    }
    return n;
}

// ---------------------------------------------------------------- geometry

bool HasSingleBlockerToBlackKing(const TChessboard& b, uint8_t square) {
    // TODO(HasSingleBlockerToBlackKing): stand-in until the special
    // heuristics' predicates land; a slider that moves along the line only.
    const uint8_t k = b.BlackKingSquare(), code = b.m_aBoard[square];
    const uint8_t kind = LineKind(square, k);
    if (!(code & COLOUR_WHITE) || kind == 0 || (code & kind) != kind || (code & KIND_MASK) == KIND_KNIGHT) return false;
    const int df = SignOf(int(FileOf(k)) - int(FileOf(square))), dr = SignOf(int(RankOf(k)) - int(RankOf(square)));
    int men = 0;
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; SquareOf(f, r) != k; f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) ++men;
    return men == 1;
}


// ---------------------------------------------------------------- captures

uint8_t FindCheapestCapturerForSquare(const TChessboard& b, uint8_t count, const uint8_t* list, uint8_t) {
    // TODO(FindCheapestCapturerForSquare): stand-in until the reach
    // predicates land; pinned capturers are left out too, so fewer squares
    // count as lost to White.
    return b.PickLeastValuablePieceSquare(count, list);
}

// ---------------------------------------------------------------- listed figures

bool IsListedFigureFreed(const TChessboard& b, uint8_t i, uint8_t k) {
    // TODO(IsListedFigureFreed): stand-in until the chessboard core's
    // predicate lands; the exit rule of the listed figures.
    const TSearchContext* ctx = b.m_pSearchContext;
    if (ctx == nullptr || i >= 8 || b.m_aDLFUBoardSquares[i] == NO_SQUARE) return false;
    const uint8_t p = b.m_aDLFUBoardSquares[i], code = b.m_aBoard[p];
    const uint8_t kingSq = b.BlackKingSquare();
    auto exitThrough = [&](uint8_t s) {
        if (s == p || s > 63) return false;
        if ((code & KIND_MASK) == KIND_KNIGHT) {
            const int adf = FileOf(s) > FileOf(p) ? FileOf(s) - FileOf(p) : FileOf(p) - FileOf(s);
            const int adr = RankOf(s) > RankOf(p) ? RankOf(s) - RankOf(p) : RankOf(p) - RankOf(s);
            return adf * adr == 2 && !b.IsPinnedToBlackKing(FileOf(p), RankOf(p));
        }
        const uint8_t kind = LineKind(p, s);
        if (kind == 0 || (code & kind) != kind || !EmptyBetween(b, p, s)) return false;
        // Along its pin line the figure gets out nowhere.
        return !(b.IsPinnedToBlackKing(FileOf(p), RankOf(p)) && Collinear(kingSq, p, s));
    };
    if (b.m_pParent != nullptr && !b.m_LastMove.IsPass() && b.m_aBoard[b.m_LastMove.m_byFrom] == NO_PIECE &&
        exitThrough(b.m_LastMove.m_byFrom))
        return true;
    return k < 8 && ctx->m_aDLFUSquares[k] <= 63 && b.m_aBoard[ctx->m_aDLFUSquares[k]] == NO_PIECE &&
           exitThrough(ctx->m_aDLFUSquares[k]);
}

// ---------------------------------------------------------------- short mates

bool AreAllBlackRepliesMatedWithinTwo(TChessboard& b) {
    // TODO(AreAllBlackRepliesMatedWithinTwo): stand-in until the chessboard
    // core's test lands; every reply must allow a mate within two moves.
    return AllRepliesLose(b, [](TChessboard& next) { return IsMateWithinTwoMoves(next); });
}

uint8_t FindShortMateIterative(TChessboard& b, uint16_t, uint16_t, bool mateInOneFirst) {
    // TODO(FindMateFromStart): stand-in until the compact mate search lands.
    // The board's own FindShortMateIterative rests on a stand-in of that
    // search that answers 0, which reads as "mated" and would let a reply
    // count as answered unseen; here 0 only when White mates in one (with
    // the pre-test) or in two, else the reply escapes (1).
    if (mateInOneFirst && b.m_shPliesLeft > 0 && IsMateInOne(b)) return 0;
    return IsMateWithinTwoMoves(b) ? 0 : 1;
}

// ---------------------------------------------------------------- judgements

uint8_t TestMateAfterRelocatingPiece(TChessboard&, uint8_t, uint8_t, uint8_t, uint8_t) {
    // TODO(TestMateAfterRelocatingPiece): stand-in until the special
    // heuristics' predicates land; no mate claimed.
    return 0;
}

bool AreOtherBlackRepliesMated(TChessboard&, const TMarkedPiece*) {
    // TODO(AreOtherBlackRepliesMated): stand-in until the attack predicates
    // land; no answer claimed.
    return false;
}

bool IsSquareSafeForWhiteKingA(TChessboard&, uint8_t, uint8_t, const TMarkedPiece*, TSmallSquareList*,
                               uint8_t* result) {
    // TODO(IsSquareSafeForWhiteKingA): stand-in until the king-safety test
    // of the reach predicates lands; no square claimed safe.
    if (result) *result = 0;
    return false;
}
