// Can White stop a black pawn on the second rank: the verdict of the reply
// ordering and the white-move analysis, White's stopping moves and the
// routines that qualify them (a pin that keeps the pawn off its target, a
// stop that fails, king steps that unmask a line onto the target).
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/active_material.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/pawn_stop.h"
#include "engine/run/problem_access.h"
#include "engine/predicates/safe_moves.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

constexpr int kMoveRoom = 256;

enum class Gate { Skipped, Passed, Failed };

// Whether White's material can fight a black pawn on its own terms at all.
Gate MaterialGate(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int wf = pc[PC_WB] + pc[PC_WN] + pc[PC_WR] + pc[PC_WQ];
    const int bf = pc[PC_BB] + pc[PC_BN] + pc[PC_BR] + pc[PC_BQ];
    const int blackHeavy = pc[PC_BR] + pc[PC_BQ];
    if (wf == 1) return Gate::Skipped;
    if (wf == 2 && (pc[PC_WR] + pc[PC_WQ] == 0 || bf + (blackHeavy >= 2 ? 1 : 0) >= 4)) return Gate::Skipped;
    if ((b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && bf > 0) {
        int low = 0;
        for (int s = 0; s < 24; ++s)
            if (b.m_aBoard[s] == BLACK_PAWN) ++low;
        if (low >= 3) return Gate::Passed;
    }
    // The two products are bytes.
    const int blackFigures = 3 * (pc[PC_BB] + pc[PC_BN]) + uint8_t(9 * pc[PC_BQ]) + uint8_t(5 * pc[PC_BR]);
    if (blackFigures < 11) return Gate::Failed;
    const int active = int(SumActiveBlackMaterial(b)) - pc[PC_BP];
    const int white = 3 * (pc[PC_WB] + pc[PC_WN]) + 5 * pc[PC_WR] + 9 * pc[PC_WQ];
    if (active < 11 || active < (3 * white) / 2) return Gate::Failed;
    const uint8_t flights = WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); });
    return flights < 3 ? Gate::Failed : Gate::Passed;
}

// x, y and z lie on one rank, file or diagonal (x and y differ, z may be
// anywhere on their line, y included).
bool OnLineThrough(uint8_t x, uint8_t y, uint8_t z) {
    if (!AreSquaresAligned(x, y)) return false;
    if (z == x || z == y) return true;
    const int dxf = FileOf(y) - FileOf(x), dxr = RankOf(y) - RankOf(x);
    const int dzf = FileOf(z) - FileOf(x), dzr = RankOf(z) - RankOf(x);
    return dxf * dzr == dxr * dzf;
}

bool IsEdgeSquare(uint8_t s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }
bool SharesEdge(uint8_t a, uint8_t k) {
    return (FileOf(a) == 0 && FileOf(k) == 0) || (FileOf(a) == 7 && FileOf(k) == 7) ||
           (RankOf(a) == 0 && RankOf(k) == 0) || (RankOf(a) == 7 && RankOf(k) == 7);
}

// C repeats an ancestor 4, 6, ... half-moves back (no pawn move or capture
// in between) within the run's lines.
bool RepeatsEarlierPosition(const TChessboard& c) {
    const TChessboard* p = &c;
    for (int back = 1;; ++back) {
        if (!p->m_pParent || WasReachedIrreversibly(*p)) return false;
        p = p->m_pParent;
        if (back < 4 || (back & 1)) continue;
        if (std::equal(p->m_aBoard, p->m_aBoard + 64, c.m_aBoard)) {
            const uint8_t castling = p->GetBlackCastlingValue();
            if (castling > 0 && castling != c.GetBlackCastlingValue()) continue;
            const bool sameSide = (p->m_shPliesLeft & 1) == (c.m_shPliesLeft & 1);
            return sameSide && p->m_shPliesLeft != 0 && p->m_shPliesLeft <= ProblemSearchPliesOf(c);
        }
    }
}

