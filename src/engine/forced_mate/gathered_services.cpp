#include "engine/forced_mate/gathered_services.h"

#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/trial_moves.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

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
    // Pushes onto an empty square, captures of a white man; a pinned pawn
    // moves only along its pin line.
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
    const uint8_t k = b.BlackKingSquare(), code = b.m_aBoard[square];
    const uint8_t kind = LineKind(square, k);
    if (!(code & COLOUR_WHITE) || kind == 0 || (code & KIND_MASK) == KIND_KNIGHT || (code & kind) != kind) return false;
    const int df = SignOf(int(FileOf(k)) - int(FileOf(square))), dr = SignOf(int(RankOf(k)) - int(RankOf(square)));
    int men = 0;
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; SquareOf(f, r) != k; f += df, r += dr) {
        const uint8_t man = b.m_aBoard[SquareOf(f, r)];
        if (man == NO_PIECE) continue;
        // A black line piece of the same kind is pinned, not a blocker.
        if (men == 0 && (man & COLOUR_BLACK) && (man & KIND_MASK) != KIND_KNIGHT && (man & kind) == kind) return false;
        ++men;
    }
    return men == 1;
}


// ---------------------------------------------------------------- captures

uint8_t FindCheapestCapturerForSquare(const TChessboard& b, uint8_t count, const uint8_t* list, uint8_t reference) {
    uint8_t best = NO_SQUARE, bestValue = 99;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t entry = list[i], square = entry & 63;
        if (entry & 0x80) continue;
        if (entry & 0x40) {
            // A pinned capturer counts only with a clear line to its own king
            // and to the reference square.
            const uint8_t code = b.m_aBoard[square];
            const uint8_t king = (code & COLOUR_WHITE) ? b.WhiteKingSquare() : b.BlackKingSquare();
            if (!AreSquaresAligned(square, king) || !EmptyBetween(b, square, king) ||
                !AreSquaresAligned(square, reference) || !EmptyBetween(b, square, reference))
                continue;
        }
        const uint8_t value = PieceValueByKind[b.m_aBoard[square] & KIND_MASK];
        if (value < bestValue) best = square, bestValue = value;
    }
    return best;
}

// ---------------------------------------------------------------- listed figures

bool IsListedFigureFreed(const TChessboard& b, uint8_t i, uint8_t k) {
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
    // Every made reply must allow a mate within two moves (mate in one with
    // one half-move left); no reply made counts only in check.
    return AllRepliesLose(b, [](TChessboard& next) { return IsMateWithinTwoMoves(next); });
}

uint8_t ffm::FindShortMateIterative(TChessboard& b, uint16_t, uint16_t, bool mateInOneFirst) {
    // The board's FindShortMateIterative answers 0 also when its budget ran
    // out, which here would count a reply as answered unseen (and a mate
    // claimed that nobody proved): 0 only when White mates in one (with the
    // pre-test) or in two, else the reply escapes (1).
    if (mateInOneFirst && b.m_shPliesLeft > 0 && IsMateInOne(b)) return 0;
    return IsMateWithinTwoMoves(b) ? 0 : 1;
}

// ---------------------------------------------------------------- judgements

uint8_t TestMateAfterRelocatingPiece(TChessboard& b, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                                     uint8_t toRank) {
    const TChessboard saved = b;
    struct TRestore {
        TChessboard& board;
        const TChessboard& saved;
        ~TRestore() { board = saved; }
    } restore{b, saved};
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (from != to) {
        const uint8_t code = b.m_aBoard[from];
        b.m_aBoard[from] = NO_PIECE;
        b.m_aBoard[to] = NO_PIECE;
        b.SetPiece(to, code);
        // The rebuild recounts the men and the tracked squares from the board.
        if (!b.RebuildDerivedFields(false) || b.m_chBlackChecker >= 0) return 0;
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    // With Black to move Black passes first (not out of check).
    TChessboard* w = &b;
    if (!b.IsWhiteToMove()) {
        if (b.m_chBlackChecker >= 0) return 0;
        w = PrepareChild(b);
        if (w == nullptr || !MakeBlackNullMove(*w)) return 0;
    }
    if (b.m_chWhiteChecker == int8_t(to) && CanWhiteOccupySquareSafely(b, toFile, toRank)) return FindMatePlain(*w) ? 1 : 0;
    if (w->m_shPliesLeft <= 1) return IsMateInOne(*w) ? 1 : 0;
    TChessboard shortened = *w;
    if (shortened.m_shPliesLeft > 3) shortened.m_shPliesLeft = 3;
    return IsMateInTwo(shortened) ? 1 : 0;
}

