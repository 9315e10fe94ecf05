// Moves after which a square is covered: a piece stepping to where it
// attacks the square (a line piece also onto the square itself), promotions
// whose new piece attacks it, castlings whose rook then sees it, and moves
// off a line that let a line piece behind see it (discovered guard). White's
// list covers all its pieces; Black's one given piece. One body per piece
// for both colours.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/move_trials.h"
#include "engine/predicates/pin_lines.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/move_writer.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"

using namespace core::detail;

namespace {

// q sees t: the same square, or a common line of the kinds asked for with
// only empty squares strictly between.
bool Sees(const TChessboard& b, int q, int t, bool straight, bool diagonal) {
    if (q == t) return true;
    if (!AreSquaresAligned(uint8_t(q), uint8_t(t))) return false;
    const bool onStraight = (q & 7) == (t & 7) || (q >> 3) == (t >> 3);
    if (onStraight ? !straight : !diagonal) return false;
    return IsPathClear(b, q, t);
}

template <Side S>
bool EnemyAttacks(const TChessboard& b, int s) {
    if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(FileOf(uint8_t(s)), RankOf(uint8_t(s)));
    else return b.IsSquareAttackedByWhite(FileOf(uint8_t(s)), RankOf(uint8_t(s)));
}

template <Side S>
uint8_t CastlingRights(const TChessboard& b) {
    if constexpr (S == Side::White) return b.GetWhiteCastlingValue();
    else return b.GetBlackCastlingValue();
}

template <Side S>
uint8_t GenerateMovesOf(const TChessboard& b, int s, TMove* out) {
    if constexpr (S == Side::White) return b.GenerateWhitePieceMoves(uint8_t(s), out);
    else return b.GenerateBlackPieceMoves(uint8_t(s), out);
}

// Walks from s in direction (df, dr) over squares without a man of side S,
// the first occupied one (an enemy's) included; fn(square) per square.
template <Side S, class Fn>
void WalkSliderDirection(const TChessboard& b, int s, int df, int dr, Fn&& fn) {
    using T = SideTraits<S>;
    for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
        const int q = SquareOf(f, r);
        if (b.m_aBoard[q] & T::kColour) return;
        fn(q);
        if (b.m_aBoard[q]) return;
    }
}

constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kLines[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // rank left, right, file down, up

// Castling of side S whose rook then sees the target (the king's square
// emptied for the look): short, then long.
template <Side S>
void AddGuardingCastlings(TChessboard& b, int target, TMoveWriter& w) {
    using T = SideTraits<S>;
    const int home = T::kHomeRank * 8, e = home + 4;
    const int tf = target & 7, tr = target >> 3;
    if (b.m_aBoard[e] != T::kKing || b.*T::kChecker >= 0) return;
    if (tr != T::kHomeRank && tf != 3 && tf != 5) return;
    const uint8_t rights = CastlingRights<S>(b);
    auto rookSees = [&](int rookSquare) {
        return WithSquareEmptied(b, uint8_t(e), [&] { return Sees(b, rookSquare, target, true, false); });
    };
    if ((tr == T::kHomeRank || tf == 5) && (rights & 1) && b.m_aBoard[home + 7] == T::kRook &&
        !b.m_aBoard[home + 5] && !b.m_aBoard[home + 6] && !EnemyAttacks<S>(b, home + 5) &&
        !EnemyAttacks<S>(b, home + 6) && rookSees(home + 5))
        w.Add(e, home + 6);
    if ((tr == T::kHomeRank || tf == 3) && (rights & 2) && b.m_aBoard[home] == T::kRook && !b.m_aBoard[home + 1] &&
        !b.m_aBoard[home + 2] && !b.m_aBoard[home + 3] && !EnemyAttacks<S>(b, home + 3) &&
        !EnemyAttacks<S>(b, home + 2) && rookSees(home + 3))
        w.Add(e, home + 2);
}

template <Side S>
void AddPawnGuards(TChessboard& b, int s, int target, TMoveWriter& w) {
    using T = SideTraits<S>;
    const int f = s & 7, r = s >> 3, tf = target & 7, tr = target >> 3;
    const int fwd = T::kForward, step = T::kPawnStep;
    const int adf = std::abs(tf - f);
    auto legal = [&](int to) { return IsMovePinLegal<S>(b, s, to); };
    auto enemy = [&](int q) { return (b.m_aBoard[q] & T::kEnemyColour) != 0; };
    // Ranks counted from S's side: the target at least three ranks up.
    const int rel = (tr - r) * fwd;
    if ((S == Side::White ? tr >= 3 : tr <= 4) && adf <= 2) {
        if (adf == 2 && rel == 2) {
            const int c = SquareOf((f + tf) / 2, r + fwd);
            if (enemy(c) && legal(c)) w.Add(s, c);
        }
        if (adf == 1 && rel == 2 && !b.m_aBoard[s + step] && legal(s + step)) w.Add(s, s + step);
        if (adf == 1 && rel == 3 && r == T::kPawnStartRank && !b.m_aBoard[s + step] && !b.m_aBoard[s + 2 * step] &&
            legal(s + 2 * step))
            w.Add(s, s + 2 * step);
        if (adf == 0 && rel == 2) {
            for (const int side : {-1, 1}) {
                if (f + side < 0 || f + side > 7) continue;
                const int c = s + step + side;
                if (enemy(c) && legal(c)) w.Add(s, c);
            }
        }
    }
    if (r != T::kPromotionFromRank) return;
    auto promote = [&](int to) {
        if (to == target || !legal(to)) return;
        w.n = uint8_t(w.n + MakeMovesAttackingSquare(b, uint8_t(s & 7), uint8_t(s >> 3), uint8_t(to & 7), uint8_t(to >> 3), uint8_t(target & 7),
                                                      uint8_t(target >> 3), w.out + w.n));
    };
    if (!b.m_aBoard[s + step]) promote(s + step);
    for (const int side : {-1, 1})
        if (f + side >= 0 && f + side <= 7 && enemy(s + step + side)) promote(s + step + side);
}

// Moves of the piece on s of side S that bring it to attack `target`.
template <Side S>
void AddOwnGuards(TChessboard& b, int s, int target, TMoveWriter& w) {
    using T = SideTraits<S>;
    const uint8_t code = b.m_aBoard[s];
    const int sf = s & 7, sr = s >> 3, tf = target & 7, tr = target >> 3;
    auto own = [&](int q) { return (b.m_aBoard[q] & T::kColour) != 0; };
    switch (code & KIND_MASK) {
    case KIND_KING: {
        if (KingDistance(uint8_t(s), uint8_t(target)) == 2) {
            TSmallSquareList common;
            ListCommonNeighbourSquares(uint8_t(s), uint8_t(target), common);
            for (int i = 0; i < common.m_byCount; ++i) {
                const int q = common.m_aSquares[i];
                if (!own(q) && !EnemyAttacks<S>(b, q)) w.Add(s, q);
            }
        }
        AddGuardingCastlings<S>(b, target, w);
        return;
    }
    case KIND_PAWN: AddPawnGuards<S>(b, s, target, w); return;
    case KIND_KNIGHT: {
        if (IsPinnedToKing<S>(b, sf, sr)) return;
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int q = s + KnightJumpRows[cls][i];
            if (!own(q) && std::abs((q & 7) - tf) * std::abs((q >> 3) - tr) == 2) w.Add(s, q);
        }
        return;
    }
    case KIND_BISHOP:
        for (const auto& d : kDiagonals) {
            if (!OnBoard(sf + d[0], sr + d[1]) || !IsMovePinLegal<S>(b, s, SquareOf(sf + d[0], sr + d[1]))) continue;
            WalkSliderDirection<S>(b, s, d[0], d[1], [&](int q) {
                if (Sees(b, q, target, false, true)) w.Add(s, q);
            });
        }
        return;
    case KIND_ROOK: {
        if (sf == tf || sr == tr) {
            // One enemy man between the rook and the target: take it.
            const int first = FirstOccupied(b, sf, sr, SignOf(tf - sf), SignOf(tr - sr));
            if (first >= 0 && first != target && (b.m_aBoard[first] & T::kEnemyColour) &&
                IsPathClear(b, first, target) && IsMovePinLegal<S>(b, s, first))
                w.Add(s, first);
            return;
        }
        for (const int corner : {SquareOf(tf, sr), SquareOf(sf, tr)}) {
            if (!IsPathClear(b, s, corner) || own(corner) || !Sees(b, corner, target, true, false)) continue;
            if (IsMovePinLegal<S>(b, s, corner)) w.Add(s, corner);
        }
        return;
    }
    case KIND_QUEEN:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((!df && !dr) || !OnBoard(sf + df, sr + dr) || !IsMovePinLegal<S>(b, s, SquareOf(sf + df, sr + dr)))
                    continue;
                WalkSliderDirection<S>(b, s, df, dr, [&](int q) {
                    if (Sees(b, q, target, true, true)) w.Add(s, q);
                });
            }
        return;
    default: return;
    }
}