// Verdict from a stopping list sorted by key: 1 an ordinary stop first,
// 2 a check last, else 255.
uint8_t VerdictOf(const TMove* list, uint8_t n) {
    if (list[0].m_chScore == 0) return 1;
    return list[n - 1].m_chScore == 2 ? 2 : 255;
}

}  // namespace

uint8_t ListWhiteKingUnmaskingMoves(TChessboard& board, int8_t file, int8_t rank, TMove* out) {
    const uint8_t s = SquareOf(file, rank), k = board.WhiteKingSquare();
    if (!AreSquaresAligned(s, k) || !IsPathClear(board, s, k)) return 0;
    const int df = SignOf(FileOf(k) - file), dr = SignOf(RankOf(k) - rank);
    const int behind = FirstOccupied(board, FileOf(k), RankOf(k), df, dr);
    if (behind < 0) return 0;
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    if ((board.m_aBoard[behind] & mask) != mask) return 0;
    uint8_t n = 0;
    for (int nf = -1; nf <= 1; ++nf) {
        for (int nr = -1; nr <= 1; ++nr) {
            if ((nf == 0 && nr == 0) || (nf == df && nr == dr) || (nf == -df && nr == -dr)) continue;
            const int f = FileOf(k) + nf, r = RankOf(k) + nr;
            if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) continue;
            const bool attacked =
                WithSquareEmptied(board, k, [&] { return board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)); });
            if (!attacked) out[n++] = TMove{k, SquareOf(f, r), 0, 0};
        }
    }
    return n;
}

bool DoesWhiteMovePinPieceOnSquare(TChessboard& board, const TMove& move, uint8_t a, uint8_t b) {
    const uint8_t u = move.m_byFrom, t = move.m_byTo, k = board.BlackKingSquare();
    const bool slider = (board.m_aBoard[u] & 0x0C) != 0;
    const bool viaTarget = slider && OnLineThrough(a, k, t) && t != a && IsPathClear(board, t, a);
    if (!viaTarget && !(OnLineThrough(a, k, u) && u != a && IsPathClear(board, u, a))) return false;
    TTemporaryPieceMove played(board, u, t, move.PromotionKind());
    if (!AreSquaresAligned(a, k)) return false;
    if (IsEdgeSquare(a) && !SharesEdge(a, k)) return false;
    if (OnLineThrough(k, a, b)) return false;
    return board.IsPinnedToBlackKing(FileOf(a), RankOf(a));
}

bool IsWhiteStopMoveRefuted(TChessboard& board, const TMove& move, uint8_t a, uint8_t b) {
    const uint8_t k = board.BlackKingSquare();
    if (board.m_shPliesLeft <= 13 || KingDistance(a, k) != 1 || KingDistance(b, k) > 1) return false;
    if (MaterialGate(board) == Gate::Failed) return false;
    const uint8_t from = move.m_byFrom, to = move.m_byTo;
    // An en-passant capture asks the test of its own move, which looks
    // between the taken pawn and the king: the test by the last move's
    // square does not, and would call a blocked diagonal a discovered check.
    const bool enPassant = board.m_aBoard[from] == WHITE_PAWN && FileOf(from) != FileOf(to) && board.m_aBoard[to] == NO_PIECE;
    if (enPassant ? DoesWhiteMoveDiscoverCheck(board, move) : board.DoesWhiteMoveUncoverCheck(move)) return false;
    TChessboard* c = PrepareChild(board);
    if (!c) return false;
    TMove played = move;
    if (!MakeWhiteMove(*c, played)) return true;
    if (RepeatsEarlierPosition(*c)) return true;
    if (c->m_chBlackChecker != -1) return false;
    if (WithSquareEmptied(*c, k, [&] { return CountBlackKingFlightSquares(*c); }) <= 1) return false;
    for (int nf = -1; nf <= 1; ++nf) {
        for (int nr = -1; nr <= 1; ++nr) {
            const int f = FileOf(k) + nf, r = RankOf(k) + nr;
            if ((nf == 0 && nr == 0) || !OnBoard(f, r)) continue;
            const uint8_t q = SquareOf(f, r);
            if ((board.m_aBoard[q] & COLOUR_BLACK) || KingDistance(q, b) != 1) continue;
            if (WithSquareEmptied(*c, a, [&] { return c->IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r)); }))
                continue;
            TChessboard* d = PrepareChild(*c);
            if (!d) continue;
            TMove step{k, q, 0, 0};
            const uint8_t result = MakeBlackMove(*d, step, false);
            if (result == MOVE_REFUSED) continue;
            if (static_cast<int8_t>(result) < 0) return true;
            TMove stops[kMoveRoom];
            const uint8_t n = ListWhiteMovesStoppingPawn(*d, FileOf(a), RankOf(a), FileOf(b), RankOf(b), stops);
            if (n == 0 || (stops[0].m_chScore == 1 && stops[n - 1].m_chScore == 1)) return true;
        }
    }
    return false;
}

