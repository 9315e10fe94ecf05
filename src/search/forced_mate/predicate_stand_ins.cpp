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

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// The slider kind bits that move along the line from a to b (0 not aligned).
uint8_t LineKind(uint8_t a, uint8_t b) {
    if (!AreSquaresAligned(a, b)) return 0;
    return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b) ? KIND_ROOK : KIND_BISHOP;
}

}  // namespace

// ---------------------------------------------------------------- moves

uint8_t GenerateWhiteChecks(TChessboard& board, TMove* out) {
    // TODO(GenerateWhiteChecks): stand-in until the check generator of the
    // attack predicates lands: every white move is made and the checking
    // ones kept (the same list, found slowly).
    TMove all[NODE_MOVE_LIST_SIZE];
    const uint8_t total = GenerateAllWhiteMoves(board, all);
    uint8_t n = 0;
    for (uint8_t i = 0; i < total; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) break;
        TMove trial = all[i];
        if (child->MakeWhiteMove(trial) && child->m_chBlackChecker >= 0) out[n++] = all[i];
    }
    return n;
}

uint8_t GenerateWhitePieceCaptures(const TChessboard& board, uint8_t square, TMove* out) {
    // TODO(GenerateWhitePieceCaptures): stand-in until the candidate
    // generators' building blocks land; the piece's moves onto black men,
    // and a pawn's diagonal step onto an empty square (en passant).
    TMove moves[64];
    const uint8_t n = board.GenerateWhitePieceMoves(square, moves);
    const bool pawn = board.m_aBoard[square] == WHITE_PAWN;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = moves[i].m_byTo;
        const bool enPassant = pawn && FileOf(to) != FileOf(square) && board.m_aBoard[to] == NO_PIECE;
        if ((board.m_aBoard[to] & COLOUR_BLACK) || enPassant) out[kept++] = moves[i];
    }
    return kept;
}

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

bool MakeBlackNullMove(TChessboard& child) {
    // TODO(MakeBlackNullMove): stand-in until the attack and mobility
    // predicates land; the pass as they specify it.
    const TChessboard* parent = child.m_pParent;
    if (parent == nullptr || parent->m_chBlackChecker >= 0 || child.m_shPliesLeft == 0) return false;
    const uint8_t k = child.BlackKingSquare();
    child.m_LastMove = TMove{k, k, 0, 0};
    --child.m_shPliesLeft;
    if (child.m_pSearchContext) child.m_pSearchContext->m_aSlotDepth[child.m_shPliesLeft + 1] = 0;
    child.m_chWhiteChecker = parent->m_chWhiteChecker;
    return true;
}

// ---------------------------------------------------------------- geometry

bool IsLineToBlackKingClear(const TChessboard& b, uint8_t square) {
    // TODO(IsLineToBlackKingClear): stand-in until the chessboard core's
    // predicate lands; the same geometry.
    const uint8_t k = b.BlackKingSquare();
    return AreSquaresAligned(square, k) && EmptyBetween(b, square, k);
}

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

bool DoesPieceAttackSquare(const TChessboard& b, uint8_t target, uint8_t pieceSquare) {
    // TODO(DoesPieceAttackSquare): stand-in until the position analysis
    // primitives land; the attack pattern on the current board.
    const uint8_t code = b.m_aBoard[pieceSquare];
    if (code == NO_PIECE || target == pieceSquare) return false;
    const int df = int(FileOf(target)) - int(FileOf(pieceSquare)), dr = int(RankOf(target)) - int(RankOf(pieceSquare));
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (code & KIND_MASK) {
    case KIND_KING: return adf <= 1 && adr <= 1;
    case KIND_PAWN: return adf == 1 && dr == ((code & COLOUR_WHITE) ? 1 : -1);
    case KIND_KNIGHT: return adf * adr == 2;
    default: {
        const uint8_t kind = LineKind(pieceSquare, target);
        return kind != 0 && (code & kind) == kind && EmptyBetween(b, pieceSquare, target);
    }
    }
}