// Moves of the piece on s that uncover a line piece of side S on `target`.
template <Side S>
void AddDiscoveredGuards(TChessboard& b, int s, int target, TMoveWriter& w) {
    using T = SideTraits<S>;
    const uint8_t code = b.m_aBoard[s], kind = code & KIND_MASK;
    if (kind == KIND_QUEEN || !AreSquaresAligned(uint8_t(s), uint8_t(target)) || !IsPathClear(b, s, target)) return;
    const int sf = s & 7, sr = s >> 3, tf = target & 7, tr = target >> 3;
    const bool straight = sf == tf || sr == tr;
    if (straight ? !HasStraightSliders<S>(b) : !HasDiagonalSliders<S>(b)) return;
    const int awayF = SignOf(sf - tf), awayR = SignOf(sr - tr);
    const int behind = FirstOccupied(b, sf, sr, awayF, awayR);
    const uint8_t mask = straight ? T::kStraightMask : T::kDiagMask;
    if (behind < 0 || (b.m_aBoard[behind] & mask) != mask) return;
    if (kind == KIND_BISHOP || kind == KIND_ROOK) {
        // A bishop on a rank or file, a rook on a diagonal: every move leaves.
        if ((kind == KIND_BISHOP) != straight) return;
        for (const auto& d : kind == KIND_BISHOP ? kDiagonals : kLines) {
            if (!OnBoard(sf + d[0], sr + d[1]) || !IsMovePinLegal<S>(b, s, SquareOf(sf + d[0], sr + d[1]))) continue;
            WalkSliderDirection<S>(b, s, d[0], d[1], [&](int q) { w.Add(s, q); });
        }
        return;
    }
    TMove moves[32];
    const uint8_t n = GenerateMovesOf<S>(b, s, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const int to = moves[i].m_byTo;
        if (straight ? (sf == tf ? (to & 7) == sf : (to >> 3) == sr)
                     : IsSquareBetween(uint8_t(to), uint8_t(s), uint8_t(target)))
            continue;
        if (kind == KIND_KING) {
            if (WithSquareEmptied(b, uint8_t(s), [&] {
                    if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(FileOf(uint8_t(to)), RankOf(uint8_t(to)));
                    else return b.IsSquareAttackedByWhiteScan(FileOf(uint8_t(to)), RankOf(uint8_t(to)));
                }))
                continue;
        } else if (kind == KIND_PAWN && (to & 7) != sf && !b.m_aBoard[to]) {
            // En passant: both pawns leave the rank, which the pin rule of
            // the capturing pawn alone does not see.
            if constexpr (S == Side::White) {
                if (b.DoesWhiteMoveExposeKing(moves[i])) continue;
            } else if (b.DoesBlackMoveExposeKing(moves[i])) {
                continue;
            }
        } else if (!IsMovePinLegal<S>(b, s, to)) {
            continue;
        }
        w.out[w.n++] = moves[i];
    }
}

}  // namespace

uint8_t GenerateWhiteMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    TMoveWriter w{out};
    const int target = SquareOf(file, rank);
    for (int s = 0; s < 64; ++s) {
        if (!(board.m_aBoard[s] & COLOUR_WHITE) || s == target) continue;
        // The frozen-piece test spares the king and the pawns: each pawn move
        // is tested against its pin, so a pawn may still take a pinner that
        // stands diagonally in front of it.
        const uint8_t code = board.m_aBoard[s];
        if (code != WHITE_KING && code != WHITE_PAWN && board.IsWhitePieceFrozenByPin(FileOf(uint8_t(s)), RankOf(uint8_t(s))))
            continue;
        if (board.m_chWhiteChecker >= 0) {
            TMove moves[32];
            const uint8_t n = board.FilterLegalWhiteMoves(moves, board.GenerateWhitePieceMoves(uint8_t(s), moves));
            for (uint8_t i = 0; i < n; ++i)
                if (DoesMoveAttackSquare(board, moves[i], uint8_t(target))) out[w.n++] = moves[i];
            continue;
        }
        AddOwnGuards<Side::White>(board, s, target, w);
        AddDiscoveredGuards<Side::White>(board, s, target, w);
    }
    return w.n;
}

uint8_t GenerateBlackPieceMovesToGuardSquare(TChessboard& board, uint8_t piece, uint8_t target, TMove* out) {
    TMoveWriter w{out};
    if (!(board.m_aBoard[piece] & COLOUR_BLACK)) return 0;
    AddOwnGuards<Side::Black>(board, piece, target, w);
    AddDiscoveredGuards<Side::Black>(board, piece, target, w);
    return w.n;
}