namespace {

// The move (played for the test) takes the pawn on a, stands on the target t,
// takes White's piece off t (a capture target) or, with the pawn gone from a,
// covers t so that the new piece is taken at once. The king covers t only
// where Black does not.
bool DoesMoveStopPawn(TChessboard& b, const TMove& m, uint8_t a, uint8_t t) {
    if (m.m_byTo == a || m.m_byTo == t || m.m_byFrom == t) return true;
    const TTemporaryPieceMove played(b, m.m_byFrom, m.m_byTo, m.PromotionKind());
    return WithSquareEmptied(b, a, [&] {
        if (b.IsSquareAttackedByWhiteExceptKing(FileOf(t), RankOf(t))) return true;
        return KingDistance(b.WhiteKingSquare(), t) == 1 && !b.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
    });
}

// After the move (played for the test) Black takes the moved piece for
// nothing: it stands where Black attacks and White does not cover.
bool IsMovedPieceEnPrise(TChessboard& b, const TMove& m) {
    const TTemporaryPieceMove played(b, m.m_byFrom, m.m_byTo, m.PromotionKind());
    const uint8_t f = FileOf(m.m_byTo), r = RankOf(m.m_byTo);
    return b.IsSquareAttackedByBlack(f, r) && !b.IsSquareAttackedByWhite(f, r);
}

bool IsListed(const TMove* list, uint8_t n, const TMove& m) {
    return std::any_of(list, list + n, [&](const TMove& x) { return TMove::IsSameMove(x, m); });
}

}  // namespace

uint8_t ListWhiteMovesStoppingPawn(TChessboard& board, uint8_t pawnFile, uint8_t pawnRank, uint8_t targetFile,
                                   uint8_t targetRank, TMove* out) {
    const uint8_t a = SquareOf(pawnFile, pawnRank), t = SquareOf(targetFile, targetRank);
    TMove moves[kMoveRoom];
    uint8_t n = 0;
    if (board.m_chWhiteChecker >= 0) {
        // In check only the king's answers count: steps that cover or block
        // the target, and steps that open a white line onto it.
        const uint8_t legal = board.FilterLegalWhiteMoves(moves, board.GenerateWhiteCheckEvasions(moves));
        const uint8_t k = board.WhiteKingSquare();
        for (uint8_t i = 0; i < legal; ++i)
            if (moves[i].m_byFrom == k && DoesMoveStopPawn(board, moves[i], a, t))
                out[n++] = TMove{moves[i].m_byFrom, moves[i].m_byTo, moves[i].m_byPromotion, 0};
        TMove unmasking[8];
        const uint8_t u = ListWhiteKingUnmaskingMoves(board, int8_t(targetFile), int8_t(targetRank), unmasking);
        for (uint8_t i = 0; i < u; ++i)
            if (IsListed(moves, legal, unmasking[i]) && !IsListed(out, n, unmasking[i])) out[n++] = unmasking[i];
        return n;
    }
    const uint8_t legal = board.FilterLegalWhiteMoves(moves, GenerateWhiteMoveList(board, moves));
    Gate gate = Gate::Skipped;
    bool gateKnown = false;
    for (uint8_t i = 0; i < legal; ++i) {
        const TMove m = moves[i];
        int8_t key = -1;
        const bool stops = DoesMoveStopPawn(board, m, a, t) ||
                           (DoesWhiteMovePinPieceOnSquare(board, m, a, t) && !IsWhiteStopMoveRefuted(board, m, a, t));
        if (stops) {
            // A stop whose piece Black simply takes is only worth something
            // while Black's material is too weak to matter (the gate fails).
            key = 0;
            if (m.m_byTo != a && IsMovedPieceEnPrise(board, m)) {
                if (!gateKnown) gate = MaterialGate(board), gateKnown = true;
                if (gate != Gate::Failed) key = 1;
            }
        } else if (board.DoesWhiteMoveGiveCheck(m)) {
            key = 2;
        }
        if (key >= 0) out[n++] = TMove{m.m_byFrom, m.m_byTo, m.m_byPromotion, key};
    }
    std::stable_sort(out, out + n, [](const TMove& x, const TMove& y) { return x.m_chScore < y.m_chScore; });
    return n;
}

