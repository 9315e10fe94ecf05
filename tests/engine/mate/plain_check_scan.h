#pragma once
// The checking-move scan as it was written before it read masks: every ray
// walked square by square, every line worked out from the coordinates. The
// tests hold the mask scan to its candidates, in order.
#include <cstdint>

#include "board/geometry.h"
#include "engine/mate/mate_search.h"
#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"

namespace plain_scan {

constexpr bool IsWhiteMan(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
constexpr bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Squares strictly between the aligned squares a and c are empty; `asEmpty`
// counts as empty whatever it holds.
inline bool EmptyBetween(const TChessboard& b, uint8_t a, uint8_t c, uint8_t asEmpty = NO_SQUARE) {
    const int df = SignOf(int(c & 7) - int(a & 7)), dr = SignOf(int(c >> 3) - int(a >> 3));
    int f = (a & 7) + df, r = (a >> 3) + dr;
    for (; SquareOf(f, r) != c; f += df, r += dr) {
        const uint8_t s = SquareOf(f, r);
        if (s != asEmpty && b.m_aBoard[s] != NO_PIECE) return false;
    }
    return true;
}

inline bool OnDiagonal(uint8_t a, uint8_t c) {
    const int df = Abs(int(a & 7) - int(c & 7)), dr = Abs(int(a >> 3) - int(c >> 3));
    return df == dr && df != 0;
}
inline bool OnFileOrRank(uint8_t a, uint8_t c) { return a != c && ((a & 7) == (c & 7) || (a >> 3) == (c >> 3)); }

// No move of the line (this board and every ancestor that has a parent)
// ended on `square`.
inline bool NoLineMoveTo(const TChessboard& b, uint8_t square) {
    for (const TChessboard* p = &b; p->m_pParent != nullptr; p = p->m_pParent) {
        if (p->m_LastMove.m_byTo == square) return false;
    }
    return true;
}

// The last move was a black pawn's double step (a parent is needed).
inline bool LastMoveWasBlackDoubleStep(const TChessboard& b) {
    return b.m_pParent != nullptr && b.m_LastMove.m_byFrom == b.m_LastMove.m_byTo + 16 &&
           b.m_aBoard[b.m_LastMove.m_byTo] == BLACK_PAWN;
}

template <class T>
struct PlainScan {
    TChessboard& b;
    const uint8_t K;  // black king square
    const int Kf, Kr;

    explicit PlainScan(TChessboard& board)
        : b(board), K(board.BlackKingSquare()), Kf(board.m_byBlackKingFile), Kr(board.m_byBlackKingRank) {}

    bool Castling(uint8_t sq) {
        if (sq != SquareOf(4, 0)) return false;
        const TChessboard* root = b.m_pSearchContext ? b.m_pSearchContext->m_pLineRootBoard : nullptr;
        if (root == nullptr || root->m_aBoard[sq] != b.m_aBoard[sq] || !NoLineMoveTo(b, sq)) return false;
        // Only mates in which the castled rook itself checks along the file.
        auto fileOpenToKing = [&](int file) {
            if (Kf != file) return false;
            for (int r = 1; r < Kr; ++r)
                if (b.m_aBoard[SquareOf(file, r)] != NO_PIECE) return false;
            return true;
        };
        if (b.m_aBoard[7] == WHITE_ROOK && b.m_aBoard[5] == NO_PIECE && b.m_aBoard[6] == NO_PIECE &&
            root->m_aBoard[7] == WHITE_ROOK && NoLineMoveTo(b, 7) && b.m_chWhiteChecker < 0 && fileOpenToKing(5) &&
            !b.IsSquareAttackedByBlack(6, 0) && !b.IsSquareAttackedByBlack(5, 0) &&
            T::Castle(b, 6))
            return true;
        if (b.m_aBoard[0] == WHITE_ROOK && b.m_aBoard[1] == NO_PIECE && b.m_aBoard[2] == NO_PIECE &&
            b.m_aBoard[3] == NO_PIECE && root->m_aBoard[0] == WHITE_ROOK && NoLineMoveTo(b, 0) &&
            b.m_chWhiteChecker < 0 && fileOpenToKing(3) && !b.IsSquareAttackedByBlack(3, 0) &&
            !b.IsSquareAttackedByBlack(2, 0) && T::Castle(b, 2))
            return true;
        return false;
    }

    // Checks of a piece promoted on `target` (the pawn leaves `from`).
    bool Promotions(uint8_t from, uint8_t target) {
        const bool line = OnFileOrRank(target, K) && EmptyBetween(b, target, K, from);
        const bool diagonal = OnDiagonal(target, K) && EmptyBetween(b, target, K, from);
        if ((line || diagonal) && T::Force(b, from, target, KIND_QUEEN)) return true;
        if (line && T::Force(b, from, target, KIND_ROOK)) return true;
        if (diagonal && T::Force(b, from, target, KIND_BISHOP)) return true;
        if (Abs(Kf - int(target & 7)) * Abs(Kr - 7) == 2 && T::Force(b, from, target, KIND_KNIGHT))
            return true;
        return false;
    }

    bool Pawn(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        const bool doubleStep = LastMoveWasBlackDoubleStep(b);
        const uint8_t epPawn = b.m_LastMove.m_byTo;
        const bool epBeside = doubleStep && r == 4 && (epPawn >> 3) == 4 && Abs(int(epPawn & 7) - f) == 1;

        // En passant that opens a line from the captured pawn's square.
        if (epBeside && (OnDiagonal(epPawn, K) || (epPawn >> 3) == Kr) &&
            T::Copy(b, sq, SquareOf(epPawn & 7, 5), 0))
            return true;

        if (Kr - r == 2) {
            if (Abs(Kf - f) == 1 && b.m_aBoard[sq + 8] == NO_PIECE) {
                if (T::Copy(b, sq, sq + 8, 0)) return true;
            } else if (Kf == f) {
                if (f > 0 && IsBlackMan(b.m_aBoard[sq + 7]) && T::Copy(b, sq, sq + 7, 0)) return true;
                if (f < 7 && IsBlackMan(b.m_aBoard[sq + 9]) && T::Copy(b, sq, sq + 9, 0)) return true;
            }
            if (Abs(Kf - f) == 2) {
                const uint8_t t = SquareOf(f + SignOf(Kf - f), r + 1);
                if (IsBlackMan(b.m_aBoard[t]) && T::Copy(b, sq, t, 0)) return true;
            }
            if (epBeside) {
                if (epPawn == sq + 1 && (Kf == f || Kf == f + 2) && T::Force(b, sq, sq + 9, 0)) return true;
                if (epPawn == sq - 1 && (Kf == f || Kf == f - 2) && T::Force(b, sq, sq + 7, 0)) return true;
            }
        }

        if (r == 1 && Kr == 4 && Abs(Kf - f) == 1 && b.m_aBoard[sq + 8] == NO_PIECE &&
            b.m_aBoard[sq + 16] == NO_PIECE && T::Copy(b, sq, sq + 16, 0))
            return true;

        if (r == 6) {
            const uint8_t p = sq + 8;
            if (b.m_aBoard[p] == NO_PIECE) {
                const uint8_t wk = b.WhiteKingSquare();
                const bool pinned = AreSquaresAligned(sq, wk) && (wk & 7) != f && b.IsPinnedToWhiteKing(f, r);
                if (!pinned && Promotions(sq, p)) return true;
            }
            if (f > 0 && IsBlackMan(b.m_aBoard[p - 1]) && Promotions(sq, p - 1)) return true;
            if (f < 7 && IsBlackMan(b.m_aBoard[p + 1]) && Promotions(sq, p + 1)) return true;
        }
        return false;
    }

    // A slider on (f, r) already on a line of the king: the first man toward
    // the king must be black, and `take` (to its file and rank) must mate
    // with the line behind it clear.
    template <class Take>
    bool TakeFirstManTowardKing(int f, int r, Take&& take) {
        const int df = SignOf(Kf - f), dr = SignOf(Kr - r);
        for (int x = f + df, y = r + dr; SquareOf(x, y) != K; x += df, y += dr) {
            const uint8_t s = SquareOf(x, y);
            if (b.m_aBoard[s] == NO_PIECE) continue;
            return IsBlackMan(b.m_aBoard[s]) && EmptyBetween(b, s, K) && take(x, y);
        }
        return false;
    }

    bool Bishop(uint8_t sq) {
        if (SquareColour(sq) != SquareColour(K)) return false;
        const int f = sq & 7, r = sq >> 3;
        if (OnDiagonal(sq, K))
            return TakeFirstManTowardKing(f, r, [&](int x, int y) { return T::Bishop(b, f, r, x, y); });
        // Walk the two diagonals that lead toward the king's rank (or file)
        // up to the first square on a diagonal of the king.
        const bool towardRank = Abs(f - Kf) <= Abs(r - Kr);
        for (int side : {-1, 1}) {
            const int df = towardRank ? side : SignOf(Kf - f);
            const int dr = towardRank ? SignOf(Kr - r) : side;
            for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
                const uint8_t s = SquareOf(x, y);
                const uint8_t code = b.m_aBoard[s];
                if (OnDiagonal(s, K)) {
                    if ((code == NO_PIECE || IsBlackMan(code)) && EmptyBetween(b, s, K) &&
                        T::Bishop(b, f, r, x, y))
                        return true;
                    break;
                }
                if (code != NO_PIECE) break;
            }
        }
        return false;
    }

    bool Rook(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        if (OnFileOrRank(sq, K))
            return TakeFirstManTowardKing(f, r, [&](int x, int y) { return T::Rook(b, f, r, x, y); });
        for (const uint8_t corner : {SquareOf(f, Kr), SquareOf(Kf, r)}) {
            if (IsWhiteMan(b.m_aBoard[corner])) continue;
            if (EmptyBetween(b, sq, corner) && EmptyBetween(b, corner, K) &&
                T::Rook(b, f, r, corner & 7, corner >> 3))
                return true;
        }
        return false;
    }

    bool Queen(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        const bool aligned = AreSquaresAligned(sq, K);
        int lineDf = 0, lineDr = 0;
        if (aligned) {
            lineDf = SignOf(Kf - f);
            lineDr = SignOf(Kr - r);
            // Exactly one man between queen and king, a black one: take it.
            uint8_t only = NO_SQUARE;
            int men = 0;
            for (int x = f + lineDf, y = r + lineDr; SquareOf(x, y) != K; x += lineDf, y += lineDr) {
                if (b.m_aBoard[SquareOf(x, y)] != NO_PIECE) {
                    ++men;
                    only = SquareOf(x, y);
                }
            }
            if (men == 1 && IsBlackMan(b.m_aBoard[only]) && T::Copy(b, sq, only, 0)) return true;
        }
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                if (aligned && ((df == lineDf && dr == lineDr) || (df == -lineDf && dr == -lineDr))) continue;
                for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
                    const uint8_t s = SquareOf(x, y);
                    const uint8_t code = b.m_aBoard[s];
                    if (IsWhiteMan(code)) break;
                    if (AreSquaresAligned(s, K) && EmptyBetween(b, s, K) && T::Copy(b, sq, s, 0)) return true;
                    if (code != NO_PIECE) break;
                }
            }
        }
        return false;
    }

    bool Knight(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        // A checking square is a jump from both the knight and the king, so
        // neither coordinate of the two may differ by more than four.
        if (Abs(f - Kf) > 4 || Abs(r - Kr) > 4) return false;
        static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : kJumps) {
            const int x = Kf + j[0], y = Kr + j[1];
            if (!OnBoard(x, y)) continue;
            const int adx = Abs(x - f), ady = Abs(y - r);
            if (adx * ady != 2) continue;
            if (IsWhiteMan(b.m_aBoard[SquareOf(x, y)])) continue;
            if (T::Knight(b, f, r, x, y)) return true;
        }
        return false;
    }

    bool Direct(uint8_t sq, uint8_t kind) {
        switch (kind) {
        case KIND_KING: return Castling(sq);
        case KIND_PAWN: return Pawn(sq);
        case KIND_BISHOP: return Bishop(sq);
        case KIND_ROOK: return Rook(sq);
        case KIND_QUEEN: return Queen(sq);
        case KIND_KNIGHT: return Knight(sq);
        default: return false;
        }
    }

    // The piece on sq steps off a line between the king and a white slider.
    bool Discovered(uint8_t sq, uint8_t kind) {
        const int f = sq & 7, r = sq >> 3;
        const uint8_t* pc = b.m_aPieceCounts;
        bool candidate = false;
        uint8_t sliderMask = 0;
        if (OnFileOrRank(sq, K) && (kind & KIND_ROOK) == 0 && pc[PC_WR] + pc[PC_WQ] > 0) {
            candidate = true;
            sliderMask = 0x48;
        } else if (OnDiagonal(sq, K) && (kind & KIND_BISHOP) == 0 && pc[PC_WB] + pc[PC_WQ] > 0) {
            candidate = true;
            sliderMask = 0x44;
        }
        if (!candidate || !EmptyBetween(b, sq, K)) return false;
        const int df = SignOf(f - Kf), dr = SignOf(r - Kr);
        uint8_t behind = NO_PIECE;
        for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
            behind = b.m_aBoard[SquareOf(x, y)];
            if (behind != NO_PIECE) break;
        }
        if ((behind & sliderMask) != sliderMask) return false;

        TMove moves[64];
        uint8_t n = 0;
        switch (kind) {
        case KIND_KING: n = b.GenerateWhiteKingMoves(f, r, moves); break;
        case KIND_PAWN: n = GenerateWhitePawnMovesFrom(b, f, r, moves); break;
        case KIND_BISHOP: n = b.GenerateWhiteBishopMoves(sq, moves); break;
        case KIND_ROOK: n = b.GenerateWhiteRookMoves(sq, moves); break;
        case KIND_KNIGHT: n = b.GenerateWhiteKnightMoves(f, r, moves); break;
        default: break;
        }
        for (uint8_t i = 0; i < n; ++i) {
            if (T::Force(b, moves[i].m_byFrom, moves[i].m_byTo, moves[i].PromotionKind())) return true;
        }
        return false;
    }
};


// The scan's loop over the white men from a1, as the mask scan runs it.
template <class T>
void PlainScanWhiteChecks(TChessboard& b, bool allPieces) {
    PlainScan<T> scan(b);
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!IsWhiteMan(b.m_aBoard[sq])) continue;
        const uint8_t kind = b.m_aBoard[sq] & KIND_MASK;
        if ((allPieces || kind == KIND_PAWN) && scan.Direct(sq, kind)) return;
        if (scan.Discovered(sq, kind)) return;
    }
}

}  // namespace plain_scan
