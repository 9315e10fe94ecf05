#pragma once
// The scan of White's checking moves shared by the mate-in-one tests and the
// checking-mate finder: the moves that can give check are worked out piece
// by piece from the geometry (direct checks, discovered checks, castling,
// en passant, promotions) instead of generating White's whole list, and a
// flight-square pre-filter rejects hopeless positions before any move.
//
// A tester T decides what a candidate must achieve. Its members:
//   Copy(b, from, to, kind)   direct checks of pawns and the queen
//   Force(b, from, to, kind)  promotions, the en passant of the two-ranks
//                             rule and every discovered check
//   Rook/Bishop/Knight(b, ff, fr, tf, tr), Castle(b, target)
//   QuietQueen(b, from, to)   optional: the queen's checks onto an empty
//                             square (else they go to Copy)
// The mate-in-one testers map Force to Copy; the checking-mate finder also
// accepts a check after which every reply is mated in one there.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "board/geometry.h"
#include "board/line_masks.h"
#include "board/square_masks.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"

namespace check_scan {

constexpr bool IsWhiteMan(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
constexpr bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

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
struct MateInOneScan {
    TChessboard& b;
    const uint8_t K;  // black king square
    const int Kf, Kr;
    // Read once: every tester puts the board back before it returns, so the
    // occupied squares hold for the whole scan.
    const uint64_t occupied;
    const uint64_t kingLines;      // squares on a line of the king
    const uint64_t kingDiagonals;  // ... on one of its diagonals

    explicit MateInOneScan(TChessboard& board)
        : b(board), K(board.BlackKingSquare()), Kf(board.m_byBlackKingFile), Kr(board.m_byBlackKingRank),
          occupied(board_masks::Occupied(board)), kingLines(board_masks::QueenLines(K)),
          kingDiagonals(kingLines & ~(0x0101010101010101ull << Kf) & ~(0xFFull << (8 * Kr))) {}

    // The man of `men` nearest the start of a ray of direction d.
    static uint8_t Nearest(uint64_t men, int d) {
        return uint8_t(board_masks::RayAscends(d) ? __builtin_ctzll(men) : 63 - __builtin_clzll(men));
    }
    static int DirectionToward(uint8_t from, uint8_t to) {
        return board_masks::DirectionOf(SignOf(int(to & 7) - int(from & 7)), SignOf(int(to >> 3) - int(from >> 3)));
    }
    // Squares strictly between the aligned squares a and c are empty.
    bool Clear(uint8_t a, uint8_t c) const { return (board_masks::Between(a, c) & occupied) == 0; }
    uint8_t KindsToKing(uint8_t s) const { return board_masks::LineKinds(s, K); }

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
        const uint8_t kinds = KindsToKing(target);
        const bool clear =
            kinds != 0 && (board_masks::Between(target, K) & occupied & ~(uint64_t(1) << from)) == 0;
        const bool line = clear && kinds == board_masks::LINE_STRAIGHT;
        const bool diagonal = clear && kinds == board_masks::LINE_DIAGONAL;
        if ((line || diagonal) && T::Force(b, from, target, KIND_QUEEN)) return true;
        if (line && T::Force(b, from, target, KIND_ROOK)) return true;
        if (diagonal && T::Force(b, from, target, KIND_BISHOP)) return true;
        if (Abs(Kf - int(target & 7)) * Abs(Kr - 7) == 2 && T::Force(b, from, target, KIND_KNIGHT))
            return true;
        return false;
    }

    bool Pawn(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        const uint8_t epPawn = b.m_LastMove.m_byTo;
        const bool epBeside = r == 4 && (epPawn >> 3) == 4 && Abs(int(epPawn & 7) - f) == 1 &&
                              LastMoveWasBlackDoubleStep(b);

        // En passant that opens a line from the captured pawn's square.
        if (epBeside && (KindsToKing(epPawn) == board_masks::LINE_DIAGONAL || (epPawn >> 3) == Kr) &&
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

    // A slider on sq already on a line of the king: the first man toward
    // the king must be black and the only one, and `take` (to its file and
    // rank) must mate.
    template <class Take>
    bool TakeFirstManTowardKing(uint8_t sq, Take&& take) {
        const uint64_t men = board_masks::Between(sq, K) & occupied;
        if (men == 0 || (men & (men - 1)) != 0) return false;
        const uint8_t s = uint8_t(__builtin_ctzll(men));
        return IsBlackMan(b.m_aBoard[s]) && take(s & 7, s >> 3);
    }

    bool Bishop(uint8_t sq) {
        if (SquareColour(sq) != SquareColour(K)) return false;
        const int f = sq & 7, r = sq >> 3;
        if (KindsToKing(sq) == board_masks::LINE_DIAGONAL)
            return TakeFirstManTowardKing(sq, [&](int x, int y) { return T::Bishop(b, f, r, x, y); });
        // The two diagonals that lead toward the king's rank (or file), up to
        // the first square on a diagonal of the king or the first man.
        const bool towardRank = Abs(f - Kf) <= Abs(r - Kr);
        for (int side : {-1, 1}) {
            const int df = towardRank ? side : SignOf(Kf - f);
            const int dr = towardRank ? SignOf(Kr - r) : side;
            const int d = board_masks::DirectionOf(df, dr);
            const uint64_t stops = board_masks::Ray(sq, d) & (occupied | kingDiagonals);
            if (stops == 0) continue;
            const uint8_t s = Nearest(stops, d);
            if (((kingDiagonals >> s) & 1) == 0) continue;  // a man off the king's diagonals
            const uint8_t code = b.m_aBoard[s];
            if ((code == NO_PIECE || IsBlackMan(code)) && Clear(s, K) && T::Bishop(b, f, r, s & 7, s >> 3))
                return true;
        }
        return false;
    }

    bool Rook(uint8_t sq) {
        const int f = sq & 7, r = sq >> 3;
        if (KindsToKing(sq) == board_masks::LINE_STRAIGHT)
            return TakeFirstManTowardKing(sq, [&](int x, int y) { return T::Rook(b, f, r, x, y); });
        for (const uint8_t corner : {SquareOf(f, Kr), SquareOf(Kf, r)}) {
            if (IsWhiteMan(b.m_aBoard[corner])) continue;
            if (Clear(sq, corner) && Clear(corner, K) && T::Rook(b, f, r, corner & 7, corner >> 3)) return true;
        }
        return false;
    }

    // A queen's checking move: a tester with a member for quiet queen checks
    // gets those there, the rest go to its Copy.
    bool QueenStep(uint8_t from, uint8_t to) {
        if constexpr (requires { T::QuietQueen(b, from, to); }) {
            if (b.m_aBoard[to] == NO_PIECE) return T::QuietQueen(b, from, to);
        }
        return T::Copy(b, from, to, 0);
    }

    // The queen's checks: the only man between it and the king taken, and
    // every square of its rays (up to a white man, or a black man taken)
    // from which a line to the king is clear. Rays in the order (-1,-1),
    // (-1,0), (-1,1), (0,-1), ..., (1,1), squares outward along each; the two
    // rays along the king's line are left out.
    bool Queen(uint8_t sq) {
        using namespace board_masks;
        const bool aligned = (kingLines >> sq) & 1;
        int lineDf = 0, lineDr = 0;
        if (aligned) {
            lineDf = SignOf(Kf - (sq & 7));
            lineDr = SignOf(Kr - (sq >> 3));
            // Exactly one man between queen and king, a black one: take it.
            const uint64_t men = Between(sq, K) & occupied;
            if (men != 0 && (men & (men - 1)) == 0) {
                const uint8_t only = uint8_t(__builtin_ctzll(men));
                if (IsBlackMan(b.m_aBoard[only]) && T::Copy(b, sq, only, 0)) return true;
            }
        }
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                if (aligned && ((df == lineDf && dr == lineDr) || (df == -lineDf && dr == -lineDr))) continue;
                const int d = DirectionOf(df, dr);
                uint64_t reach = Ray(sq, d);
                if (const uint64_t blockers = reach & occupied) {
                    const uint8_t first = Nearest(blockers, d);
                    reach &= ~Ray(first, d);
                    if (IsWhiteMan(b.m_aBoard[first])) reach &= ~(uint64_t(1) << first);
                }
                for (uint64_t targets = reach & kingLines; targets != 0;) {
                    const uint8_t s = Nearest(targets, d);
                    targets &= ~(uint64_t(1) << s);
                    if (Clear(s, K) && QueenStep(sq, s)) return true;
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
        if (((kingLines >> sq) & 1) == 0) return false;
        const int f = sq & 7, r = sq >> 3;
        const uint8_t* pc = b.m_aPieceCounts;
        const uint8_t kinds = KindsToKing(sq);
        uint8_t sliderMask = 0;
        if (kinds == board_masks::LINE_STRAIGHT && (kind & KIND_ROOK) == 0 && pc[PC_WR] + pc[PC_WQ] > 0)
            sliderMask = 0x48;
        else if (kinds == board_masks::LINE_DIAGONAL && (kind & KIND_BISHOP) == 0 && pc[PC_WB] + pc[PC_WQ] > 0)
            sliderMask = 0x44;
        if (sliderMask == 0 || !Clear(sq, K)) return false;
        const int away = DirectionToward(K, sq);
        const uint64_t beyond = board_masks::Ray(sq, away) & occupied;
        const uint8_t behind = beyond != 0 ? b.m_aBoard[Nearest(beyond, away)] : uint8_t(NO_PIECE);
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

// Which direct checks the pre-filter leaves to the scan.
enum class ScanScope : uint8_t { Nothing, PawnsOnly, AllPieces };

// White not in check: with little white material (no queen, one figure at
// most, no pawn on the seventh rank) and the black king off the edges, the
// free squares of the king's box tell whether a mate in one is possible.
inline ScanScope ChooseScanScope(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int figures = pc[PC_WR] + pc[PC_WB] + pc[PC_WN];
    const int Kf = b.m_byBlackKingFile, Kr = b.m_byBlackKingRank;
    if (pc[PC_WQ] != 0 || (b.m_shSearchFlags & 0x20) != 0 || !b.m_bPieceSquaresTracked || figures > 1 || Kf < 1 ||
        Kf > 6 || Kr < 1 || Kr > 6)
        return ScanScope::AllPieces;
    for (int f = 0; f < 8; ++f)
        if (b.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN) return ScanScope::AllPieces;
    bool twoOnDiagonal = false, threeOnRank = false;
    const uint8_t flights = ClassifyBlackKingFlights(b, &twoOnDiagonal, &threeOnRank);
    if (figures == 0) return flights >= 1 ? ScanScope::Nothing : ScanScope::AllPieces;
    if (pc[PC_WR]) return flights >= 3 ? ScanScope::Nothing : ScanScope::AllPieces;
    if (pc[PC_WB]) {
        if (flights >= 3) return ScanScope::Nothing;
        return flights == 2 && !twoOnDiagonal ? ScanScope::PawnsOnly : ScanScope::AllPieces;
    }
    if (flights >= 4) return ScanScope::Nothing;
    if (flights == 3) return threeOnRank ? ScanScope::PawnsOnly : ScanScope::Nothing;
    return ScanScope::AllPieces;
}

// White not in check: the direct checks the scope allows and the discovered
// checks of every white piece, square by square from a1; true at the first
// candidate the tester accepts.
template <class T>
bool ScanWhiteChecks(TChessboard& b, ScanScope scope) {
    if (scope == ScanScope::Nothing) return false;
    MateInOneScan<T> scan(b);
    // Every tester puts the board back before it returns, so the white men
    // can be read once up front and visited in the same order from a1.
    for (uint64_t men = board_masks::MenOfColour(b, COLOUR_WHITE); men != 0; men &= men - 1) {
        const uint8_t sq = uint8_t(__builtin_ctzll(men));
        const uint8_t kind = b.m_aBoard[sq] & KIND_MASK;
        if ((scope == ScanScope::AllPieces || kind == KIND_PAWN) && scan.Direct(sq, kind)) return true;
        if (scan.Discovered(sq, kind)) return true;
    }
    return false;
}

}  // namespace check_scan