uint8_t EvaluateBlackPawnPromotionOnFile(TChessboard& board, int8_t file, int8_t flag) {
    const uint8_t p = uint8_t(file), pawn = uint8_t(file + 8), k = board.BlackKingSquare();
    // 1. A white piece on the promotion square that Black can take.
    if ((board.m_aBoard[p] & COLOUR_WHITE) && MaterialGate(board) != Gate::Failed) {
        const bool takeable = (KingDistance(k, p) == 1 && !board.IsSquareAttackedByWhite(FileOf(p), 0)) ||
                              board.IsSquareAttackedByBlackExceptKing(FileOf(p), 0);
        const bool open = KingDistance(k, pawn) == 1 || board.IsSquareAttackedByBlackExceptKing(FileOf(p), 1) ||
                          !board.IsSquareAttackedByWhite(FileOf(p), 1);
        if (takeable && open) {
            TMove guards[kMoveRoom];
            const uint8_t n = GenerateWhiteMovesToGuardSquare(board, FileOf(p), 0, guards);
            bool allByPiece = true;
            for (uint8_t i = 0; i < n && allByPiece; ++i) allByPiece = guards[i].m_byFrom == p;
            if (allByPiece) return 255;
        }
    }
    // 2.
    if (flag != 1 || board.m_aBoard[pawn] != BLACK_PAWN) return 1;
    // 3. The pawn's promotions: push, capture left, capture right.
    uint8_t targets[3];
    int t = 0;
    if (board.m_aBoard[p] == NO_PIECE && !IsPinnedOffLine<Side::Black>(board, file, 1, 0, 1)) targets[t++] = p;
    if (file > 0 && (board.m_aBoard[p - 1] & COLOUR_WHITE) && !IsPinnedOffLine<Side::Black>(board, file, 1, -1, -1))
        targets[t++] = uint8_t(p - 1);
    if (file <= 6 && (board.m_aBoard[p + 1] & COLOUR_WHITE) && !IsPinnedOffLine<Side::Black>(board, file, 1, 1, -1))
        targets[t++] = uint8_t(p + 1);
    // 4.
    TMove lists[3][kMoveRoom];
    uint8_t counts[3] = {};
    for (int i = 0; i < t; ++i) {
        counts[i] = ListWhiteMovesStoppingPawn(board, uint8_t(file), 1, FileOf(targets[i]), 0, lists[i]);
        if (counts[i] == 0) return 0;
    }
    if (t == 0) return 1;
    if (t == 1) return VerdictOf(lists[0], counts[0]);
    // 6. The moves that stop every promotion.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < counts[0]; ++i) {
        bool everywhere = true;
        for (int j = 1; j < t && everywhere; ++j)
            everywhere = std::any_of(lists[j], lists[j] + counts[j],
                                     [&](const TMove& m) { return TMove::IsSameMove(m, lists[0][i]); });
        if (everywhere) lists[0][kept++] = lists[0][i];
    }
    if (kept == 0) return 0;
    SortMovesBySignedScore(lists[0], kept);
    return VerdictOf(lists[0], kept);
}
