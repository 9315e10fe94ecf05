// Pins on the black king, the lines a white move brings to bear, White's
// pawn answers to a check and its queen promotions, and the distance order
// of a square list. Read-only geometry over the board bytes.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/mate_classification.h"
#include "engine/predicates/pin_lines.h"

using namespace core::detail;

namespace {

// The (file, rank) step from a to c when they share a line; false otherwise.
bool LineStep(int a, int c, int& df, int& dr) {
    const int fd = (c & 7) - (a & 7), rd = (c >> 3) - (a >> 3);
    if (a == c || !(fd == 0 || rd == 0 || fd == rd || fd == -rd)) return false;
    df = SignOf(fd), dr = SignOf(rd);
    return true;
}

// Every square strictly between a and c empty, `skip` counting as empty.
bool IsPathClearSkipping(const TChessboard& b, int a, int c, int skip) {
    const int step = SignOf((c >> 3) - (a >> 3)) * 8 + SignOf((c & 7) - (a & 7));
    for (int s = a + step; s != c; s += step)
        if (b.m_aBoard[s] && s != skip) return false;
    return true;
}

// A piece of `kind` (bishop, rook, queen, knight) on `from` attacks
// `target`, the square `skip` counting as empty.
bool KindAttacks(const TChessboard& b, uint8_t kind, int from, int target, int skip) {
    const int adf = std::abs((target & 7) - (from & 7)), adr = std::abs((target >> 3) - (from >> 3));
    if (kind == KIND_KNIGHT) return adf * adr == 2;
    if (from == target) return false;
    const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
    if (!((straight && (kind & KIND_ROOK)) || (diagonal && (kind & KIND_BISHOP)))) return false;
    return IsPathClearSkipping(b, from, target, skip);
}

void WriteMove(TMove* out, uint8_t& n, int from, int to, uint8_t promotion) {
    out[n].m_byFrom = uint8_t(from), out[n].m_byTo = uint8_t(to), out[n].m_byPromotion = promotion;
    ++n;
}

// The pawn move from -> to, or its four promotions (queen, rook, bishop,
// knight) when it reaches the eighth rank.
void WritePawnMove(TMove* out, uint8_t& n, int from, int to) {
    static constexpr uint8_t kPromotions[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    if (to < 56) return WriteMove(out, n, from, to, 0);
    for (uint8_t p : kPromotions) WriteMove(out, n, from, to, p);
}

}  // namespace

uint8_t FindBlackPiecePinnedBy(const TChessboard& board, uint8_t square) {
    // The mate classification's pin test, without the pawns: a pinned pawn
    // may still push or take along the line.
    const uint8_t x = FindBlackPiecePinnedByWhitePiece(board, square);
    return x && board.m_aBoard[x] != BLACK_PAWN ? x : 0;
}

bool IsSquareOnBlackKingPinLine(const TChessboard& board, uint8_t square) {
    const int k = board.BlackKingSquare();
    int df, dr;
    if (!LineStep(k, square, df, dr) || !IsPathClear(board, square, k)) return false;
    const int x = FirstOccupied(board, square & 7, square >> 3, df, dr);
    if (x < 0) return false;
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return (board.m_aBoard[x] & mask) == mask;
}

namespace {

// `to` lies on the ray that runs from `target` through `from`.
bool StaysOnRayFromTarget(int target, int from, int to) {
    const int df = (from & 7) - (target & 7), dr = (from >> 3) - (target >> 3);
    const int tf = (to & 7) - (target & 7), tr = (to >> 3) - (target >> 3);
    if (to == target || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) return false;
    if (!(tf == 0 || tr == 0 || std::abs(tf) == std::abs(tr))) return false;
    return SignOf(df) == SignOf(tf) && SignOf(dr) == SignOf(tr);
}

}  // namespace

bool DoesMoveAttackSquare(const TChessboard& board, const TMove& move, uint8_t target) {
    const int F = move.m_byFrom, T = move.m_byTo, A = target;
    const uint8_t code = board.m_aBoard[F];
    uint8_t kind = code & KIND_MASK;
    // The moved piece has left F: its own lines and the uncovered line run
    // through F (judged on the board before the move, F stood in the way of
    // every line back over it).
    if (kind == KIND_PAWN) {
        if ((F >> 3) == 6) {
            kind = move.PromotionKind();
        } else if ((A >> 3) == (T >> 3) + 1 && std::abs((A & 7) - (T & 7)) == 1) {
            return true;
        }
    }
    if (kind == KIND_KING) {
        // A king step guards the squares next to its new square (the guard
        // generators list such steps when White is in check).
        if (std::abs((T & 7) - (F & 7)) <= 1 && KingDistance(uint8_t(T), uint8_t(A)) == 1) return true;
        if (std::abs((T & 7) - (F & 7)) == 2) {
            const int rook = (T & 7) == 2 ? 3 : 5;
            if ((A & 7) == rook && (A >> 3) > 0) {
                for (int s = rook + 8; s < A; s += 8)
                    if (board.m_aBoard[s]) return false;
                return true;
            }
            if ((A >> 3) == 0 && A != rook) {
                const int corner = (T & 7) == 2 ? 0 : 7;
                for (int s = std::min(A, rook) + 1; s < std::max(A, rook); ++s)
                    if (board.m_aBoard[s] && s != F && s != corner) return false;
                return true;
            }
        }
    } else if (kind >= KIND_BISHOP && KindAttacks(board, kind, T, A, F)) {
        return true;
    }
    if ((code & KIND_MASK) == KIND_QUEEN) return false;
    // A move along the line, towards the target or back towards the piece
    // behind, still blocks it.
    if (StaysOnRayFromTarget(A, F, T)) return false;
    return DoesMoveUncoverWhiteLineToSquare(board, move, target);
}

uint8_t GenerateWhitePawnCheckEvasions(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    uint8_t n = 0;
    if (board.m_chWhiteChecker < 0 || board.m_chWhiteChecker >= 64) return 0;
    const int P = SquareOf(file, rank), C = board.m_chWhiteChecker, K = board.WhiteKingSquare();
    const uint8_t checker = board.m_aBoard[C];
    // 1. Taking the checker.
    if ((C >> 3) == rank + 1 && std::abs((C & 7) - file) == 1 && IsMovePinLegal<Side::White>(board, P, C))
        WritePawnMove(out, n, P, C);
    // 2. Stepping into the line of a sliding checker.
    const int ahead = P + 8;
    if ((checker & KIND_MASK) >= KIND_BISHOP && (checker & KIND_MASK) <= KIND_QUEEN && (C & 7) != (K & 7) &&
        ahead < 64 && !board.m_aBoard[ahead] && IsMovePinLegal<Side::White>(board, P, ahead)) {
        const int step = SignOf((K >> 3) - (C >> 3)) * 8 + SignOf((K & 7) - (C & 7));
        for (int s = C + step; s != K; s += step) {
            if ((s & 7) != file) continue;
            if (s == ahead) WritePawnMove(out, n, P, ahead);
            else if (rank == 1 && (s >> 3) == 3 && !board.m_aBoard[s]) WriteMove(out, n, P, s, 0);
            return n;
        }
    }
    // 3. En passant of a checking pawn that has just made its double step.
    if (rank == 4 && checker == BLACK_PAWN && (C >> 3) == 4 && std::abs((C & 7) - file) == 1 &&
        board.m_LastMove.m_byTo == C && board.m_LastMove.m_byFrom == C + 16) {
        TChessboard& self = const_cast<TChessboard&>(board);
        const bool legal =
            WithSquareEmptied(self, uint8_t(C), [&] { return IsMovePinLegal<Side::White>(board, P, C + 8); });
        if (legal) WriteMove(out, n, P, C + 8, 0);
    }
    return n;
}

uint8_t GenerateWhitePawnQueenPromotions(const TChessboard& b, TMove* out, uint8_t square) {
    uint8_t n = 0;
    const int P = square, K = b.WhiteKingSquare(), C = b.m_chWhiteChecker;
    if (C >= 64) return 0;  // double check: only the king moves
    const bool inCheck = C >= 0;
    if (!b.m_aBoard[P + 8] && (!inCheck || IsSquareBetween(uint8_t(P + 8), uint8_t(C), uint8_t(K))) &&
        IsMovePinLegal<Side::White>(b, P, P + 8))
        WriteMove(out, n, P, P + 8, KIND_QUEEN);
    for (const int to : {P + 7, P + 9}) {
        if ((to == P + 7 && (P & 7) == 0) || (to == P + 9 && (P & 7) == 7)) continue;
        if ((b.m_aBoard[to] & COLOUR_BLACK) && (!inCheck || C == to) && IsMovePinLegal<Side::White>(b, P, to))
            WriteMove(out, n, P, to, KIND_QUEEN);
    }
    return n;
}

void SortSquaresByDistance(TSmallSquareList& list, uint8_t square) {
    auto key = [square](uint8_t s) {
        const int adf = std::abs(int(FileOf(s)) - int(FileOf(square)));
        const int adr = std::abs(int(RankOf(s)) - int(RankOf(square)));
        return (adf > adr ? adf : adr) * 16 + adf + adr;
    };
    // Stable insertion by key; a square met again is dropped, and the count
    // follows what was written, so no stale entry stays behind the list.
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