void ListCommonNeighbourSquares(uint8_t a, uint8_t b, uint8_t* out, uint8_t* count) {
    // TODO(ListCommonNeighbourSquares): stand-in until the white-move
    // analysis lands; every square next to both.
    uint8_t n = 0;
    for (int f = FileOf(a) - 1; f <= FileOf(a) + 1; ++f)
        for (int r = RankOf(a) - 1; r <= RankOf(a) + 1; ++r) {
            if (!OnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (s != a && s != b && KingDistance(s, b) == 1) out[n++] = s;
        }
    *count = n;
}

void SortSquaresByDistance(TSmallSquareList& list, uint8_t square) {
    // TODO(SortSquaresByDistance): stand-in until the reach predicates land;
    // a stable insertion sort by (king distance, file + rank distance).
    auto key = [square](uint8_t s) {
        const int df = int(FileOf(s)) - int(FileOf(square)), dr = int(RankOf(s)) - int(RankOf(square));
        const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
        return (adf > adr ? adf : adr) * 16 + adf + adr;
    };
    uint8_t n = 0;
    for (uint8_t i = 0; i < list.m_byCount && i < 23; ++i) {
        const uint8_t s = list.m_aSquares[i];
        bool seen = false;
        for (uint8_t j = 0; j < n && !seen; ++j) seen = list.m_aSquares[j] == s;
        if (seen) continue;
        uint8_t at = n++;
        while (at > 0 && key(list.m_aSquares[at - 1]) > key(s)) {
            list.m_aSquares[at] = list.m_aSquares[at - 1];
            --at;
        }
        list.m_aSquares[at] = s;
    }
    list.m_byCount = n;
}

// ---------------------------------------------------------------- captures

bool CanWhiteCaptureCheckingPiece(TChessboard& b) {
    // TODO(CanWhiteCaptureCheckingPiece): stand-in until the position
    // analysis primitives land; the king (square unguarded with the king
    // lifted) or a pin-legal white piece takes the piece that just checked.
    if (b.m_pParent == nullptr || b.m_chWhiteChecker < 0 || b.m_chWhiteChecker == SEVERAL_SQUARES) return false;
    const uint8_t t = static_cast<uint8_t>(b.m_chWhiteChecker);
    if (t != b.m_LastMove.m_byTo) return false;
    const uint8_t wk = b.WhiteKingSquare();
    if (KingDistance(wk, t) == 1) {
        b.m_aBoard[wk] = NO_PIECE;
        const bool guarded = b.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
        b.m_aBoard[wk] = WHITE_KING;
        if (!guarded) return true;
    }
    uint8_t capturer = NO_SQUARE;
    return b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &capturer);
}

bool IsLastMovedPieceHanging(const TChessboard& b) {
    // TODO(IsLastMovedPieceHanging): stand-in until the reach predicates
    // land; a cheaper unpinned white man can take the black piece.
    if (b.m_pParent == nullptr || b.m_LastMove.IsPass()) return false;
    const uint8_t t = b.m_LastMove.m_byTo, code = b.m_aBoard[t];
    if (!(code & COLOUR_BLACK) || (code & KIND_MASK) == KIND_KING) return false;
    uint8_t list[32];
    const uint8_t n = b.ListWhiteNonKingCapturersMarkPinned(FileOf(t), RankOf(t), list);
    const uint8_t cheapest = b.PickLeastValuablePieceSquare(n, list);
    return cheapest != NO_SQUARE &&
           PieceValueByKind[b.m_aBoard[cheapest] & KIND_MASK] < PieceValueByKind[code & KIND_MASK];
}

bool CanBlackPieceMoveSafely(TChessboard& b, uint8_t square) {
    // TODO(CanBlackPieceMoveSafely): stand-in until the reach predicates
    // land; each move of the piece is played and asked for a mate in one.
    TMove moves[32];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return true;  // nothing can be shown: the move counts as safe
        const uint8_t made = child->MakeBlackMove(moves[i], false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE || child->m_shPliesLeft == 0 || !IsMateInOne(*child)) return true;
    }
    return false;
}

bool IsSquareAttackedByBlackAfterMove(const TChessboard& board, uint8_t file, uint8_t rank, const TMove& move) {
    // TODO(IsSquareAttackedByBlackAfterMove): stand-in until the reach
    // predicates land; the white move is played on a copy of the record.
    TChessboard b = board;
    const uint8_t mover = b.m_aBoard[move.m_byFrom], taken = b.m_aBoard[move.m_byTo];
    b.m_aBoard[move.m_byFrom] = NO_PIECE;
    if (mover == WHITE_KING && KingDistance(move.m_byFrom, move.m_byTo) == 2) {
        const bool shortSide = FileOf(move.m_byTo) == 6;
        b.m_aBoard[shortSide ? 7 : 0] = NO_PIECE;
        b.m_aBoard[shortSide ? 5 : 3] = WHITE_ROOK;
    } else if (mover == WHITE_PAWN && taken == NO_PIECE && FileOf(move.m_byFrom) != FileOf(move.m_byTo)) {
        b.m_aBoard[SquareOf(FileOf(move.m_byTo), RankOf(move.m_byFrom))] = NO_PIECE;
    }
    b.m_aBoard[move.m_byTo] = move.PromotionKind() ? uint8_t(COLOUR_WHITE | move.PromotionKind()) : mover;
    if (mover == WHITE_KING) {
        b.m_byWhiteKingFile = FileOf(move.m_byTo);
        b.m_byWhiteKingRank = RankOf(move.m_byTo);
    }
    return b.IsSquareAttackedByBlack(file, rank);
}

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

bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& b) {
    // TODO(FindMateIn2Or3WithTempRegisterAllMoves): stand-in until the
    // temporary-register searches land; the plain search of five half-moves
    // answers the same question.
    return b.m_shPliesLeft > 0 && FindMatePlain(b);
}

bool FindMateIn4WithTempRegister(TChessboard&) {
    // TODO(FindMateIn4WithTempRegister): stand-in until the candidate
    // expansion lands; no mate claimed.
    return false;
}

uint8_t FindShortMateIterative(TChessboard& b, uint16_t, uint16_t, bool mateInOneFirst) {
    // TODO(FindShortMateIterative): stand-in until the short-mate deepening
    // lands: 0 when White mates in one (with the pre-test) or in two, else
    // the reply escapes (1).
    if (mateInOneFirst && b.m_shPliesLeft > 0 && IsMateInOne(b)) return 0;
    return IsMateWithinTwoMoves(b) ? 0 : 1;
}

uint8_t FindOnlyBlackReplyWithKingConfined(TChessboard& b, TMove* outReply, uint8_t excludedSquare) {
    // TODO(FindOnlyBlackReplyWithKingConfined): stand-in until the reach
    // predicates land; the confinement rule as they specify it.
    const uint8_t k = b.BlackKingSquare();
    if (CountBlackKingFlightsKingLifted(b) > (excludedSquare == NO_SQUARE ? 1 : 2)) return 0;
    const bool inCheck = b.m_chBlackChecker >= 0;
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(b, replies);
    uint8_t escapes = 0;
    bool played = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(b);
        if (next == nullptr) return 0;
        TMove reply = replies[i];
        const uint8_t made = next->MakeBlackMove(reply, false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return 0;
        played = true;
        const bool escape = !inCheck || reply.m_byTo == uint8_t(b.m_chBlackChecker) || reply.m_byFrom == k ||
                            next->m_shPliesLeft == 0 || !IsMateInOne(*next);
        if (!escape) continue;
        if (++escapes > 1) return 0;
        if (outReply) *outReply = replies[i];
    }
    if (!played && !inCheck) return 0;
    return escapes == 1 ? 1 : 2;
}

// ---------------------------------------------------------------- judgements

uint8_t IsLastMovedWhitePieceSafe(TChessboard&) {
    // TODO(IsLastMovedWhitePieceSafe): stand-in until the chessboard core's
    // test lands; 0 judges no piece safe or won.
    return 0;
}

uint8_t TestBlackQueenOnVacatedDiagonal(TChessboard&) {
    // TODO(TestBlackQueenOnVacatedDiagonal): stand-in until the chessboard
    // core's test lands (it rests on CanWhiteOccupySquareSafely); 0.
    return 0;
}

bool CanWhiteOccupySquareSafely(TChessboard&, uint8_t, uint8_t) {
    // TODO(CanWhiteOccupySquareSafely): stand-in until the attack and
    // mobility predicates land: no square counts as safely occupied.
    return false;
}

uint8_t CountBlackPiecesWithMoveAvoidingMateInOne(TChessboard&) {
    // TODO(CountBlackPiecesWithMoveAvoidingMateInOne): stand-in until the
    // attack predicates land; Black is granted a defence.
    return 1;
}

uint8_t CountBlackPiecesWithMoveAvoidingMateInTwo(TChessboard&) {
    // TODO(CountBlackPiecesWithMoveAvoidingMateInTwo): stand-in until the
    // attack predicates land; Black is granted a defence.
    return 1;
}

bool HasWhiteMoveForcingOnlyReply(TChessboard&, uint8_t) {
    // TODO(HasWhiteMoveForcingOnlyReply): stand-in until the reach
    // predicates land; no forcing move claimed.
    return false;
}

uint8_t ClassifyLastWhiteMove(TChessboard&, bool) {
    // TODO(ClassifyLastWhiteMove): stand-in until the white-move analysis
    // lands; class 1, so no white move counts as confining.
    return 1;
}

uint8_t PruneBySpecialHeuristics(TChessboard&, const TMove*) {
    // TODO(PruneBySpecialHeuristics): stand-in until the special-heuristics
    // pruning test lands; 0 keeps every position.
    return 0;
}

uint8_t TestMateAfterRelocatingPiece(TChessboard&, uint8_t, uint8_t, uint8_t, uint8_t) {
    // TODO(TestMateAfterRelocatingPiece): stand-in until the special
    // heuristics' predicates land; no mate claimed.
    return 0;
}

bool IsPositionRepeated(const TChessboard&) {
    // TODO(IsPositionRepeated): stand-in until the forced-mate repetition
    // test lands; no repetition seen.
    return false;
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
